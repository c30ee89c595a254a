// Stepping back through the kit session: after a run and after single
// steps, back to a breakpoint and back to a row of the history, each with
// its one sentence and the restored machine, display and activity; a user's
// edit (keys that store, a debugger edit, a program load) ends the history.
#include "core/files/progfile.h"
#include "monitor/historyview.h"
#include "monitor/session.h"
#include "sessiontest.h"
#include "support/machinerecord.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// 4000: A counts 1 to 3, each stored at 3000: 2 + 3 × 4 = 14 instructions.
//   MVI A,00; LXI H,3000; loop: INR A; MOV M,A; CPI 03; JNZ loop; RST 1
const std::string PROGRAM = "esc s cr cr 4000 cr 3e cr 00 cr 21 cr 00 cr 30 cr 3c cr 77 cr fe cr 03 cr "
                            "c2 cr 05 cr 40 cr cf cr esc";

class SessionHistory : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        type(PROGRAM);
        ASSERT_TRUE(session.setHistory(100));
    }

    task85 &machine() { return *session.machine(); }
    std::uint8_t stored() { return machine().memory[0x3000]; }
};

// From the end of the run, each way back in turn.
TEST_F(SessionHistory, StepsBackFromARunWithOneSentence)
{
    std::vector<std::uint8_t> breaks(MEMSIZE);
    session.setBreakpoints(breaks.data());
    type("g cr cr 4000 cr");
    ASSERT_EQ(session.history()->size(), 14u);
    struct Case {
        const char *what;
        std::function<bool()> back;
        const char *status;
        std::uint8_t a, stored;
        std::uint64_t instructions;
    };
    const Case cases[] = {
        {"one step", [&] { return session.stepBack(); },
         "Stepped back to 4009 (1 instruction undone; 13 left)", 3, 3, 13},
        {"to the fourth row: the JNZ of the second pass", [&] { return session.backTo(3); },
         "Stepped back to 4009 (4 instructions undone; 9 left)", 2, 2, 9},
        {"to the breakpoint on MOV M,A",
         [&] {
             breaks[0x4006] = 1;
             return session.backToBreakpoint();
         },
         "Stepped back to 4006 (2 instructions undone; 7 left)", 2, 1, 7},
        {"no breakpoint on the way: to the start",
         [&] {
             breaks[0x4006] = 0;
             return session.backToBreakpoint();
         },
         "Stepped back to 4000 (7 instructions undone; 0 left)", 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.back());
        EXPECT_EQ(host.lastStatus(), c.status);
        EXPECT_EQ(machine().A, c.a);
        EXPECT_EQ(stored(), c.stored);
        EXPECT_EQ(session.lastActivity().instructions, c.instructions);
    }
    EXPECT_EQ(session.lastActivity().tstates, 0u) << "the T-states count back to the run's start";
    EXPECT_TRUE(host.problems.empty());
    EXPECT_FALSE(session.stepBack());
    EXPECT_EQ(host.lastStatus(), "The history is empty: there is nothing to step back.");
    EXPECT_EQ(host.problems.size(), 1u);
}

// While single stepping, a step back shows the restored PC and its byte as
// a step does, and the steps' activity counts back.
TEST_F(SessionHistory, StepsBackWhileSingleStepping)
{
    type("g cr s cr 4000 cr cr cr");
    ASSERT_EQ(session.display(), "4006  77");
    ASSERT_EQ(session.lastActivity().instructions, 3u);
    EXPECT_TRUE(session.stepBack());
    EXPECT_EQ(session.display(), "4005  3C");
    EXPECT_EQ(host.lastShown(), "4005  3C");
    EXPECT_EQ(session.lastActivity().instructions, 2u);
    EXPECT_EQ(session.lastActivity().tstates, 17u) << "MVI 7 and LXI 10";
    // Stepping on goes from the restored state.
    type("cr");
    EXPECT_EQ(session.display(), "4006  77");
    EXPECT_EQ(machine().A, 1);
}

// Each kind of change the user makes ends the history; stepping back then
// says so and changes nothing.
TEST_F(SessionHistory, AUsersEditEndsTheHistory)
{
    struct Case {
        const char *what;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"a byte stored by keys", [&] { type("esc s cr cr 3000 cr 55 cr esc"); }},
        {"a register stored by keys", [&] { type("esc s cr s s cr cr 12 cr esc"); }},
        {"a block filled by keys", [&] { type("esc m cr s cr 00 cr 3100 cr 3110 cr"); }},
        {"a debugger's edit",
         [&] {
             machine().B = 0x42;
             session.machineChanged();
         }},
        {"a program load",
         [&] {
             ProgramImage image;
             std::string error;
             ASSERT_TRUE(parsebinary(std::string("\x00", 1), 0x3800, "one.bin", image, error));
             session.loadProgram("one.bin", image);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        type("esc g cr cr 4000 cr");
        ASSERT_EQ(session.history()->size(), 14u);
        c.edit();
        EXPECT_TRUE(session.history()->empty());
        const std::int32_t pc = machine().PC;
        EXPECT_FALSE(session.stepBack());
        EXPECT_EQ(host.lastStatus(), "The history is empty: there is nothing to step back.");
        EXPECT_EQ(machine().PC, pc);
    }
    // Moving about the menus and reading memory stores nothing.
    type("esc g cr cr 4000 cr esc s cr cr 3000 cr esc");
    EXPECT_EQ(session.history()->size(), 14u);
}

// The History list after the run: newest first, what each instruction
// changed (registers, flags, memory), and how often each address ran.
TEST_F(SessionHistory, TheListSaysWhatEachInstructionChangedAndHowOftenItRan)
{
    type("g cr cr 4000 cr");
    const std::vector<HistoryRow> rows = historyRows(machine(), *session.history());
    ASSERT_EQ(rows.size(), 14u);
    struct Row {
        std::uint16_t address;
        const char *text, *changes;
        std::size_t runs;
    };
    const Row newest[] = {
        {0x4009, "JNZ 4005H", "", 3},
        {0x4007, "CPI 03H", "F: 05\u219254", 3},
        {0x4006, "MOV M,A", "3000: 02\u219203", 3},
        {0x4005, "INR A", "A: 02\u219203, F: 85\u219205", 3},
    };
    for (std::size_t i = 0; i < std::size(newest); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].address, newest[i].address);
        EXPECT_EQ(rows[i].text, newest[i].text);
        EXPECT_EQ(rows[i].changes, newest[i].changes);
        EXPECT_EQ(rows[i].runs, newest[i].runs);
    }
    EXPECT_EQ(rows[13].address, 0x4000);
    EXPECT_EQ(rows[13].changes, "") << "MVI A,00 over A = 00";
    EXPECT_EQ(rows[12].changes, "H: 00\u219230");
    EXPECT_EQ(rows[12].runs, 1u);
    EXPECT_EQ(historySpoken(rows[3]), "4005 INR A, changed A: 02\u219203, F: 85\u219205, ran 3 times");
    // Listing changes nothing.
    EXPECT_EQ(session.history()->size(), 14u);
    EXPECT_EQ(machine().A, 3);
}

// A row chosen in the list shows the machine as going back to it would
// leave it (registers, activity and every byte of memory), on a copy: the
// machine and the history stay as they were.
TEST_F(SessionHistory, ARowShowsTheMachineAsGoingBackWouldWithoutChangingIt)
{
    type("g cr cr 4000 cr");
    const runhistory &history = *session.history();
    const std::vector<HistoryRow> rows = historyRows(machine(), history);
    ASSERT_EQ(rows.size(), 14u);
    const MachineRecord now = recordof(machine());
    const std::vector<std::uint8_t> memoryNow(machine().memory, machine().memory + MEMSIZE);

    struct Look {
        MachineRecord registers;
        std::vector<std::uint8_t> memory;
    };
    std::vector<Look> looks;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        taskcopy view(machine());
        ASSERT_TRUE(historyStateBefore(history, row, view)) << row;
        EXPECT_EQ(view.m.PC, rows[row].address) << row;
        looks.push_back({recordof(view.m), view.memory});
    }
    taskcopy past(machine());
    EXPECT_FALSE(historyStateBefore(history, rows.size(), past)) << "no such row";
    EXPECT_EQ(recordof(past.m), now);
    EXPECT_EQ(recordof(machine()), now);
    EXPECT_TRUE(std::equal(memoryNow.begin(), memoryNow.end(), machine().memory));
    EXPECT_EQ(session.history()->size(), 14u);
    EXPECT_EQ(historyLookText(rows[3], 3),
              "Before 4005 INR A, 4 instructions back: only shown, nothing is changed.");
    EXPECT_EQ(historyLookText(rows[0], 0).substr(0, 34), "Before 4009 JNZ 4005H, 1 instructi");

    // Going back by rows 0, 3, 9 and the oldest in turn: each leaves the
    // machine as that row showed it.
    std::size_t gone = 0;
    for (const std::size_t row : {std::size_t{0}, std::size_t{3}, std::size_t{9}, std::size_t{13}}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(session.backTo(row - gone));
        gone = row + 1;
        EXPECT_EQ(recordof(machine()), looks[row].registers);
        EXPECT_TRUE(std::equal(looks[row].memory.begin(), looks[row].memory.end(), machine().memory));
    }
}

TEST(SessionHistoryOff, IsOffByDefaultAndSaysSo)
{
    FreshTmpdir tmp;
    RecordingKitHost host;
    KitSession session{host};
    session.start();
    EXPECT_EQ(session.history(), nullptr);
    EXPECT_FALSE(session.stepBack());
    EXPECT_EQ(host.lastStatus(), "The history is off: there is nothing to step back.");
}

} // namespace
