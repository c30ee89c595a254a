// The clock setting, the texts that report an activity in time, and paced
// runs (their slices and their stopping; the pacing accuracy itself is a
// benchmark).
#include "core/cpu/exec.h"
#include "core/cpu/timing.h"
#include "core/cpu/tstates.h"
#include "core/trace/trace.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// The text is in MHz and the result in kHz, so three decimals are exactly what a whole number of
// kHz can hold: 07.10 gives 7100, while 3.0725 would need half a kHz and is refused. Both ends of
// the range, 0.5 and 20, are accepted, and 0.499 and 20.001 are not.
TEST(Clock, AcceptsMegahertzWithUpToThreeDecimalsInRange)
{
    const struct {
        const char *text;
        std::uint32_t khz;
    } good[] = {
        {"3.072", 3072},   {"3", 3000}, {"0.5", 500},    {"20", 20000},
        {"20.000", 20000}, {".5", 500}, {"07.10", 7100},
    };
    for (const auto &g : good) {
        std::uint32_t khz = 0;
        EXPECT_TRUE(parseclock(g.text, khz)) << g.text;
        EXPECT_EQ(khz, g.khz) << g.text;
    }
    const char *bad[] = {"",       ".",  "abc",   "3.0725", "0.499",
                         "20.001", "-3", "+3",    "3,072",  "1e3",
                         " 3",     "3 ", "3.0.7", "0",      "99999999999999999999999"};
    for (const char *b : bad) {
        // A value that none of the texts stands for, to show that a refused text leaves the
        // caller's setting alone.
        std::uint32_t khz = 1234;
        EXPECT_FALSE(parseclock(b, khz)) << '"' << b << '"';
        EXPECT_EQ(khz, 1234u) << "changed by \"" << b << '"';
    }
}

// The other fields stay zero, so no instruction counts as not emulated.
activity counts(std::uint64_t instructions, std::uint64_t tstates)
{
    activity a{};
    a.instructions = instructions;
    a.tstates = tstates;
    return a;
}

TEST(Texts, TimeLineAndStatusStatistics)
{
    // The two texts differ in form: `line` has plain digits and keeps the plural even for 1, while
    // `stats` groups the digits by commas and uses the singular for 1. The time is T-states * 1000
    // / kHz in microseconds. In the last row that product is far beyond 64 bits, so it cannot be
    // formed in a 64-bit integer before dividing.
    const struct {
        activity a;
        std::uint32_t khz;
        const char *line;
        const char *stats;
    } cases[] = {
        {counts(0, 0), CLOCK_KHZ_DEFAULT, "0 instructions, 0 T-states, 0.000000 s at 3.072 MHz",
         "0 instructions \u00B7 0 T-states \u00B7 0.000000 s at 3.072 MHz"},
        // 5,536,273 / 3,072,000 s = 1.80217220... s
        {counts(790135, 5536273), CLOCK_KHZ_DEFAULT,
         "790135 instructions, 5536273 T-states, 1.802172 s at 3.072 MHz",
         "790,135 instructions \u00B7 5,536,273 T-states \u00B7 1.802172 s at 3.072 MHz"},
        // 3 T-states at 2 MHz: 1.5 µs, rounded up; 1 at 0.5 MHz: 2 µs.
        {counts(1, 3), 2000, "1 instructions, 3 T-states, 0.000002 s at 2.000 MHz",
         "1 instruction \u00B7 3 T-states \u00B7 0.000002 s at 2.000 MHz"},
        {counts(1, 1), 500, "1 instructions, 1 T-states, 0.000002 s at 0.500 MHz",
         "1 instruction \u00B7 1 T-state \u00B7 0.000002 s at 0.500 MHz"},
        // 1 T-state at 3 MHz is 0.333 µs: rounded down.
        {counts(1, 1), 3000, "1 instructions, 1 T-states, 0.000000 s at 3.000 MHz",
         "1 instruction \u00B7 1 T-state \u00B7 0.000000 s at 3.000 MHz"},
        // Counts near the top of 64 bits do not overflow the time.
        {counts(1000000000000, 18000000000000000000u), 20000,
         "1000000000000 instructions, 18000000000000000000 T-states, 900000000000.000000 s at 20.000 MHz",
         "1,000,000,000,000 instructions \u00B7 18,000,000,000,000,000,000 T-states \u00B7 "
         "900000000000.000000 s "
         "at 20.000 MHz"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(timelinetext(c.a, c.khz), c.line);
        EXPECT_EQ(statstext(c.a, c.khz), c.stats);
    }
}

TEST(Texts, EndsAndTheNotEmulatedSentence)
{
    // runend and stepend turn the results of a run and of a step into the same kind of end, which
    // endtext then words. A return to the monitor is worded without its address.
    EXPECT_EQ(endtext(runend(RUN_STOPPED), 0x4012), "Stopped at the stop opcode, 4012");
    EXPECT_EQ(endtext(runend(RUN_RETURNED), 0x081C), "Returned to the monitor");
    EXPECT_EQ(endtext(runend(RUN_INTERRUPTED), 0x4005), "Interrupted at 4005");
    EXPECT_EQ(endtext(stepend(STEP_EXECUTED), 0x4003), "Stepped to 4003");
    EXPECT_EQ(endtext(stepend(STEP_RETURNED), 0x081C), "Returned to the monitor");
    EXPECT_EQ(endtext(stepend(STEP_AT_STOP), 0x400A), "At the stop opcode, 400A");
    EXPECT_EQ(endtext(ActivityEnd::Breakpoint, 0x4005), "Breakpoint at 4005");

    // opnames holds pointers into these strings, so the names must be set before the pointers are
    // taken and must stay alive and unchanged until the last call.
    std::vector<std::string> names(256, "INVALID");
    names[0x76] = "HLT";
    names[0xEF] = "rst 5";
    names[0xFB] = "??";
    std::vector<const char *> opnames;
    opnames.reserve(names.size());
    for (const std::string &n : names)
        opnames.push_back(n.c_str());

    activity a{};
    EXPECT_EQ(unemulatedtext(a, opnames.data(), "/tmp/TavroLog.txt"), "");
    // The log is named where it is; a HLT, meant as the program's end, is
    // named as why the program ran on.
    const struct {
        std::uint8_t op;
        std::int32_t at;
        std::uint64_t count;
        const char *log;
        const char *sentence;
    } cases[] = {
        {0x76, 0x4012, 3, "/tmp/TavroLog.txt",
         "HLT at 4012 is not emulated: the likely reason the program ran on past it; end a program with RST "
         "1, "
         "opcode CF (3 such warnings, see the log /tmp/TavroLog.txt)"},
        {0xEF, 0x4100, 1, "/home/a b/TavroLog.txt",
         "RST 5 at 4100 is not emulated: the program went on (1 such warning, see the log /home/a "
         "b/TavroLog.txt)"},
        {0xFB, 0x0000, 1234, "/tmp/TavroLog.txt",
         "Opcode FB at 0000 is not emulated: the program went on (1,234 such warnings, see the log "
         "/tmp/TavroLog.txt)"},
        // No log named: the sentence still says where to look.
        {0x08, 0xFFFF, 2, "",
         "Opcode 08 at FFFF is not emulated: the program went on (2 such warnings, see the log)"},
    };
    for (const auto &c : cases) {
        // The same record serves all rows, so each row must set all three fields that the sentence
        // uses.
        a.unemulated = c.count;
        a.firstUnemulatedAt = c.at;
        a.firstUnemulatedOp = c.op;
        EXPECT_EQ(unemulatedtext(a, opnames.data(), c.log), c.sentence);
    }
}

using StatusLine = MachineTest;

TEST_F(StatusLine, LeadsWithTheNotEmulatedSentenceThenTheEndThenTheStatistics)
{
    // MVI A,1 (7), HLT (4, not emulated), stop.
    poke(0x4000, {0x3E, 0x01, 0x76, 0xCF});
    t->stats = {};
    // The stop opcode is not counted: MVI and HLT make 2 instructions and 7 + 4 = 11 T-states, and
    // the PC stays on the stop at 4003. 11 / 3.072 is 3.58 microseconds, shown as 0.000004 s.
    ASSERT_EQ(runtask(*t, display), RUN_STOPPED);
    EXPECT_EQ(statusline(ActivityEnd::Stopped, *t, CLOCK_KHZ_DEFAULT),
              "HLT at 4002 is not emulated: the likely reason the program ran on past it; end a program with "
              "RST 1, opcode CF (1 such warning, see the log " +
                  logpath +
                  ") \u00B7 Stopped at the stop opcode, 4003 \u00B7 2 instructions \u00B7 11 T-states \u00B7 "
                  "0.000004 s at 3.072 MHz");
    // Without such instructions the sentence is left out.
    t->PC = 0x4000;
    // 00 is NOP, which takes 4 T-states like the HLT it replaces, so the statistics are the same
    // as before and only the sentence goes.
    t->memory[0x4002] = 0x00;
    // Cleared again so that the second text covers the second run alone.
    t->stats = {};
    ASSERT_EQ(runtask(*t, display), RUN_STOPPED);
    EXPECT_EQ(
        statusline(ActivityEnd::Stopped, *t, CLOCK_KHZ_DEFAULT),
        "Stopped at the stop opcode, 4003 \u00B7 2 instructions \u00B7 11 T-states \u00B7 0.000004 s at "
        "3.072 MHz");
}

using Pacing = MachineTest;

// JMP 4000 forever.
void endless(task85 &t)
{
    // The target's low byte comes first, so 00 40 is 4000. Each pass is one JMP of 10 T-states.
    // The counts are zeroed as well, because the tests below read them as totals since the start
    // of the run.
    t.memory[0x4000] = 0xC3;
    t.memory[0x4001] = 0x00;
    t.memory[0x4002] = 0x40;
    t.PC = 0x4000;
    t.stats = {};
}

TEST_F(Pacing, SlicesHoldAtMostTenMillisecondsOfTheKitsTime)
{
    for (const std::uint32_t khz : {CLOCK_KHZ_MIN, CLOCK_KHZ_DEFAULT, CLOCK_KHZ_MAX}) {
        SCOPED_TRACE(khz);
        endless(*t);
        runcontrol control;
        control.pacekhz = khz;
        // The program never ends by itself, so the limit, counted in instructions, ends it after
        // 20 slices' worth.
        control.limit = 20 * pacedslice(khz);
        std::vector<std::uint64_t> seen;
        control.onslice = [&] {
            // onslice is also called while the driver waits, when no T-states have been added.
            // Only a changed total marks a new slice.
            if (seen.empty() || seen.back() != t->stats.tstates)
                seen.push_back(t->stats.tstates);
        };
        settracing(0, 0);
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(runtask(*t, display, &control), RUN_INTERRUPTED);
        const auto took = std::chrono::steady_clock::now() - t0;
        ASSERT_GE(seen.size(), 19u);
        // kHz times milliseconds gives T-states: at 3072 kHz, 10 ms hold 30,720, or 3072 passes of
        // the JMP. A slice may reach that but not exceed it, and must hold more than half of it,
        // 15,360.
        const std::uint64_t step = std::uint64_t{khz} * runcontrol::PACE_STEP_MS; // T-states in 10 ms
        std::uint64_t last = 0;
        for (const std::uint64_t at : seen) {
            // `seen` holds running totals, so the difference from the one before is the length of
            // a single slice.
            EXPECT_LE(at - last, step);
            EXPECT_GT(at - last, step / 2) << "slices far shorter than needed";
            last = at;
        }
        // A paced run never finishes before the kit would have.
        const auto kit = std::chrono::microseconds(tstatemicros(t->stats.tstates, khz));
        // The run may take any longer time on a busy host, so only the lower bound is checked,
        // with 1 ms of slack.
        EXPECT_GE(took, kit - std::chrono::milliseconds(1));
    }
}

TEST_F(Pacing, StopEndsAPacedRunWhileItWaits)
{
    // An endless loop at the slowest clock; the third call of onslice comes
    // while the driver waits for the kit's time, and stops the run there.
    endless(*t);
    runcontrol control;
    // The host runs a slice far faster than this clock would, so nearly all of the run is waiting.
    // No limit is set, so only the stop request can end it.
    control.pacekhz = CLOCK_KHZ_MIN;
    int calls = 0;
    control.onslice = [&] {
        if (++calls == 3)
            control.stop = true;
    };
    settracing(0, 0);
    EXPECT_EQ(runtask(*t, display, &control), RUN_INTERRUPTED);
    // Exactly 3 means that onslice is not called again once the stop is requested.
    EXPECT_EQ(calls, 3);
    // Three calls can follow at most three slices; calls made while waiting add no instructions,
    // so the count may be lower.
    EXPECT_LE(t->stats.instructions, 3 * pacedslice(CLOCK_KHZ_MIN));
}

} // namespace
