// Go, single step and the display services a running program uses.
#include "keypad.h"

#include <algorithm>

namespace {

constexpr std::uint8_t MVIA = 0x3E, CALL = 0xCD, JMP = 0xC3, STOP = 0xCF;

class Go : public KeypadTest {
protected:
    void run(const char *address)
    {
        press("ESC G CR CR");
        press(address);
        press("CR");
    }
    // Shows the character c through the character-output entry.
    void putchar(std::uint16_t &at, char c)
    {
        poke(at, {MVIA, static_cast<std::uint8_t>(c), CALL, 0x78, 0x20});
        at = static_cast<std::uint16_t>(at + 5);
    }
};

TEST_F(Go, ProgramStartingWithTheStopOpcodeEndsAtOnce)
{
    poke(0x4000, {STOP});
    run("4 0 0 0");
    EXPECT_EQ(m.displayText(), "COMAND=");
    EXPECT_EQ(m.currentState(), Command);
    EXPECT_EQ(m.lastRun(), RUN_STOPPED);
    EXPECT_EQ(host.shown.end()[-2], "WAIT");
    EXPECT_EQ(t->PC, 0x4000);
}

TEST_F(Go, ProgramThatStopsAfterWorkShowsCommand)
{
    poke(0x3000, {MVIA, 0x41, STOP});
    run("3 0 0 0");
    EXPECT_EQ(m.displayText(), "COMAND=");
    EXPECT_EQ(t->A, 0x41);
    EXPECT_EQ(t->PC, 0x3002);
}

TEST_F(Go, ProgramThatReturnsWithoutWritingLeavesWait)
{
    poke(0x4000, {JMP, 0x1C, 0x08});
    run("4 0 0 0");
    EXPECT_EQ(m.displayText(), "WAIT");
    EXPECT_EQ(m.currentState(), Command);
    EXPECT_EQ(m.lastRun(), RUN_RETURNED);
}

TEST_F(Go, ClearedDisplayKeepsTheProgramsWordAndTheMonitorTakesCommands)
{
    std::uint16_t at = 0x4003;
    poke(0x4000, {CALL, 0xEA, 0x04});
    for (char c : std::string("HELLO"))
        putchar(at, c);
    poke(at, {JMP, 0x1C, 0x08});
    run("4 0 0 0");
    EXPECT_EQ(m.displayText(), "HELLO");
    EXPECT_EQ(m.currentState(), Command);
    EXPECT_FALSE(m.running());
    // "WAIT", then the cleared display and one text per character, all shown
    // while the program runs.
    const auto wait = std::find(host.shown.begin(), host.shown.end(), "WAIT");
    ASSERT_NE(wait, host.shown.end());
    const auto from = static_cast<std::size_t>(wait - host.shown.begin());
    EXPECT_EQ(std::vector<std::string>(host.shown.begin() + from, host.shown.end()),
              (std::vector<std::string>{"WAIT", "", "H", "HE", "HEL", "HELL", "HELLO"}));
    EXPECT_FALSE(host.whileRunning[from]);
    EXPECT_TRUE(host.whileRunning.back());
    press("S");
    EXPECT_EQ(m.displayText(), "SUBSTUT?");
}

TEST_F(Go, WithoutClearingAtMostFourCharactersFollowWait)
{
    std::uint16_t at = 0x4000;
    for (char c : std::string("ABCDEF"))
        putchar(at, c);
    poke(at, {JMP, 0x1C, 0x08});
    run("4 0 0 0");
    EXPECT_EQ(m.displayText(), "WAITABCD");
    EXPECT_EQ(host.shown.back(), "WAITABCD") << "dropped characters show nothing";
}

TEST_F(Go, AppendCharStopsAtEightAndShowsAgainForCodeZero)
{
    // What the execution drivers see of the monitor.
    DisplayServices &services = m;
    services.clearDisplay();
    for (char c : std::string("ABCDEFGH"))
        services.appendChar(c);
    ASSERT_EQ(m.displayText(), "ABCDEFGH");
    const std::size_t before = shows();
    services.appendChar('I');
    EXPECT_EQ(m.displayText(), "ABCDEFGH");
    EXPECT_EQ(shows(), before);
    services.clearDisplay();
    services.appendChar('A');
    services.appendChar('B');
    const std::size_t shownAB = shows();
    services.appendChar(0);
    EXPECT_EQ(m.displayText(), "AB");
    EXPECT_EQ(shows(), shownAB + 1);
    services.appendChar(0x143); // only the low 8 bits count
    EXPECT_EQ(m.displayText(), "ABC");
    services.clearDisplay();
    EXPECT_EQ(m.displayText(), "");
    EXPECT_EQ(host.shown.back(), "");
}

TEST_F(Go, InterruptedRunShowsCommandAndLeavesTheMachineAsItStood)
{
    poke(0x4000, {JMP, 0x00, 0x40});
    runcontrol control;
    control.limit = 100;
    m.control = &control;
    run("4 0 0 0");
    EXPECT_EQ(m.displayText(), "COMAND=");
    EXPECT_EQ(m.currentState(), Command);
    EXPECT_EQ(m.lastRun(), RUN_INTERRUPTED);
    EXPECT_EQ(control.executed, 100u);
    EXPECT_EQ(t->PC, 0x4000);
    EXPECT_EQ(countlines(logtext()), 100);
}

class Step : public KeypadTest {
protected:
    void startStepping() { press("ESC G CR S CR"); }
};

TEST_F(Step, CrWithoutAddressStepsFromTheCurrentPc)
{
    t->PC = 0x5000;
    poke(0x5002, {0x77});
    startStepping();
    ASSERT_EQ(m.displayText(), "ADDR");
    press("CR");
    EXPECT_EQ(m.displayText(), "5001  00");
    EXPECT_EQ(m.currentState(), SstepAddr);
    press("CR");
    EXPECT_EQ(m.displayText(), "5002  77");
    EXPECT_EQ(t->PC, 0x5002);
}

TEST_F(Step, AnAddressNeedsFourDigitsThenSetsPcAndSteps)
{
    t->PC = 0x5000;
    startStepping();
    press("CR 2 0 CR");
    EXPECT_EQ(m.displayText(), "20") << "CR with two digits does nothing";
    EXPECT_EQ(t->PC, 0x5001);
    press("0 0 CR");
    EXPECT_EQ(m.displayText(), "2001  00");
    EXPECT_EQ(m.currentState(), Stepping);
    press("1 CR");
    EXPECT_EQ(m.displayText(), "2002  00") << "digits mean nothing while stepping";
}

TEST_F(Step, StopOpcodeEndsSteppingAndLeavesPc)
{
    t->PC = 0x4000;
    poke(0x4000, {STOP});
    startStepping();
    press("CR");
    EXPECT_EQ(m.displayText(), "COMAND=");
    EXPECT_EQ(m.currentState(), Command);
    EXPECT_EQ(t->PC, 0x4000);
}

TEST_F(Step, ReturnEntryEndsSteppingAndKeepsTheDisplay)
{
    t->PC = 0x0810;
    startStepping();
    press("0 8 1 C CR");
    EXPECT_EQ(m.currentState(), Command);
    EXPECT_EQ(m.displayText(), "081C");
}

TEST_F(Step, ProgramOutputIsOverwrittenByTheNextAddress)
{
    t->A = 'Z';
    t->SP = 0x20FD;
    poke(0x20FD, {0x00, 0x40}); // return address 0x4000
    startStepping();
    press("2 0 7 8 CR");
    EXPECT_EQ(host.shown.end()[-2], "2078Z");
    EXPECT_EQ(m.displayText(), "4000  00");
    EXPECT_EQ(m.currentState(), Stepping);

    t->PC = 0x4000;
    poke(0x4000, {CALL, 0xEA, 0x04});
    press("CR CR");
    EXPECT_EQ(host.shown.end()[-2], "") << "the clear-display entry empties the display";
    EXPECT_EQ(m.displayText(), "4003  00");
}

} // namespace
