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
#include "support/benchprograms.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

task85 *machine = nullptr;
std::unique_ptr<runhistory> ring; // the history under test

// Runs `program` from 4000, recorded in `history` or not, after loading it
// when `load`, else as GO would run it again; returns the instructions
// executed.
std::uint64_t go(const benchprogram &program, runhistory *history, bool load = true)
{
    if (load)
        loadprogram(program.bytes, machine->memory);
    runcontrol control;
    control.history = history;
    return runprogram(*machine, control);
}

struct figures {
    double off = 0, on = 0; // instructions per second
};
std::map<std::string, figures> results;
double backmillion = 0, backone = 0; // seconds
std::size_t millionbytes = 0;        // the history's memory for a million instructions

void recording(benchmark::State &state, const benchprogram &program, const char *key)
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
            const double t0 = cputime();
            n[on ? 1 : 0] = go(program, on ? ring.get() : nullptr);
            const double took = cputime() - t0;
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

void BM_DelayLoopRecorded(benchmark::State &state) { recording(state, DELAYLOOP, "delay, trace off"); }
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
        double t0 = cputime();
        ring->undo(*machine, 1);
        sec[0] += cputime() - t0;
        t0 = cputime();
        const std::size_t undone = ring->undo(*machine, ring->capacity());
        const double took = cputime() - t0;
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
