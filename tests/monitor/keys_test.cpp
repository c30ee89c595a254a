// The state machine: prompts, menus, option rings, address entry, ESC and
// the CTL box.
#include "keypad.h"

namespace {

// Presses key sequences on a keypad monitor and checks the text and state they leave. One table
// pairs sequences with the expected outcome; a second gives a route to each resting state, from
// which ESC and PREV are tried. The last tests work the host's CTL box, which is overwritten from
// the monitor at each shown display, so it matters whether the box is set before or after a key
// that shows something.
struct Sequence {
    const char *keys;
    const char *display;
    MonitorState state;
};

class Keys : public KeypadTest, public ::testing::WithParamInterface<Sequence> {};

// Reads the text from the monitor itself rather than from the host's record, so the empty
// sequence, which presses nothing, can be checked too.
TEST_P(Keys, LeadToDisplayAndState)
{
    const Sequence &s = GetParam();
    press(s.keys);
    EXPECT_EQ(m.displayText(), s.display) << "keys: " << s.keys;
    EXPECT_EQ(m.currentState(), s.state) << "keys: " << s.keys;
}

// Each row gets its own fixture, so it starts at TAVRO and the order of rows does not matter. A
// ring is proved closed by walking one step past its last option: ESC S CR shows MEMO, and three
// option keys then give IO, REGS and MEMO again.
INSTANTIATE_TEST_SUITE_P(
    Monitor, Keys,
    ::testing::Values(
        Sequence{"", "TAVRO", SignOn}, Sequence{"CR", "COMAND=", Command},
        Sequence{"ESC", "COMAND=", Command}, Sequence{"ESC S", "SUBSTUT?", SubstMenu},
        Sequence{"ESC G", "GOTO?", GotoMenu}, Sequence{"ESC M", "MOVE?", MoveMenu},
        Sequence{"ESC C", "COMPARE?", CompareMenu},
        // Menus do not react to option keys; CR enters the ring at its first option.
        Sequence{"ESC S S 7 P", "SUBSTUT?", SubstMenu}, Sequence{"ESC G G", "GOTO?", GotoMenu},
        // The rings, walked with every kind of option key, wrap round.
        Sequence{"ESC S CR", "MEMO", SubstMemo}, Sequence{"ESC S CR 7", "IO", SubstIo},
        Sequence{"ESC S CR S G", "REGS", SubstRegs}, Sequence{"ESC S CR S G M", "MEMO", SubstMemo},
        Sequence{"ESC G CR", "PRGM", GotoPrgm}, Sequence{"ESC G CR P", "SSTEP", GotoSstep},
        Sequence{"ESC G CR P 0", "BSTP", GotoBstp}, Sequence{"ESC G CR P 0 F", "PRGM", GotoPrgm},
        Sequence{"ESC M CR", "MEMO", MoveMemo}, Sequence{"ESC M CR G", "DATA", MoveData},
        Sequence{"ESC M CR G S", "MEMO", MoveMemo}, Sequence{"ESC C CR", "MEMO", CompareMemo},
        Sequence{"ESC C CR C", "DATA", CompareData}, Sequence{"ESC C CR C M", "MAST", CompareMast},
        Sequence{"ESC C CR C M 9", "MEMO", CompareMemo},
        // IO, BSTP and MAST have no CR action.
        Sequence{"ESC S CR S CR", "IO", SubstIo}, Sequence{"ESC G CR G G CR", "BSTP", GotoBstp},
        Sequence{"ESC C CR S S CR", "MAST", CompareMast},
        // The prompts behind each option.
        Sequence{"ESC S CR CR", "ADDR", MemAddr0}, Sequence{"ESC G CR CR", "ADDR", PrgmAddr0},
        Sequence{"ESC G CR S CR", "ADDR", SstepAddr}, Sequence{"ESC M CR CR", "STRT", MoveStart},
        Sequence{"ESC M CR S CR", "BYTE", FillByte}, Sequence{"ESC C CR CR", "STRT", CmpStart},
        Sequence{"ESC C CR S CR", "BYTE", CmpDataByte},
        // Positional address entry: the state counts the digits, CR waits
        // for the fourth and a fifth digit is ignored.
        Sequence{"ESC S CR CR 4", "4", MemAddr1}, Sequence{"ESC S CR CR 4 0 0", "400", MemAddr3},
        Sequence{"ESC S CR CR 4 0 0 CR", "400", MemAddr3},
        Sequence{"ESC S CR CR 4 0 0 0 1", "4000", MemAddr4},
        Sequence{"ESC S CR CR 4 0 0 0 S G P", "4000", MemAddr4},
        Sequence{"ESC G CR CR A B C", "ABC", PrgmAddr3}, Sequence{"ESC G CR CR A B C CR", "ABC", PrgmAddr3},
        // Counted entry: CR waits for the full count, extra digits are ignored.
        Sequence{"ESC M CR CR 1 2 3", "123", MoveStart}, Sequence{"ESC M CR CR 1 2 3 4 5", "1234", MoveStart},
        Sequence{"ESC M CR CR 1 2 3 CR", "123", MoveStart},
        Sequence{"ESC M CR CR 1 2 3 4 CR", "END", MoveEnd}, Sequence{"ESC M CR S CR 7", "7", FillByte},
        Sequence{"ESC M CR S CR 7 CR", "7", FillByte}, Sequence{"ESC M CR S CR 7 E 1", "7E", FillByte},
        Sequence{"ESC M CR S CR 7 E CR", "DSTN", FillFirst},
        // COMAND= ignores CR, P and every digit but C; so does TAVRO.
        Sequence{"ESC CR P 0 1 2 3 4 5 6 7 8 9 A B D E F", "COMAND=", Command},
        Sequence{"S G M P 0 A", "TAVRO", SignOn},
        // ESC abandons any entry.
        Sequence{"ESC S CR CR 4 0 ESC", "COMAND=", Command},
        Sequence{"ESC M CR CR 1 2 3 4 CR 5 ESC", "COMAND=", Command}));

// C is left out of the ignored keys because it opens the compare menu at COMAND=. The S at the end
// shows exactly one text, which proves that the count does move when a key has a meaning.
TEST_F(KeypadTest, KeysWithoutMeaningShowNothing)
{
    press("ESC");
    const std::size_t before = shows();
    press("CR P 0 1 9 A F");
    EXPECT_EQ(shows(), before);
    press("S");
    EXPECT_EQ(shows(), before + 1);
}

// Keys that lead a fresh monitor to each state but the register cycle
// (RegShowB to RegShowWrap, see keysTo) and Comparing, which lasts only
// while a compare runs.
struct Path {
    MonitorState state;
    const char *keys;
};
// The routes start from a fresh monitor. A new resting state outside the register cycle needs an
// entry here, or keysTo treats it as a register state and the check in SetUp fails.
constexpr Path PATHS[] = {
    {SignOn, ""},
    {Done, "ESC M CR CR 2 0 0 0 CR 2 0 0 0 CR 2 0 0 0 CR"},
    {Command, "ESC"},
    {SubstMenu, "ESC S"},
    {SubstMemo, "ESC S CR"},
    {MemAddr0, "ESC S CR CR"},
    {MemAddr1, "ESC S CR CR 4"},
    {MemAddr2, "ESC S CR CR 4 0"},
    {MemAddr3, "ESC S CR CR 4 0 0"},
    {MemAddr4, "ESC S CR CR 4 0 0 0"},
    {MemData, "ESC S CR CR 4 0 0 0 CR"},
    {GotoMenu, "ESC G"},
    {GotoPrgm, "ESC G CR"},
    {PrgmAddr0, "ESC G CR CR"},
    {PrgmAddr1, "ESC G CR CR 4"},
    {PrgmAddr2, "ESC G CR CR 4 0"},
    {PrgmAddr3, "ESC G CR CR 4 0 0"},
    {PrgmAddr4, "ESC G CR CR 4 0 0 0"},
    {GotoSstep, "ESC G CR P"},
    {SstepAddr, "ESC G CR P CR"},
    {Stepping, "ESC G CR P CR 4 0 0 0 CR"},
    {GotoBstp, "ESC G CR P P"},
    {SubstIo, "ESC S CR P"},
    {SubstRegs, "ESC S CR P P"},
    {MoveMenu, "ESC M"},
    {MoveMemo, "ESC M CR"},
    {MoveData, "ESC M CR P"},
    {MoveStart, "ESC M CR CR"},
    {MoveEnd, "ESC M CR CR 1 2 3 4 CR"},
    {MoveDest, "ESC M CR CR 1 2 3 4 CR 1 2 3 4 CR"},
    {FillByte, "ESC M CR P CR"},
    {FillFirst, "ESC M CR P CR 0 0 CR"},
    {FillLast, "ESC M CR P CR 0 0 CR 1 2 3 4 CR"},
    {CompareMenu, "ESC C"},
    {CompareMemo, "ESC C CR"},
    {CompareData, "ESC C CR P"},
    {CompareMast, "ESC C CR P P"},
    {CmpStart, "ESC C CR CR"},
    {CmpEnd, "ESC C CR CR 1 2 3 4 CR"},
    {CmpDest, "ESC C CR CR 1 2 3 4 CR 1 2 3 4 CR"},
    {CmpDataByte, "ESC C CR P CR"},
    {CmpDataFirst, "ESC C CR P CR 0 0 CR"},
    {CmpDataLast, "ESC C CR P CR 0 0 CR 1 2 3 4 CR"},
};

// Looks the state up in PATHS and otherwise builds a route into the register cycle. This relies on
// the enum listing the cycle's states in the order CR visits them: RegEditB, one past RegShowB,
// gets one extra CR.
std::string keysTo(MonitorState s)
{
    for (const Path &p : PATHS)
        if (p.state == s)
            return p.keys;
    std::string keys = "ESC S CR P P CR"; // RegShowB; each CR moves one state on
    for (int i = RegShowB; i < s; ++i)
        keys += " CR";
    return keys;
}

class EveryState : public KeypadTest, public ::testing::WithParamInterface<MonitorState> {
protected:
    void SetUp() override
    {
        KeypadTest::SetUp();
        press(keysTo(GetParam()));
        // A fatal failure in SetUp keeps the test body from running, so no test judges a key from
        // the wrong starting state.
        ASSERT_EQ(m.currentState(), GetParam()) << "keys: " << keysTo(GetParam());
    }
};

TEST_P(EveryState, EscLeadsToCommand)
{
    press("ESC");
    EXPECT_EQ(m.currentState(), Command);
    EXPECT_EQ(host.shown.back(), "COMAND=");
}

// PREV keeps the state everywhere, even at the memory display, where only the address moves: the
// route opens 4000, so 3FFF is shown. Elsewhere the count of shown texts must stand still too,
// which also rules out showing the same text again.
TEST_P(EveryState, PreviousKeyActsOnlyAtTheMemoryDisplay)
{
    const std::size_t before = shows();
    const std::string shown = m.displayText();
    press("PREV");
    EXPECT_EQ(m.currentState(), GetParam());
    if (GetParam() == MemData) {
        EXPECT_EQ(m.displayText(), "3FFF  00");
    } else {
        EXPECT_EQ(shows(), before);
        EXPECT_EQ(m.displayText(), shown);
    }
}

// Counts through the enum and stops before Comparing, so a state added ahead of it is tested
// without further change here. Comparing cannot serve as a starting point because no key sequence
// comes to rest in it.
std::vector<MonitorState> statesAtRest()
{
    std::vector<MonitorState> states;
    for (int s = SignOn; s < Comparing; ++s)
        states.push_back(static_cast<MonitorState>(s));
    return states;
}

INSTANTIATE_TEST_SUITE_P(Monitor, EveryState, ::testing::ValuesIn(statesAtRest()));

TEST_F(KeypadTest, CrWithCtlSetNeverAdvancesAPrompt)
{
    for (const char *keys :
         {"ESC", "ESC S", "ESC S CR", "ESC G CR S", "ESC M CR CR 1 2 3 4", "ESC S CR CR 4 0 0 0"}) {
        // Each sequence begins with ESC, which abandons whatever the previous round left on the
        // display.
        press(keys);
        const std::string before = m.displayText();
        const std::int32_t state = m.currentState();
        // Set only after the keys, since each display they show would overwrite the box with the
        // CTL value the monitor last read.
        host.box = true;
        press("CR");
        EXPECT_EQ(m.displayText(), before) << keys;
        EXPECT_EQ(m.currentState(), state) << keys;
        host.box = false;
    }
}

TEST_F(KeypadTest, CtlAtTheMemoryDisplayStepsBackAndStaysSet)
{
    // Puts 11 at 3FFE and 22 at 3FFF, so the displayed byte confirms each step down from 4000.
    poke(0x3FFE, {0x11, 0x22});
    press("ESC S CR CR 4 0 0 0 CR CTL CR");
    EXPECT_EQ(m.displayText(), "3FFF  22");
    EXPECT_TRUE(host.box) << "the shown display sets the box from the CTL read at CR";
    press("CR");
    EXPECT_EQ(m.displayText(), "3FFE  11");
    press("CTL CR"); // cleared box: a plain CR stores and advances
    EXPECT_EQ(m.displayText(), "3FFF  22");
    EXPECT_FALSE(m.ctlSet());
}

// The monitor takes in the box at CR. The digit 5 shows the display before any CR has read the new
// setting, so the host copies the old, cleared value back into the box and the next CR counts as
// plain.
TEST_F(KeypadTest, ShowingTheDisplayClearsACtlBoxSetSinceTheLastCr)
{
    press("ESC S CR CR 4 0 0 0 CR CTL");
    ASSERT_TRUE(host.box);
    press("5");
    EXPECT_FALSE(host.box);
    press("CR"); // a plain CR: stores 05 and advances
    EXPECT_EQ(t->memory[0x4000], 0x05);
    EXPECT_EQ(m.displayText(), "4001  00");
}

} // namespace
