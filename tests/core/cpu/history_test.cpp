// The run history: every opcode's saved bytes cover what it writes; random
// programs run forward (GO runs on both run paths and single steps) and
// back to the start leave the whole machine as it began; the ring's bound
// drops the oldest steps and Back stops at the start of what is kept.
#include "core/cpu/history.h"

#include "core/cpu/entries.h"
#include "core/cpu/exec.h"
#include "core/cpu/opcodes.h"
#include "core/trace/trace.h"
#include "support/machinerecord.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

struct nodisplay : DisplayServices {
    void clearDisplay() override {}
    void appendChar(int) override {}
};

// doUNEMULATED under another address: bound to a not-emulated opcode, it
// sends the run through the machine's handler table.
void unemulatedaside(task85 &t) { doUNEMULATED(t); }
constexpr std::uint8_t ASIDEOP = 0x08;

class History : public MachineTest {
protected:
    // Random registers, flags and counts, and random memory unless
    // `registersonly`.
    void randomize(std::mt19937 &rng, bool registersonly = false)
    {
        for (std::size_t at = 0; at < MEMSIZE && !registersonly; at += 4) {
            const auto word = static_cast<std::uint32_t>(rng());
            std::memcpy(t->memory + at, &word, 4);
        }
        t->PC = static_cast<std::int32_t>(rng() % MEMSIZE);
        t->SP = static_cast<std::int32_t>(rng() % MEMSIZE);
        for (std::uint8_t *r : {&t->A, &t->B, &t->C, &t->D, &t->E, &t->H, &t->L, &t->M})
            *r = static_cast<std::uint8_t>(rng());
        for (std::uint8_t *f : {&t->P, &t->CY, &t->S, &t->Z, &t->AC})
            *f = static_cast<std::uint8_t>(rng() & 1);
        t->stats = {rng() % 1000, rng() % 100000, rng() % 3, 0, 0};
    }
};

// Each opcode, from random machines: every byte its handler changes is one
// the step saved, and applying the step puts memory and registers back.
TEST_F(History, EachOpcodeSavesEveryByteItWrites)
{
    std::mt19937 rng(26);
    std::vector<std::uint8_t> before(MEMSIZE);
    for (int op = 0; op < 256; ++op) {
        SCOPED_TRACE("opcode " + std::to_string(op));
        for (int trial = 0; trial < 40; ++trial) {
            randomize(rng, trial != 0);
            // Half the trials put H:L, the operand or SP next to the
            // instruction, so a write may land on it or wrap at FFFF.
            if (trial % 2 == 0) {
                t->PC = 0xFFFE;
                t->SP = trial % 4 == 0 ? 0x0001 : 0xFFFF;
                t->H = 0xFF, t->L = 0xFF;
            }
            t->memory[t->PC] = static_cast<std::uint8_t>(op);
            std::memcpy(before.data(), t->memory, MEMSIZE);
            const MachineRecord start = recordof(*t);
            histstep e{};
            noteinstruction(e, *t);
            testing::internal::CaptureStderr();
            t->ophandlers[op](*t);
            testing::internal::GetCapturedStderr();
            const std::uint8_t *const end = t->memory + MEMSIZE;
            for (const std::uint8_t *p = t->memory; p != end; ++p) {
                p = std::mismatch(p, end, before.data() + (p - t->memory)).first;
                if (p == end)
                    break;
                const auto at = static_cast<std::size_t>(p - t->memory);
                bool saved = false;
                for (int i = 0; i < e.writes; ++i)
                    saved = saved || e.at[i] == at;
                ASSERT_TRUE(saved) << "wrote " << at << " unsaved";
            }
            applystep(*t, e);
            ASSERT_TRUE(std::memcmp(before.data(), t->memory, MEMSIZE) == 0);
            MachineRecord back = recordof(*t);
            back.instructions = start.instructions, back.tstates = start.tstates;
            back.unemulated = start.unemulated;
            back.firstat = start.firstat, back.firstop = start.firstop;
            ASSERT_EQ(back, start);
        }
    }
}

// The instructions the programs are made of, weighted towards those that
// write memory: PUSH and POP, CALL and RET (conditional too), XTHL, SHLD,
// STA, STAX, stores through M, RST (not emulated), calls of the display
// entries, and some arithmetic and jumps to make loops.
const std::vector<std::vector<std::uint8_t>> PIECES = {
    {0xC5},
    {0xD5},
    {0xE5},
    {0xF5},
    {0xC1},
    {0xD1},
    {0xE1},
    {0xF1}, // PUSH, POP
    {0xCD},
    {0xC4},
    {0xCC},
    {0xD4},
    {0xDC},
    {0xFC}, // CALL, Ccc
    {0xC9},
    {0xC0},
    {0xC8},
    {0xD0},
    {0xD8}, // RET, Rcc
    {0xE3},
    {0x22},
    {0x32},
    {0x02},
    {0x12},
    {0x2A}, // XTHL, SHLD, STA, STAX, LHLD
    {0x77},
    {0x70},
    {0x36},
    {0x34},
    {0x35},
    {0x7E},
    {0x86}, // through M
    {0xC7},
    {0xF7},
    {0x30},
    {0x08}, // RST, SIM, not emulated
    {0x3C},
    {0x05},
    {0x0D},
    {0x87},
    {0x27},
    {0x1F},
    {0x09},
    {0x23}, // arithmetic
    {0x31},
    {0x21},
    {0xF9},
    {0xEB},
    {0xC2},
    {0xCA},
    {0xC3},
    {0xE9}, // SP, H:L, jumps
    {0xCD, CLEARENTRY & 0xFF, CLEARENTRY >> 8},
    {0xCD, CHARENTRY & 0xFF, CHARENTRY >> 8},
};

// A few hundred random programs, each run forward in a mix of GO runs (on
// the inlined loop or the handler table, traced or not, with or without
// breakpoints) and single steps, then stepped back to the start: the whole
// machine, memory and the activity's counts included, is as it began, and
// the log is as the runs left it.
TEST_F(History, RandomProgramsForwardThenBackRestoreTheMachine)
{
    std::mt19937 rng(8085);
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    std::vector<std::uint8_t> startmemory(MEMSIZE), breaks(MEMSIZE);
    nodisplay ds;
    std::uint64_t recorded = 0, entries = 0;
    for (int program = 0; program < 400; ++program) {
        SCOPED_TRACE("program " + std::to_string(program));
        randomize(rng);
        // The program: pieces with random operands from a random PC, over
        // random memory, so stores and stacks land on it too.
        const std::uint16_t origin = static_cast<std::uint16_t>(t->PC);
        std::uint16_t at = origin;
        for (int n = 0; n < 120; ++n)
            for (std::uint8_t b : PIECES[below(static_cast<std::uint32_t>(PIECES.size()))])
                t->memory[at++] = b;
        for (std::uint8_t &b : std::span(t->memory, MEMSIZE))
            if (b == STOPOPCODE && below(4) != 0)
                b = 0x00;
        t->ophandlers[ASIDEOP] = below(3) == 0 ? unemulatedaside : opcodes[ASIDEOP].handler;
        settracing(below(4) == 0 ? 1 : 0, 1);
        std::memcpy(startmemory.data(), t->memory, MEMSIZE);
        const MachineRecord start = recordof(*t);

        runhistory history;
        runcontrol control;
        control.history = &history;
        std::fill(breaks.begin(), breaks.end(), 0);
        for (int n = 0; n < 16; ++n)
            breaks[below(MEMSIZE)] = 1;
        testing::internal::CaptureStderr();
        std::uint64_t ran = 0;
        for (int part = 0; part < 4; ++part) {
            if (part > 0 && below(4) == 0) {
                // As GO or the SSTEP prompt does between two runs: a PC of
                // the user's and the activity cleared.
                t->PC = (origin + static_cast<std::int32_t>(below(64))) & 0xFFFF;
                t->stats = {};
            }
            if (below(2) == 0) {
                control.limit = 1 + below(2000);
                control.breakpoints = below(3) == 0 ? breaks.data() : nullptr;
                const int result = runtask(*t, ds, &control);
                ran += control.executed;
                if (result != RUN_INTERRUPTED)
                    break;
            } else {
                for (int n = below(20); n > 0; --n)
                    if (steptask(*t, ds, &history) == STEP_EXECUTED)
                        ++ran;
            }
        }
        testing::internal::GetCapturedStderr();
        const std::string log = logtext();
        ASSERT_EQ(history.size(), ran);
        recorded += ran;
        // The detail of every instruction, replayed, undoes them too.
        {
            std::vector<std::uint8_t> copy(t->memory, t->memory + MEMSIZE);
            task85 view = *t;
            view.memory = copy.data();
            const std::vector<histstep> steps = history.recent(*t, ran);
            ASSERT_EQ(steps.size(), ran);
            for (const histstep &e : steps) {
                applystep(view, e);
                entries += e.pc == CLEARENTRY || e.pc == CHARENTRY;
            }
            MachineRecord back = recordof(view);
            back.instructions = start.instructions, back.tstates = start.tstates;
            back.unemulated = start.unemulated;
            back.firstat = start.firstat, back.firstop = start.firstop;
            ASSERT_EQ(back, start);
            ASSERT_TRUE(copy == startmemory) << "memory differs after the detail";
        }

        EXPECT_EQ(history.undo(*t, ran + 5), ran);
        EXPECT_TRUE(history.empty());
        EXPECT_EQ(history.undo(*t, 1), 0u);
        ASSERT_EQ(recordof(*t), start);
        ASSERT_TRUE(std::memcmp(startmemory.data(), t->memory, MEMSIZE) == 0) << "memory differs";
        ASSERT_TRUE(logtext() == log) << "stepping back wrote to the log";
    }
    EXPECT_GT(recorded, 100000u);
    EXPECT_GT(entries, 50u) << "the programs reach the display entries";
}

// A history of the run of a program doing the same as one without: the
// record is taken beside the run and changes nothing of it.
TEST_F(History, RecordingLeavesTheRunAsItWas)
{
    std::mt19937 rng(27);
    std::vector<std::uint8_t> memory(MEMSIZE), without(MEMSIZE);
    nodisplay ds;
    for (int program = 0; program < 50; ++program) {
        SCOPED_TRACE("program " + std::to_string(program));
        randomize(rng);
        std::memcpy(memory.data(), t->memory, MEMSIZE);
        const MachineRecord start = recordof(*t);
        MachineRecord ends[2];
        for (const bool recorded : {false, true}) {
            std::memcpy(t->memory, memory.data(), MEMSIZE);
            t->PC = start.PC, t->SP = start.SP;
            t->A = start.A, t->B = start.B, t->C = start.C, t->D = start.D, t->E = start.E;
            t->H = start.H, t->L = start.L, t->M = start.M;
            t->P = start.P, t->CY = start.CY, t->S = start.S, t->Z = start.Z, t->AC = start.AC;
            t->stats = {start.instructions, start.tstates, start.unemulated, 0, 0};
            runhistory history(100);
            runcontrol control;
            control.limit = 5000;
            control.history = recorded ? &history : nullptr;
            testing::internal::CaptureStderr();
            runtask(*t, ds, &control);
            testing::internal::GetCapturedStderr();
            ends[recorded ? 1 : 0] = recordof(*t);
            if (!recorded)
                std::memcpy(without.data(), t->memory, MEMSIZE);
        }
        ASSERT_EQ(ends[0], ends[1]);
        ASSERT_TRUE(std::memcmp(without.data(), t->memory, MEMSIZE) == 0);
    }
}

// A counting loop of 3 instructions a pass, 20 passes.
const std::vector<std::uint8_t> LOOP = {
    0x3E, 0x00,       // 4000 MVI A,00
    0x21, 0x00, 0x30, // 4002 LXI H,3000
    0x3C,             // 4005 INR A       loop
    0x77,             // 4006 MOV M,A
    0xFE, 0x14,       // 4007 CPI 14
    0xC2, 0x05, 0x40, // 4009 JNZ 4005
    0xCF,             // 400C RST 1
};

// A ring of 10: a run of 82 instructions keeps the last 10. Back undoes
// them and stops there: the machine is as it was after 72 instructions,
// which a run limited to 72 shows; a further Back changes nothing.
TEST_F(History, TheBoundDropsTheOldestAndBackStopsAtTheStartOfWhatIsKept)
{
    nodisplay ds;
    const auto load = [&] {
        std::memset(t->memory, 0, MEMSIZE);
        std::memcpy(t->memory + 0x4000, LOOP.data(), LOOP.size());
        t->PC = 0x4000;
        t->stats = {};
    };
    load();
    runcontrol upto;
    upto.limit = 72;
    runtask(*t, ds, &upto);
    const MachineRecord at72 = recordof(*t);
    const std::uint8_t byte72 = t->memory[0x3000];

    load();
    runhistory history(10);
    runcontrol control;
    control.history = &history;
    ASSERT_EQ(runtask(*t, ds, &control), RUN_STOPPED);
    ASSERT_EQ(control.executed, 82u);
    EXPECT_EQ(history.size(), 10u);
    const std::vector<histstep> kept = history.recent(*t, 1000);
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept[0].pc, 0x4009) << "the newest is the last JNZ";
    EXPECT_EQ(kept[9].pc, 0x4007) << "the oldest kept, the CPI of the 18th pass";

    EXPECT_EQ(history.undo(*t, 1000), 10u);
    EXPECT_EQ(recordof(*t), at72);
    EXPECT_EQ(t->memory[0x3000], byte72);
    EXPECT_EQ(history.undo(*t, 1), 0u);
    EXPECT_EQ(recordof(*t), at72);
}

// A run long enough for several checkpoints: back by any number of
// instructions is the machine of a run limited to that many fewer.
TEST_F(History, BackAcrossCheckpointsIsTheShorterRun)
{
    // The 16-bit delay loop, forever: LXI B,FFFF; DCX B; MOV A,B; ORA C;
    // JNZ 4003; JMP 4000.
    const std::vector<std::uint8_t> program = {0x01, 0xFF, 0xFF, 0x0B, 0x78, 0xB1,
                                               0xC2, 0x03, 0x40, 0xC3, 0x00, 0x40};
    nodisplay ds;
    const auto runfor = [&](std::uint64_t n, runhistory *history) {
        std::memset(t->memory, 0, MEMSIZE);
        std::memcpy(t->memory + 0x4000, program.data(), program.size());
        t->PC = 0x4000;
        t->stats = {};
        runcontrol control;
        control.limit = n;
        control.history = history;
        runtask(*t, ds, &control);
    };
    constexpr std::uint64_t LONG = 3 * runhistory::CHECKPOINT_EVERY + 12345;
    runhistory history;
    runfor(LONG, &history);
    ASSERT_EQ(history.size(), LONG);
    std::uint64_t at = LONG;
    for (const std::uint64_t back : {std::uint64_t{1}, runhistory::CHECKPOINT_EVERY, std::uint64_t{12345},
                                     2 * runhistory::CHECKPOINT_EVERY - 12345, std::uint64_t{1}}) {
        SCOPED_TRACE(back);
        ASSERT_EQ(history.undo(*t, back), back);
        at -= back;
        const MachineRecord undone = recordof(*t);
        runfor(at, nullptr);
        EXPECT_EQ(undone, recordof(*t));
        EXPECT_EQ(history.size(), at);
        // The machine is back as the undo left it, for the next.
        history.stateat(0, *t);
    }
}

// Memory changed between two runs, by a change nobody reported, ends the
// history: stepping back never undoes it.
TEST_F(History, AnUnreportedChangeOfMemoryEndsTheHistory)
{
    nodisplay ds;
    std::memcpy(t->memory + 0x4000, LOOP.data(), LOOP.size());
    t->PC = 0x4000;
    runhistory history;
    runcontrol control;
    control.history = &history;
    control.limit = 5;
    runtask(*t, ds, &control);
    ASSERT_EQ(history.size(), 5u);
    runtask(*t, ds, &control);
    EXPECT_EQ(history.size(), 10u) << "a run that goes on adds to the history";
    t->memory[0x3100] = 0x99;
    runtask(*t, ds, &control);
    EXPECT_EQ(history.size(), 5u) << "only the run after the change";
    history.undo(*t, 100);
    EXPECT_EQ(t->memory[0x3100], 0x99);
}

// Back to a predicate stops at the first state, going back, where it holds;
// with none, at the start of the history.
TEST_F(History, BackUntilStopsWhereThePredicateHolds)
{
    nodisplay ds;
    std::memcpy(t->memory + 0x4000, LOOP.data(), LOOP.size());
    t->PC = 0x4000;
    runhistory history;
    runcontrol control;
    control.history = &history;
    runtask(*t, ds, &control);
    ASSERT_EQ(t->A, 0x14);
    // Back to the MOV M,A about to store 0x10: the rest of the 16th pass
    // and the four after it.
    EXPECT_EQ(history.undountil(*t, [](const task85 &m) { return m.PC == 0x4006 && m.A == 0x10; }), 19u);
    EXPECT_EQ(t->memory[0x3000], 0x0F);
    EXPECT_EQ(history.undountil(*t, [](const task85 &) { return false; }), 82u - 19u);
    EXPECT_EQ(t->PC, 0x4000);
    EXPECT_EQ(t->stats.instructions, 0u);
    EXPECT_EQ(t->stats.tstates, 0u);
}

} // namespace
