// Kit speed: a paced run of a program of known T-states must take as long on
// the wall clock as on a real kit at the clock frequency, within 10 %. The
// program is a delay loop sized to one second of the kit's time, run at the
// slowest, the kit's own and the fastest clock, with tracing off and with the
// default tracing into a real log file (whose opening and closing the time
// includes: tens of milliseconds on a busy disk).
#include "core/cpu/exec.h"
#include "core/cpu/opcodes.h"
#include "core/cpu/task85.h"
#include "core/cpu/timing.h"
#include "core/trace/trace.h"
#include "support/benchmain.h"
#include "support/benchprograms.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double KIT_SECONDS = 1.0;
constexpr double TOLERANCE = 0.10;

task85 *machine = nullptr;

// Puts a delay loop of a second of the kit's time at `khz` into memory and
// returns its T-states. The loop, nesteddelay(k, n), k passes of a 16-bit
// loop of n:
//   4000 MVI D,k          7
//   4002 LXI B,n          10 a pass
//   4005 DCX B            24 each of n turns (6 + 4 + 4 + 10),
//   4006 MOV A,B          less 3 for the JNZ that falls through
//   4007 ORA C
//   4008 JNZ 4005
//   400B DCR D            4 a pass
//   400C JNZ 4002         10 a pass, less 3 for the last
//   400F RST 1
// takes 7 + k × (10 + 24n - 3 + 4 + 10) - 3 = k × (24n + 21) + 4 T-states.
std::uint64_t loadloop(std::uint32_t khz)
{
    constexpr std::uint32_t k = 16;
    const double wanted = KIT_SECONDS * khz * 1000.0;
    const auto n = static_cast<std::uint32_t>(std::lround((wanted / k - 21) / 24));
    if (n == 0 || n > 0xFFFF) {
        std::fprintf(stderr, "no delay loop for %u kHz\n", khz);
        std::abort();
    }
    loadprogram(nesteddelay(static_cast<std::uint8_t>(k), static_cast<std::uint16_t>(n)), machine->memory);
    return std::uint64_t{k} * (24ull * n + 21) + 4;
}

struct outcome {
    std::string name;
    double ratio; // wall-clock time over the kit's time, the worst run
};
std::vector<outcome> outcomes;

void paced(benchmark::State &state)
{
    const auto khz = static_cast<std::uint32_t>(state.range(0));
    tracelevel = traceflag = static_cast<int>(state.range(1));
    double worst = 1;
    for (auto _ : state) {
        const std::uint64_t tstates = loadloop(khz);
        machine->PC = PROGRAM_START;
        machine->stats = {};
        runcontrol control;
        control.pacekhz = khz;
        nodisplay ds;
        const auto t0 = std::chrono::steady_clock::now();
        const int result = runtask(*machine, ds, &control);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (result != RUN_STOPPED || machine->stats.tstates != tstates) {
            state.SkipWithError("the paced program did not run as counted");
            break;
        }
        const double kit = static_cast<double>(tstates) / (khz * 1000.0);
        state.SetIterationTime(wall);
        const double ratio = wall / kit;
        if (std::fabs(ratio - 1) > std::fabs(worst - 1))
            worst = ratio;
    }
    state.counters["wall/kit (worst)"] = worst;
    outcomes.push_back({mhztext(khz) + " MHz, " + (state.range(1) ? "traced" : "trace off"), worst});
    tracelevel = traceflag = 1;
}

BENCHMARK(paced)
    ->ArgNames({"kHz", "traced"})
    ->Args({CLOCK_KHZ_MIN, 0})
    ->Args({CLOCK_KHZ_DEFAULT, 0})
    ->Args({CLOCK_KHZ_MAX, 0})
    ->Args({CLOCK_KHZ_DEFAULT, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void summary()
{
    std::printf("\nSummary: wall-clock time of a paced run over the real kit's time for the same T-states "
                "(the worst of its runs)\n");
    for (const outcome &o : outcomes)
        std::printf("  %-24s ratio %.3f   goal within %.0f %% of the kit %s\n", o.name.c_str(), o.ratio,
                    TOLERANCE * 100, verdict(std::fabs(o.ratio - 1) <= TOLERANCE));
}

} // namespace

int main(int argc, char **argv)
{
    const auto setup = [](const std::string &) {
        machine = inittask();
        loadhandlers(*machine);
        return true;
    };
    return benchmain(argc, argv, {setup, summary, [] { freetask(machine); }});
}
