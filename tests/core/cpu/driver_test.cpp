#include "core/cpu/entries.h"
#include "core/cpu/exec.h"
#include "core/cpu/opcodes.h"
#include "core/files/image.h"
#include "core/trace/trace.h"
#include "diag/diag.h"
#include "support/capture.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace

using Driver = MachineTest;

TEST_F(Driver, TraceLineHasTheExactLayout)
{
    poke(0x4000, {0x3E});
    std::size_t n = 0;
    const std::string line = logged([&] { n = tracetask(*t); });
    EXPECT_EQ(line,
              "PC:4000 SP:20FF  A:00 B:00 C:00 D:00 E:00 H:00 L:00 M:00  CF:0 ZF:0 PF:0  op:3E mvi A\n");
    EXPECT_EQ(n, line.size());
}

TEST_F(Driver, TraceLineShowsEveryFieldInItsPlace)
{
    t->PC = 0xFEDC, t->SP = 0x0123;
    t->A = 0x01, t->B = 0x23, t->C = 0x45, t->D = 0x67, t->E = 0x89, t->H = 0xAB, t->L = 0xCD, t->M = 0xEF;
    t->CY = 1, t->Z = 0, t->P = 1, t->S = 1, t->AC = 1;
    t->memory[0xFEDC] = 0x76;
    EXPECT_EQ(logged([&] { tracetask(*t); }),
              "PC:FEDC SP:0123  A:01 B:23 C:45 D:67 E:89 H:AB L:CD M:EF  CF:1 ZF:0 PF:1  op:76 HLT\n");
}

// A run's lines carry the machine's names as they are when the run starts,
// whatever their length: a name renamed between two runs is not carried
// over from the first, and one past 63 characters is cut there.
TEST_F(Driver, RunTracesTheNamesTheMachineHasNow)
{
    const std::string sixtythree(63, 'n');
    const struct {
        std::string name;
        std::string traced;
    } cases[] = {
        {"nop", "nop"},
        {"no-op, a name of more than sixteen letters", "no-op, a name of more than sixteen letters"},
        {"x", "x"},
        {sixtythree, sixtythree},
        {sixtythree + "cut", sixtythree},
        {"", ""},
    };
    poke(0x4000, {0x00, 0x00, 0xCF});
    for (const auto &c : cases) {
        std::free(t->opnames[0x00]);
        t->opnames[0x00] = estrdup(c.name.c_str());
        t->PC = 0x4000;
        ASSERT_EQ(runtask(*t, display), RUN_STOPPED);
        const auto log = lines(logtext());
        ASSERT_EQ(log.size(), 3u) << c.name;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(log[i].substr(log[i].find("op:00 ") + 6), c.traced) << c.name;
        EXPECT_EQ(log[2].substr(log[2].find("op:CF ") + 6), "rst 1");
    }
}

// A program at 4000, run or stepped once from there: what the driver returns,
// where PC stands, and the log, line for line. Nothing reaches standard
// error, and the log is closed when the driver returns.
TEST_F(Driver, ProgramsLeaveTheirResultAndTraceLines)
{
    // A trace line between PC and the opcode, with every register as a fresh
    // machine holds it.
    const std::string fresh = " SP:20FF  A:00 B:00 C:00 D:00 E:00 H:00 L:00 M:00  CF:0 ZF:0 PF:0  op:";
    struct Case {
        const char *what;
        std::vector<std::uint8_t> program;
        bool step;
        int result;
        std::int32_t pc;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"a run starting on the stop opcode writes only the final line",
         {0xCF},
         false,
         RUN_STOPPED,
         0x4000,
         {"PC:4000" + fresh + "CF rst 1"}},
        {"a step on the stop opcode writes nothing", {0xCF}, true, STEP_AT_STOP, 0x4000, {}},
        {"MVI, then the stop opcode with A loaded",
         {0x3E, 0x41, 0xCF},
         false,
         RUN_STOPPED,
         0x4002,
         {"PC:4000" + fresh + "3E mvi A",
          "PC:4002 SP:20FF  A:41 B:00 C:00 D:00 E:00 H:00 L:00 M:00  CF:0 ZF:0 PF:0  op:CF rst 1"}},
        {"a not-emulated opcode warns and skips one byte: the port byte is the next opcode",
         {0xD3, 0x00, 0xCF},
         true,
         STEP_EXECUTED,
         0x4001,
         {"PC:4000" + fresh + "D3 out", "WARNING:0xD3(out) at 4000 not yet emulated!",
          "PC:4001" + fresh + "00 nop"}},
        {"HLT does not stop a run, the stop opcode does",
         {0x76, 0x30, 0xCF},
         false,
         RUN_STOPPED,
         0x4002,
         {"PC:4000" + fresh + "76 HLT", "WARNING:0x76(HLT) at 4000 not yet emulated!",
          "PC:4001" + fresh + "30 sim", "SIM not emulated", "PC:4002" + fresh + "CF rst 1"}},
        {"warnings during a run go to the log in order",
         {0x30, 0x30, 0xCF},
         false,
         RUN_STOPPED,
         0x4002,
         {"PC:4000" + fresh + "30 sim", "SIM not emulated", "PC:4001" + fresh + "30 sim", "SIM not emulated",
          "PC:4002" + fresh + "CF rst 1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::fill_n(t->memory + 0x4000, 16, 0);
        for (std::size_t i = 0; i < c.program.size(); ++i)
            t->memory[0x4000 + i] = c.program[i];
        t->PC = 0x4000;
        t->A = 0; // the only register a program here changes
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.step ? steptask(*t, display) : runtask(*t, display), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(t->PC, c.pc);
        EXPECT_EQ(lines(logtext()), c.log);
        EXPECT_EQ(logstream, stderr);
        std::filesystem::remove(logpath); // a step appends to what was there
    }
}

// A run long enough to write its log in several blocks, with a warning
// between trace lines on every pass: the log is exactly the lines a plain
// formatter gives for the loop, so no line is lost, doubled or torn where a
// block is written out or where a warning joins the lines.
TEST_F(Driver, LongRunLogIsEveryLineWholeAndInOrder)
{
    constexpr unsigned PASSES = 0x3000;    // some 5.5 MB of log
    poke(0x4000, {0x01, 0x00, PASSES >> 8, // lxi b,3000
                  0x0B,                    // loop: dcx b
                  0x30,                    // sim (warns)
                  0x78,                    // mov a,b
                  0xB1,                    // ora c
                  0xC2, 0x03, 0x40,        // jnz loop
                  0xCF});
    ASSERT_EQ(runtask(*t, display, nullptr), RUN_STOPPED);
    const std::string log = logtext();
    const std::size_t firstwarning = log.find("\nSIM") + 1;
    ASSERT_NE(firstwarning, 0u) << "SIM leaves a warning in the log";
    const std::string warning = log.substr(firstwarning, log.find('\n', firstwarning) + 1 - firstwarning);

    unsigned a = 0, bc = 0, cy = 0, z = 0, p = 0;
    std::string expected;
    auto line = [&](unsigned pc, std::uint8_t op) {
        char text[160];
        std::snprintf(
            text, sizeof text,
            "PC:%04X SP:20FF  A:%02X B:%02X C:%02X D:00 E:00 H:00 L:00 M:00  CF:%u ZF:%u PF:%u  op:%02X %s\n",
            pc, a, bc >> 8, bc & 0xFF, cy, z, p, op, t->opnames[op]);
        expected += text;
    };
    line(0x4000, 0x01);
    bc = PASSES;
    do {
        line(0x4003, 0x0B);
        bc = (bc - 1) & 0xFFFF;
        line(0x4004, 0x30);
        expected += warning;
        line(0x4005, 0x78);
        a = bc >> 8;
        line(0x4006, 0xB1);
        a |= bc & 0xFF;
        cy = 0;
        z = a == 0;
        p = __builtin_parity(a) == 0;
        line(0x4007, 0xC2);
    } while (z == 0);
    line(0x400A, 0xCF);

    ASSERT_GT(expected.size(), 4u << 20);
    ASSERT_EQ(log.size(), expected.size());
    EXPECT_TRUE(log == expected) << "first difference at byte "
                                 << std::mismatch(log.begin(), log.end(), expected.begin()).first -
                                        log.begin();
}

TEST_F(Driver, ReturnEntryEndsWithoutExecutingIt)
{
    // A not-emulated opcode at the entry would leave a warning if it ran.
    poke(RETURNENTRY, {0xD3});
    t->PC = RETURNENTRY;
    EXPECT_EQ(steptask(*t, display), STEP_RETURNED);
    EXPECT_EQ(t->PC, RETURNENTRY);
    EXPECT_EQ(countlines(logtext()), 1);

    // From four NOPs before it, a run traces the NOPs and the entry itself.
    t->PC = RETURNENTRY - 4;
    EXPECT_EQ(runtask(*t, display), RUN_RETURNED);
    EXPECT_EQ(t->PC, RETURNENTRY);
    const std::string log = logtext();
    EXPECT_EQ(countlines(log), 5);
    EXPECT_EQ(log.find("WARNING"), std::string::npos);
}

TEST_F(Driver, LogLinesFollowTheTraceSwitches)
{
    struct Case {
        int level, flag;
        int runLines;  // NOP, NOP, then the stop opcode
        int stepLines; // one NOP
    };
    for (const Case c : {Case{1, 1, 3, 2}, Case{0, 1, 3, 2}, Case{1, 0, 3, 2}, Case{0, 0, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "tracelevel " << c.level << " traceflag " << c.flag);
        settracing(c.level, c.flag);
        poke(0x4000, {0x00, 0x00, 0xCF});
        t->PC = 0x4000;
        EXPECT_EQ(runtask(*t, display), RUN_STOPPED);
        EXPECT_EQ(t->PC, 0x4002);
        EXPECT_EQ(countlines(logtext()), c.runLines);

        // A step appends to what the run left.
        t->PC = 0x4000;
        EXPECT_EQ(steptask(*t, display), STEP_EXECUTED);
        EXPECT_EQ(countlines(logtext()), c.runLines + c.stepLines);
        // The line after the step shows where the program now stands.
        EXPECT_EQ(lines(logtext()).back().substr(0, 7), "PC:4001");
    }
}

TEST_F(Driver, RunStartsTheLogAfresh)
{
    poke(0x4000, {0xCF});
    writefile(logpath, "old line\nanother\n");
    runtask(*t, display);
    EXPECT_EQ(countlines(logtext()), 1);
    EXPECT_EQ(logtext().find("old line"), std::string::npos);
}

TEST_F(Driver, EveryRestartIsNotEmulated)
{
    for (int op : {0xC7, 0xCF, 0xD7, 0xDF, 0xE7, 0xEF, 0xF7, 0xFF})
        EXPECT_EQ(opcodes[op].handler, &doUNEMULATED) << std::hex << op;
}

TEST_F(Driver, DisplayEntriesCallBackAndLeaveARet)
{
    // SP holds the return address 4003, as a CALL would have left it.
    t->SP = 0x20FD;
    poke(0x20FD, {0x03, 0x40});
    display.text = "WAIT";
    t->PC = CLEARENTRY;
    EXPECT_EQ(steptask(*t, display), STEP_EXECUTED);
    EXPECT_EQ(display.text, "");
    EXPECT_EQ(display.clears, 1);
    EXPECT_EQ(t->memory[CLEARENTRY], RETOPCODE);
    EXPECT_EQ(t->PC, 0x4003);
    EXPECT_EQ(t->SP, 0x20FF);

    t->SP = 0x20FD;
    t->A = 0x41;
    t->PC = CHARENTRY;
    EXPECT_EQ(steptask(*t, display), STEP_EXECUTED);
    EXPECT_EQ(display.text, "A");
    EXPECT_EQ(t->memory[CHARENTRY], RETOPCODE);
    EXPECT_EQ(t->PC, 0x4003);
}

TEST_F(Driver, ProgramWritesToTheDisplayAndReturnsToTheMonitor)
{
    poke(0x4000, {0xCD, 0xEA, 0x04,             // call clear
                  0x3E, 0x48, 0xCD, 0x78, 0x20, // mvi A,'H'; call show
                  0x3E, 0x49, 0xCD, 0x78, 0x20, // mvi A,'I'; call show
                  0xC3, 0x1C, 0x08});           // jmp to the monitor
    display.text = "WAIT";
    EXPECT_EQ(runtask(*t, display), RUN_RETURNED);
    EXPECT_EQ(display.text, "HI");
    EXPECT_EQ(t->SP, 0x20FF);
    EXPECT_EQ(t->PC, RETURNENTRY);
}

TEST_F(Driver, LogIsTheUsersOwnFileAndNeverALink)
{
    poke(0x4000, {0xCF});
    runtask(*t, display);
    struct stat st {};
    ASSERT_EQ(::stat(logpath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::filesystem::remove(logpath);
    const std::string victim = tmp.file("victim");
    writefile(victim, "keep me\n");
    std::filesystem::create_symlink(victim, logpath);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runtask(*t, display), RUN_STOPPED);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(readfile(victim), "keep me\n");
    EXPECT_NE(err.find("symbolic link"), std::string::npos);
    EXPECT_NE(err.find("op:CF rst 1"), std::string::npos) << "lines go to standard error";
}

// ---------------------------------------------------------------------------
// Interruption

TEST_F(Driver, InstructionBudgetInterruptsTheRunExactly)
{
    // Memory is all NOPs from 4000 on.
    runcontrol control;
    control.limit = 1000;
    EXPECT_EQ(runtask(*t, display, &control), RUN_INTERRUPTED);
    EXPECT_EQ(control.executed, 1000u);
    EXPECT_EQ(t->PC, 0x4000 + 1000);
    EXPECT_EQ(countlines(logtext()), 1000) << "one line per executed instruction";
    EXPECT_EQ(logstream, stderr);
}

TEST_F(Driver, BudgetEndingAtTheReturnEntryStillReturns)
{
    // Two NOPs lead to the entry: a budget of two has executed all the
    // program does, and the program has returned.
    t->PC = RETURNENTRY - 2;
    runcontrol control;
    control.limit = 2;
    EXPECT_EQ(runtask(*t, display, &control), RUN_RETURNED);
    EXPECT_EQ(control.executed, 2u);
    EXPECT_EQ(countlines(logtext()), 3) << "the entry is traced as on any return";

    t->PC = RETURNENTRY - 2;
    control.limit = 1;
    EXPECT_EQ(runtask(*t, display, &control), RUN_INTERRUPTED);
    EXPECT_EQ(t->PC, RETURNENTRY - 1);
}

TEST_F(Driver, BudgetLargerThanTheProgramKeepsItsResult)
{
    poke(0x4000, {0x00, 0x00, 0xCF});
    runcontrol control;
    control.limit = 50000;
    EXPECT_EQ(runtask(*t, display, &control), RUN_STOPPED);
    EXPECT_EQ(control.executed, 2u);
    EXPECT_EQ(countlines(logtext()), 3);
}

TEST_F(Driver, StopRequestEndsTheRunAtTheNextSlice)
{
    settracing(0, 0);
    runcontrol control;
    int slices = 0;
    control.onslice = [&] {
        if (++slices == 3)
            control.stop = true;
    };
    EXPECT_EQ(runtask(*t, display, &control), RUN_INTERRUPTED);
    EXPECT_EQ(control.executed, 3 * runcontrol::SLICE);
    EXPECT_EQ(countlines(logtext()), 0) << "an interrupted run writes no final line";
}

TEST_F(Driver, BreakpointEndsTheRunBeforeItsInstruction)
{
    // MVI A,01; INR A; JMP 4002: the loop passes 4002 again and again.
    poke(0x4000, {0x3E, 0x01, 0x3C, 0xC3, 0x02, 0x40});
    std::vector<std::uint8_t> breaks(MEMSIZE);
    breaks[0x4003] = 1;
    runcontrol control;
    control.breakpoints = breaks.data();
    EXPECT_EQ(runtask(*t, display, &control), RUN_INTERRUPTED);
    EXPECT_TRUE(control.atbreakpoint);
    EXPECT_EQ(t->PC, 0x4003);
    EXPECT_EQ(t->A, 0x02) << "INR A has run, JMP not yet";
    EXPECT_EQ(control.executed, 2u);
    EXPECT_EQ(countlines(logtext()), 2) << "no line for the held instruction";

    // Going on from the breakpoint runs it, and the loop comes back to it.
    EXPECT_EQ(runtask(*t, display, &control), RUN_INTERRUPTED);
    EXPECT_TRUE(control.atbreakpoint);
    EXPECT_EQ(t->PC, 0x4003);
    EXPECT_EQ(t->A, 0x03);
    EXPECT_EQ(control.executed, 2u);

    // Stepping does not look at breakpoints.
    EXPECT_EQ(steptask(*t, display), STEP_EXECUTED);
    EXPECT_EQ(steptask(*t, display), STEP_EXECUTED);
    EXPECT_EQ(t->PC, 0x4003);
    EXPECT_EQ(steptask(*t, display), STEP_EXECUTED);
    EXPECT_EQ(t->PC, 0x4002);

    // Another end of the run clears the mark.
    breaks[0x4003] = 0;
    control.limit = 10;
    EXPECT_EQ(runtask(*t, display, &control), RUN_INTERRUPTED);
    EXPECT_FALSE(control.atbreakpoint);
}

TEST_F(Driver, StopRequestFromAnotherThread)
{
    settracing(0, 0);
    poke(0x4000, {0xC3, 0x00, 0x40}); // jmp to itself
    runcontrol control;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        control.stop = true;
    });
    const int result = runtask(*t, display, &control);
    stopper.join();
    EXPECT_EQ(result, RUN_INTERRUPTED);
    EXPECT_EQ(t->PC, 0x4000);
    EXPECT_GT(control.executed, 0u);
}

TEST_F(Driver, TraceStopsAtTheLogCapWithOneExplainingLine)
{
    logcap = 500; // a NOP line is 84 bytes: the sixth line reaches the cap
    poke(0x4000 + 40, {0xCF});
    EXPECT_EQ(runtask(*t, display), RUN_STOPPED);
    const auto log = lines(logtext());
    ASSERT_EQ(log.size(), 8u);
    EXPECT_NE(log[5].find("PC:4005"), std::string::npos);
    EXPECT_EQ(log[6].rfind("TRACE STOPPED", 0), 0u) << log[6];
    EXPECT_NE(log[7].find("PC:4028"), std::string::npos) << "the final line is always written";
    EXPECT_NE(log[7].find("op:CF rst 1"), std::string::npos);
}

TEST_F(Driver, EndlessLoopLogStopsGrowingAtTheCap)
{
    logcap = 10000;
    poke(0x4000, {0xC3, 0x00, 0x40}); // jmp to itself
    runcontrol control;
    control.limit = 100000;
    EXPECT_EQ(runtask(*t, display, &control), RUN_INTERRUPTED);
    const std::string log = logtext();
    const auto all = lines(log);
    EXPECT_GE(log.size(), 10000u);
    EXPECT_LT(log.size(), 10000u + 400u) << "one line past the cap and the explaining line";
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().rfind("TRACE STOPPED", 0), 0u) << all.back();
    EXPECT_EQ(control.executed, 100000u) << "the program runs on untraced";
}

TEST_F(Driver, WarningsInAnEndlessLoopCountTowardsTheCap)
{
    // SIM warns on every pass: with or without trace lines, the log stops.
    logcap = 10000;
    for (int switches : {1, 0}) {
        SCOPED_TRACE(switches);
        settracing(switches, switches);
        poke(0x4000, {0x30, 0xC3, 0x00, 0x40}); // sim; jmp 4000
        t->PC = 0x4000;
        runcontrol control;
        control.limit = 200000;
        EXPECT_EQ(runtask(*t, display, &control), RUN_INTERRUPTED);
        const std::string log = logtext();
        EXPECT_LT(log.size(), 10000u + 400u);
        EXPECT_EQ(lines(log).back().rfind("TRACE STOPPED", 0), 0u);
        EXPECT_EQ(control.executed, 200000u);
    }

    // Once the run has closed the log, warnings reach standard error again.
    testing::internal::CaptureStderr();
    warnf("SIM not emulated");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SIM not emulated\n");
}

using DriverDeathTest = Driver;

TEST_F(DriverDeathTest, FatalErrorDuringARunReachesTheLog)
{
    t->ophandlers[0x00] = [](task85 &m) { fatalf("fatal at %04X", m.PC); };
    poke(0x4000, {0x30, 0x00});
    EXPECT_EXIT(runtask(*t, display), ::testing::ExitedWithCode(2), "");
    const auto log = lines(logtext());
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1], "SIM not emulated");
    EXPECT_EQ(log[3], "fatal at 4001");
}

TEST_F(Driver, RunWithoutALogOpensNoFileAndKeepsItsResults)
{
    // HLT is not emulated: with a log it warns there; without one nothing
    // is written anywhere, but the activity still notes it.
    writefile(logpath, "the user's log\n");
    keeplog = false;
    for (int switches : {1, 0}) {
        SCOPED_TRACE(switches);
        settracing(switches, switches);
        poke(0x4000, {0x3E, 0x41, 0x76, 0x30, 0xCF}); // mvi a,41; hlt; sim; rst 1
        t->PC = 0x4000;
        t->stats = {};
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(runtask(*t, display), RUN_STOPPED);
        EXPECT_EQ(steptask(*t, display), STEP_AT_STOP);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(t->A, 0x41);
        EXPECT_EQ(t->PC, 0x4004);
        EXPECT_EQ(t->stats.instructions, 3u);
        EXPECT_EQ(t->stats.unemulated, 2u);
        EXPECT_EQ(t->stats.firstUnemulatedAt, 0x4002);
        EXPECT_EQ(logtext(), "the user's log\n");
        EXPECT_EQ(takelogtrouble().text, "");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1) << "only the log";

    // After it, warnings reach standard error as before, and a run with the
    // log back on writes it.
    testing::internal::CaptureStderr();
    warnf("SIM not emulated");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SIM not emulated\n");
    keeplog = true;
    settracing(1, 1);
    t->PC = 0x4000;
    EXPECT_EQ(runtask(*t, display), RUN_STOPPED);
    EXPECT_EQ(countlines(logtext()), 3 + 2 + 1) << "three instructions, two warnings, the final line";
}
