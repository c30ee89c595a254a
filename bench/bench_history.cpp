// The run history's cost: a GO run recorded in a history of a million
// instructions against the same run without it, untraced, for the 16-bit
// delay loop and a program that calls, pushes and stores (the same programs
// as bench_isa), taking turns in the same iterations; stepping a million
// instructions back, and one; and the history's memory.
#include "core/cpu/exec.h"
#include "core/cpu/history.h"
#include "core/cpu/opcodes.h"
#include "core/cpu/task85.h"
#include "core/trace/trace.h"
#include "support/benchmain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

namespace {

// This thread's processor time: a slice lost to another process counts for
// neither side.
double cpunow()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// 16-bit delay loop: 1 + 4 × 65,535 instructions.
const std::vector<std::uint8_t> DELAY = {
    0x01, 0xFF, 0xFF, // 4000 LXI B,FFFF
    0x0B,             // 4003 DCX B
    0x78,             // 4004 MOV A,B
    0xB1,             // 4005 ORA C
    0xC2, 0x03, 0x40, // 4006 JNZ 4003
    0xCF,             // 4009 RST 1
};

// ALU, stores through M, CALL/RET and PUSH/POP: 3 + 17 × 16,384 instructions.
const std::vector<std::uint8_t> MIXED = {
    0x31, 0xFF, 0x20, // 4000 LXI SP,20FF
    0x21, 0x00, 0x30, // 4003 LXI H,3000
    0x01, 0x00, 0x40, // 4006 LXI B,4000
    0x7E,             // 4009 MOV A,M        loop
    0xC6, 0x07,       // 400A ADI 07
    0x77,             // 400C MOV M,A
    0xCD, 0x20, 0x40, // 400D CALL 4020
    0x2C,             // 4010 INR L
    0x0B,             // 4011 DCX B
    0x78,             // 4012 MOV A,B
    0xB1,             // 4013 ORA C
    0xC2, 0x09, 0x40, // 4014 JNZ 4009
    0xCF,             // 4017 RST 1
    0,    0,    0,    0, 0, 0, 0, 0,
    0xC5, // 4020 PUSH B
    0xE5, // 4021 PUSH H
    0xAE, // 4022 XRA M
    0x07, // 4023 RLC
    0x86, // 4024 ADD M
    0xE1, // 4025 POP H
    0xC1, // 4026 POP B
    0xC9, // 4027 RET
};

struct nodisplay : DisplayServices {
    void clearDisplay() override {}
    void appendChar(int) override {}
};

task85 *machine = nullptr;
std::unique_ptr<runhistory> ring; // the history under test

// Runs `program` from 4000, recorded in `history` or not, after loading it
// when `load`, else as GO would run it again; returns the instructions
// executed.
std::uint64_t go(const std::vector<std::uint8_t> &program, runhistory *history, bool load = true)
{
    if (load) {
        std::memset(machine->memory, 0, MEMSIZE);
        std::memcpy(machine->memory + 0x4000, program.data(), program.size());
    }
    machine->PC = 0x4000;
    machine->SP = 0x20FF;
    machine->stats = {};
    runcontrol control;
    control.history = history;
    nodisplay ds;
    if (runtask(*machine, ds, &control) != RUN_STOPPED) {
        std::fprintf(stderr, "benchmark program did not stop\n");
        std::abort();
    }
    return control.executed;
}

struct figures {
    double off = 0, on = 0; // instructions per second
};
std::map<std::string, figures> results;
double backmillion = 0, backone = 0; // seconds
std::size_t millionbytes = 0;        // the history's memory for a million instructions

void recording(benchmark::State &state, const std::vector<std::uint8_t> &program, const char *key)
{
    tracelevel = traceflag = 0;
    double sec[2] = {};
    double insns = 0;
    bool offfirst = true;
    for (auto _ : state) {
        std::uint64_t n[2] = {};
        for (int pass = 0; pass < 2; ++pass) {
            const bool on = offfirst == (pass == 1);
            if (on)
                ring->clear();
            const double t0 = cpunow();
            n[on ? 1 : 0] = go(program, on ? ring.get() : nullptr);
            const double took = cpunow() - t0;
            sec[on ? 1 : 0] += took;
            if (on)
                state.SetIterationTime(took);
        }
        offfirst = !offfirst;
        if (n[0] != n[1] || ring->size() != n[1]) {
            state.SkipWithError("the recorded run differs");
            return;
        }
        insns += static_cast<double>(n[0]);
    }
    results[key] = {insns / sec[0], insns / sec[1]};
    state.counters["insn/s"] = insns / sec[1];
    state.counters["ratio to no history"] = sec[0] / sec[1];
    tracelevel = traceflag = 1;
}

void BM_DelayLoopRecorded(benchmark::State &state) { recording(state, DELAY, "delay, trace off"); }
void BM_MixedRecorded(benchmark::State &state) { recording(state, MIXED, "mixed, trace off"); }

// A history of a million instructions of the mixed program (four runs
// after one another, as GO would start them), stepped back all at once, and
// by one instruction.
void BM_StepBack(benchmark::State &state)
{
    tracelevel = traceflag = 0;
    double sec[2] = {};
    double n = 0;
    for (auto _ : state) {
        ring->clear();
        for (int run = 0; run < 4; ++run) // 4 × 278,531 instructions pass the million
            go(MIXED, ring.get(), run == 0);
        if (ring->size() != ring->capacity()) {
            state.SkipWithError("the history is not full");
            return;
        }
        millionbytes = ring->bytes();
        double t0 = cpunow();
        ring->undo(*machine, 1);
        sec[0] += cpunow() - t0;
        t0 = cpunow();
        const std::size_t undone = ring->undo(*machine, ring->capacity());
        const double took = cpunow() - t0;
        sec[1] += took;
        state.SetIterationTime(took);
        if (undone != ring->capacity() - 1 || !ring->empty()) {
            state.SkipWithError("stepped back to the wrong place");
            return;
        }
        n += 1;
    }
    backone = sec[0] / n;
    backmillion = sec[1] / n;
    tracelevel = traceflag = 1;
}

BENCHMARK(BM_DelayLoopRecorded)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedRecorded)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepBack)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

constexpr double SPEED_GOAL = 0.85;        // of the run without history
constexpr double MEMORY_GOAL = 32;         // MiB for a million instructions
constexpr double BACK_GOAL_SECONDS = 0.25; // for a million instructions: well under a second

void summary()
{
    std::printf("\nSummary: a GO run recorded in a history of %zu instructions against the same run without, "
                "untraced, instructions per second of processor time\n",
                runhistory::DEFAULT_CAPACITY);
    for (const auto &[key, f] : results) {
        const double ratio = f.on / f.off;
        std::printf("  %-18s %7.1f M/s recorded   %7.1f M/s without   ratio %.2f   goal >= %.2f %s\n",
                    key.c_str(), f.on / 1e6, f.off / 1e6, ratio, SPEED_GOAL, verdict(ratio >= SPEED_GOAL));
    }
    const double mib = static_cast<double>(millionbytes) / (1 << 20);
    const double most = static_cast<double>(runhistory::MOST_CHECKPOINTS * MEMSIZE) / (1 << 20);
    std::printf(
        "  a history of a million instructions: %.1f MiB (at most %.0f MiB, however many runs)   goal < %.0f "
        "MiB %s\n",
        mib, most, MEMORY_GOAL, verdict(mib < MEMORY_GOAL && most < MEMORY_GOAL));
    if (backmillion > 0) {
        std::printf("  stepping back a million instructions: %.4f s   goal < %.2f s %s\n", backmillion,
                    BACK_GOAL_SECONDS, verdict(backmillion < BACK_GOAL_SECONDS));
        std::printf("  stepping back one instruction: %.3f ms\n", backone * 1e3);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const auto setup = [](const std::string &) {
        machine = inittask();
        loadhandlers(*machine);
        ring = std::make_unique<runhistory>();
        return true;
    };
    return benchmain(argc, argv, {setup, summary, [] {
                                      ring.reset();
                                      freetask(machine);
                                  }});
}
