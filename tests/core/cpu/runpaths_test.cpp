// The run's two paths give the same run: the opcode table's handlers inlined
// into the run's loop (a machine bound as loadhandlers leaves it) and every
// instruction through the machine's handler table (the same machine with one
// not-emulated opcode bound to a handler of its own that does what the
// table's does). Compared over random programs, and over programs that end
// on a breakpoint, a stop request, the limit or the return entry in the
// middle of a slice: the result, the machine record, the memory, the log,
// standard error, and the machine record each time the display services or
// the host are called.
#include "core/cpu/entries.h"
#include "core/cpu/exec.h"
#include "core/cpu/opcodes.h"
#include "core/files/image.h"
#include "core/trace/trace.h"
#include "support/machinerecord.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Display services that note the machine record at every call, and may
// ask the run to stop at the call numbered `stopat` (from 1).
class WatchingDisplay : public DisplayServices {
public:
    WatchingDisplay(const task85 &machine, std::vector<MachineRecord> &seen)
        : t(machine)
        , calls(seen)
    {}
    void clearDisplay() override
    {
        text += '|';
        called();
    }
    void appendChar(int code) override
    {
        text += static_cast<char>(code);
        called();
    }

    std::string text;
    runcontrol *control = nullptr;
    std::size_t stopat = 0;

private:
    void called()
    {
        calls.push_back(recordof(t));
        if (control != nullptr && calls.size() == stopat)
            control->stop = true;
    }
    const task85 &t;
    std::vector<MachineRecord> &calls;
};

// A run and what it starts from.
struct runsetup {
    std::vector<std::uint8_t> memory;
    MachineRecord start;
    std::vector<std::uint8_t> breakpoints; // empty: none
    std::uint64_t limit = 0;
    bool traced = true;
    std::uint64_t logcap = 0;      // 0: the usual cap
    std::size_t stopatcall = 0;    // stop from the display call with this number
    std::uint64_t stopatslice = 0; // stop from the host after this many slices
};

// What a run did, seen from outside.
struct runseen {
    int result = 0;
    std::uint64_t executed = 0;
    bool atbreakpoint = false;
    MachineRecord end{};
    std::vector<std::uint8_t> memory;
    std::vector<MachineRecord> displaycalls; // the record at each display call
    std::vector<MachineRecord> slices;       // the record at each slice's end
    std::string display;
    std::string log;
    std::string err;
};

// doUNEMULATED under another address: bound to an opcode the kit does not
// emulate, it makes the machine's handler table differ from the opcode
// table, and every instruction does what it did.
void unemulatedaside(task85 &t) { doUNEMULATED(t); }

constexpr std::uint8_t ASIDEOP = 0x08; // "INVALID", not emulated

class RunPaths : public MachineTest {
protected:
    runseen run(const runsetup &setup, bool inlined)
    {
        t->ophandlers[ASIDEOP] = inlined ? opcodes[ASIDEOP].handler : unemulatedaside;
        EXPECT_EQ(runsinlined(*t), inlined);
        std::memcpy(t->memory, setup.memory.data(), MEMSIZE);
        const MachineRecord &s = setup.start;
        t->PC = s.PC, t->SP = s.SP;
        t->A = s.A, t->B = s.B, t->C = s.C, t->D = s.D, t->E = s.E, t->H = s.H, t->L = s.L, t->M = s.M;
        t->P = s.P, t->CY = s.CY, t->S = s.S, t->Z = s.Z, t->AC = s.AC;
        t->stats = {s.instructions, s.tstates, s.unemulated, s.firstat, s.firstop};
        settracing(setup.traced ? 1 : 0, setup.traced ? 1 : 0);
        logcap = setup.logcap != 0 ? setup.logcap : usualcap;

        runseen seen;
        runcontrol control;
        control.limit = setup.limit;
        control.breakpoints = setup.breakpoints.empty() ? nullptr : setup.breakpoints.data();
        control.onslice = [&] {
            seen.slices.push_back(recordof(*t));
            if (seen.slices.size() == setup.stopatslice)
                control.stop = true;
        };
        WatchingDisplay watching(*t, seen.displaycalls);
        watching.control = &control;
        watching.stopat = setup.stopatcall;
        testing::internal::CaptureStderr();
        seen.result = runtask(*t, watching, &control);
        seen.err = testing::internal::GetCapturedStderr();
        seen.executed = control.executed;
        seen.atbreakpoint = control.atbreakpoint;
        seen.end = recordof(*t);
        seen.memory.assign(t->memory, t->memory + MEMSIZE);
        seen.display = watching.text;
        seen.log = logtext();
        return seen;
    }

    // Runs `setup` both ways and expects the same run; returns the run.
    runseen expectsame(const runsetup &setup)
    {
        runseen a = run(setup, true);
        const runseen b = run(setup, false);
        EXPECT_EQ(a.result, b.result);
        EXPECT_EQ(a.executed, b.executed);
        EXPECT_EQ(a.atbreakpoint, b.atbreakpoint);
        EXPECT_EQ(a.end, b.end);
        EXPECT_TRUE(a.memory == b.memory) << "memory differs";
        EXPECT_EQ(a.displaycalls, b.displaycalls);
        EXPECT_EQ(a.slices, b.slices);
        EXPECT_EQ(a.display, b.display);
        EXPECT_TRUE(a.log == b.log) << "logs of " << a.log.size() << " and " << b.log.size()
                                    << " bytes differ";
        EXPECT_EQ(a.err, b.err);
        return a;
    }

    std::uint64_t usualcap = logcap;
};

MachineRecord startat(std::int32_t pc)
{
    MachineRecord r{};
    r.PC = pc;
    r.SP = 0x20FF;
    return r;
}

// 2560 passes of a loop that shows a character through the monitor entry,
// then a jump to the return entry: 17,925 instructions, so the run crosses
// the first slice's end and returns in the middle of the second.
const std::vector<std::uint8_t> SHOWLOOP = {
    0x31, 0xFF, 0x20, // 4000 LXI SP,20FF
    0x01, 0x00, 0x0A, // 4003 LXI B,0A00
    0x3E, 0x41,       // 4006 MVI A,41      loop
    0xCD, 0x78, 0x20, // 4008 CALL 2078
    0x0B,             // 400B DCX B
    0x78,             // 400C MOV A,B
    0xB1,             // 400D ORA C
    0xC2, 0x06, 0x40, // 400E JNZ 4006
    0xC3, 0x1C, 0x08, // 4011 JMP 081C
};
constexpr std::uint64_t SHOWLOOPLENGTH = 2 + 2560 * 7 + 1;

runsetup showloop(bool traced)
{
    runsetup s;
    s.memory.assign(MEMSIZE, 0);
    std::memcpy(s.memory.data() + 0x4000, SHOWLOOP.data(), SHOWLOOP.size());
    s.start = startat(0x4000);
    s.traced = traced;
    return s;
}

// Each way a run can end in the middle of a slice, traced and not.
TEST_F(RunPaths, EndsInTheMiddleOfASliceLeaveTheSameMachine)
{
    static_assert(SHOWLOOPLENGTH > runcontrol::SLICE && SHOWLOOPLENGTH < 2 * runcontrol::SLICE);
    for (const bool traced : {false, true}) {
        SCOPED_TRACE(traced ? "traced" : "untraced");
        {
            SCOPED_TRACE("the return entry, after many display calls");
            const runseen r = expectsame(showloop(traced));
            EXPECT_EQ(r.result, RUN_RETURNED);
            EXPECT_EQ(r.executed, SHOWLOOPLENGTH);
            EXPECT_EQ(r.displaycalls.size(), 2560u);
            EXPECT_EQ(r.slices.size(), 1u);
        }
        {
            SCOPED_TRACE("a breakpoint after the loop");
            runsetup s = showloop(traced);
            s.breakpoints.assign(MEMSIZE, 0);
            s.breakpoints[0x4011] = 1;
            const runseen r = expectsame(s);
            EXPECT_EQ(r.result, RUN_INTERRUPTED);
            EXPECT_TRUE(r.atbreakpoint);
            EXPECT_EQ(r.end.PC, 0x4011);
            EXPECT_EQ(r.executed, SHOWLOOPLENGTH - 1);
        }
        {
            SCOPED_TRACE("a stop request from the 1000th display call");
            runsetup s = showloop(traced);
            s.stopatcall = 1000;
            const runseen r = expectsame(s);
            EXPECT_EQ(r.result, RUN_INTERRUPTED);
            EXPECT_EQ(r.executed, runcontrol::SLICE) << "the run ends where the slice does";
        }
        {
            SCOPED_TRACE("the limit");
            runsetup s = showloop(traced);
            s.limit = runcontrol::SLICE + 1234;
            const runseen r = expectsame(s);
            EXPECT_EQ(r.result, RUN_INTERRUPTED);
            EXPECT_EQ(r.executed, s.limit);
        }
        {
            SCOPED_TRACE("a stop request from the host between slices");
            runsetup s = showloop(traced);
            s.stopatslice = 1;
            const runseen r = expectsame(s);
            EXPECT_EQ(r.result, RUN_INTERRUPTED);
            EXPECT_EQ(r.executed, runcontrol::SLICE);
        }
    }
}

// Random memory, registers and flags, run from a random PC: with the stop
// opcode made rare so runs go on, and calls to the display entries and
// jumps to the return entry planted; limits within a slice and across
// several; breakpoints, a small log cap and stop requests now and then.
TEST_F(RunPaths, RandomProgramsRunTheSameBothWays)
{
    std::mt19937 rng(8085);
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    const auto byte = [&] { return static_cast<std::uint8_t>(rng()); };
    int returned = 0, stopped = 0, interrupted = 0, atbreak = 0;
    std::uint64_t displaycalls = 0, unemulated = 0;
    for (int program = 0; program < 3000; ++program) {
        SCOPED_TRACE("program " + std::to_string(program));
        runsetup s;
        s.memory.resize(MEMSIZE);
        for (std::size_t at = 0; at < MEMSIZE; at += 4) {
            const auto word = static_cast<std::uint32_t>(rng());
            std::memcpy(s.memory.data() + at, &word, 4);
        }
        for (std::uint8_t &b : s.memory)
            if (b == STOPOPCODE && below(8) != 0)
                b = 0x00;
        const std::uint8_t plants[][3] = {{0xCD, CLEARENTRY & 0xFF, CLEARENTRY >> 8},
                                          {0xCD, CHARENTRY & 0xFF, CHARENTRY >> 8},
                                          {0xC3, RETURNENTRY & 0xFF, RETURNENTRY >> 8}};
        std::uint32_t planted = 0;
        for (std::uint32_t n = 1 + below(12); n > 0; --n) {
            planted = below(MEMSIZE - 3);
            std::memcpy(s.memory.data() + planted, plants[below(3)], 3);
        }
        // A quarter of the programs start on a planted call or jump.
        s.start = {static_cast<std::int32_t>(below(4) == 0 ? planted : below(MEMSIZE)),
                   static_cast<std::int32_t>(below(MEMSIZE)),
                   byte(),
                   byte(),
                   byte(),
                   byte(),
                   byte(),
                   byte(),
                   byte(),
                   byte(),
                   static_cast<std::uint8_t>(below(2)),
                   static_cast<std::uint8_t>(below(2)),
                   static_cast<std::uint8_t>(below(2)),
                   static_cast<std::uint8_t>(below(2)),
                   static_cast<std::uint8_t>(below(2)),
                   below(1000),
                   below(100000),
                   0,
                   0,
                   0};
        if (s.memory[static_cast<std::size_t>(s.start.PC)] == STOPOPCODE)
            s.memory[static_cast<std::size_t>(s.start.PC)] = 0x00;
        const std::uint32_t kind = below(100);
        s.limit = kind < 80   ? 1 + below(300)
                  : kind < 95 ? 300 + below(3000)
                              : runcontrol::SLICE * 2 + below(9000);
        s.traced = kind < 95 && below(2) == 0;
        if (below(4) == 0) {
            s.breakpoints.assign(MEMSIZE, 0);
            for (int n = 0; n < 64; ++n)
                s.breakpoints[below(MEMSIZE)] = 1;
        }
        if (s.traced && below(10) == 0)
            s.logcap = 2000 + below(20000);
        if (below(10) == 0)
            s.stopatcall = 1 + below(3);
        if (kind >= 95 && below(2) == 0)
            s.stopatslice = 1;

        const runseen r = expectsame(s);
        returned += r.result == RUN_RETURNED;
        stopped += r.result == RUN_STOPPED;
        interrupted += r.result == RUN_INTERRUPTED && !r.atbreakpoint;
        atbreak += r.atbreakpoint;
        displaycalls += r.displaycalls.size();
        unemulated += r.end.unemulated;
        if (HasFailure())
            return;
    }
    // The programs reach every way a run ends, the display entries and the
    // opcodes the loop leaves to the handler table.

    EXPECT_GT(returned, 30);
    EXPECT_GT(stopped, 30);
    EXPECT_GT(interrupted, 30);
    EXPECT_GT(atbreak, 30);
    EXPECT_GT(displaycalls, 100u);
    EXPECT_GT(unemulated, 1000u);
}

} // namespace
