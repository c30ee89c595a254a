// Go, single step and the display services a running program uses.
#include "keypad.h"

#include <algorithm>

namespace {

// The opcodes the test programs are built from. The addresses after CALL and JMP are stored low
// byte first, so 0x78, 0x20 means 2078 and 0x1C, 0x08 means 081C.
constexpr std::uint8_t MVIA = 0x3E, CALL = 0xCD, JMP = 0xC3, STOP = 0xCF;

class Go : public KeypadTest {
protected:
    void run(const char *address)
    {
        press("ESC G CR CR");
        press(address);
        press("CR");
    }
    // A program that shows each character of `text` through the
    // character-output entry, then returns to the monitor.
    static std::vector<std::uint8_t> writing(const std::string &text)
    {
        std::vector<std::uint8_t> program;
        // Each character takes five bytes: load it into A, then call 2078, which appends A to the
        // display.
        for (char c : text)
            program.insert(program.end(), {MVIA, static_cast<std::uint8_t>(c), CALL, 0x78, 0x20});
        program.insert(program.end(), {JMP, 0x1C, 0x08});
        return program;
    }
    void load(std::uint16_t at, const std::vector<std::uint8_t> &program)
    {
        // The 16-bit address wraps from FFFF to 0000, so it cannot index beyond memory.
        for (std::uint8_t b : program)
            t->memory[at++] = b;
    }
};

// A program run with G: how the run ends, where PC stands, and every text
// shown from "WAIT" on. A program that stops, or is interrupted, leaves the
// command prompt; one that returns to the monitor leaves what it wrote.
TEST_F(Go, ProgramsEndAndLeaveTheirDisplay)
{
    struct Case {
        const char *what;
        std::uint16_t start;
        std::vector<std::uint8_t> program;
        std::uint64_t limit; // 0: none
        int result;
        std::int32_t pc;
        int a; // A after the run; -1: any
        std::vector<std::string> shown;
    };
    // The stop opcode leaves PC on itself: MVI A fills 3000 and 3001, so PC ends at 3002. In the
    // ABCDEF case WAIT already takes four of the eight places, so E and F are dropped, but the
    // program still loads them and A ends as F.
    const Case cases[] = {
        {"a program starting with the stop opcode ends at once",
         0x4000,
         {STOP},
         0,
         RUN_STOPPED,
         0x4000,
         -1,
         {"WAIT", "COMAND="}},
        {"a program that stops after some work",
         0x3000,
         {MVIA, 0x41, STOP},
         0,
         RUN_STOPPED,
         0x3002,
         0x41,
         {"WAIT", "COMAND="}},
        {"a program that returns without writing leaves WAIT",
         0x4000,
         {JMP, 0x1C, 0x08},
         0,
         RUN_RETURNED,
         0x081C,
         -1,
         {"WAIT"}},
        {"without clearing, at most four characters follow WAIT; the dropped ones show nothing",
         0x4000,
         writing("ABCDEF"),
         0,
         RUN_RETURNED,
         0x081C,
         'F',
         {"WAIT", "WAITA", "WAITAB", "WAITABC", "WAITABCD"}},
        {"an interrupted run leaves the machine as it stood",
         0x4000,
         {JMP, 0x00, 0x40},
         100,
         RUN_INTERRUPTED,
         0x4000,
         -1,
         {"WAIT", "COMAND="}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        load(c.start, c.program);
        runcontrol control;
        control.limit = c.limit;
        // With a limit of 0 the monitor gets no control, so the program has to end by itself.
        m.control = c.limit != 0 ? &control : nullptr;
        // Both lists are emptied together because they run in parallel: entry i of whileRunning
        // belongs to text i of shown.
        host.shown.clear();
        host.whileRunning.clear();
        char address[5];
        // The address prompt wants four digits; with the closing zero they fill the five
        // characters.
        std::snprintf(address, sizeof address, "%04X", c.start);
        run(address);
        EXPECT_EQ(m.lastRun(), c.result);
        EXPECT_EQ(m.currentState(), Command);
        EXPECT_EQ(t->PC, c.pc);
        // A register holds 0 to 255, so -1 cannot clash with a real expectation.
        if (c.a >= 0) {
            EXPECT_EQ(t->A, c.a);
        }
        // The texts before WAIT belong to the keys that entered the command. If WAIT never came,
        // the list would be empty and the comparison would fail.
        const auto wait = std::find(host.shown.begin(), host.shown.end(), "WAIT");
        EXPECT_EQ(std::vector<std::string>(wait, host.shown.end()), c.shown);
        EXPECT_EQ(m.displayText(), c.shown.back());
        if (c.limit != 0) {
            // The budget is exact: the looping JMP runs 100 times, not 99 or 101.
            EXPECT_EQ(control.executed, c.limit);
            EXPECT_EQ(countlines(logtext()), static_cast<int>(c.limit)) << "one line per instruction";
        }
    }
}

TEST_F(Go, ClearedDisplayKeepsTheProgramsWordAndTheMonitorTakesCommands)
{
    // The call to 04EA clears the display and takes three bytes, so the writing part is loaded at
    // 4003. With WAIT gone, all eight places are free for the word.
    poke(0x4000, {CALL, 0xEA, 0x04});
    load(0x4003, writing("HELLO"));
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
    // WAIT appears before the run counts as started, while the last letter is shown from inside
    // it.
    EXPECT_FALSE(host.whileRunning[from]);
    EXPECT_TRUE(host.whileRunning.back());
    // No ESC is needed: although HELLO is still displayed, the monitor already takes S as a
    // command.
    press("S");
    EXPECT_EQ(m.displayText(), "SUBSTUT?");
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
    // A ninth character is dropped entirely: the text stays and the host is not told to show it
    // again.
    services.appendChar('I');
    EXPECT_EQ(m.displayText(), "ABCDEFGH");
    EXPECT_EQ(shows(), before);
    services.clearDisplay();
    services.appendChar('A');
    services.appendChar('B');
    const std::size_t shownAB = shows();
    // Code 0 adds no character, yet the unchanged text is shown once more.
    services.appendChar(0);
    EXPECT_EQ(m.displayText(), "AB");
    EXPECT_EQ(shows(), shownAB + 1);
    // 0x143 cut to eight bits is 0x43, the letter C.
    services.appendChar(0x143); // only the low 8 bits count
    EXPECT_EQ(m.displayText(), "ABC");
    services.clearDisplay();
    EXPECT_EQ(m.displayText(), "");
    EXPECT_EQ(host.shown.back(), "");
}

class Step : public KeypadTest {
protected:
    // This only reaches the ADDR prompt; the first step needs another CR or an address.
    void startStepping() { press("ESC G CR S CR"); }
};

TEST_F(Step, CrWithoutAddressStepsFromTheCurrentPc)
{
    t->PC = 0x5000;
    // The display gives the next address and the byte waiting there. The steps run 5000 and 5001,
    // so the 77 at 5002 is shown but not executed.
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
    // The first CR steps from 5000 to 5001. The CR after 2 0 must not step again, so PC stays at
    // 5001 and the two digits wait for the rest.
    press("CR 2 0 CR");
    EXPECT_EQ(m.displayText(), "20") << "CR with two digits does nothing";
    EXPECT_EQ(t->PC, 0x5001);
    // The digits now make 2000. CR sets PC to it and steps at once, which is why 2001 is
    // displayed.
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
    // The typed address replaces the 0810 in PC. Reaching 081C ends stepping without a new prompt,
    // so the typed digits remain.
    press("0 8 1 C CR");
    EXPECT_EQ(m.currentState(), Command);
    EXPECT_EQ(m.displayText(), "081C");
}

TEST_F(Step, ProgramOutputIsOverwrittenByTheNextAddress)
{
    t->A = 'Z';
    t->SP = 0x20FD;
    // The output entry returns through the stack, so the low byte 00 lies at 20FD and the high
    // byte 40 at 20FE.
    poke(0x20FD, {0x00, 0x40}); // return address 0x4000
    startStepping();
    press("2 0 7 8 CR");
    // The Z from A is appended to the typed 2078, and the step's own address display then replaces
    // both.
    EXPECT_EQ(host.shown.end()[-2], "2078Z");
    EXPECT_EQ(m.displayText(), "4000  00");
    EXPECT_EQ(m.currentState(), Stepping);

    t->PC = 0x4000;
    poke(0x4000, {CALL, 0xEA, 0x04});
    // The first CR runs the CALL and lands on 04EA; the second runs that entry, which clears the
    // display and returns to 4003.
    press("CR CR");
    EXPECT_EQ(host.shown.end()[-2], "") << "the clear-display entry empties the display";
    EXPECT_EQ(m.displayText(), "4003  00");
}

} // namespace
