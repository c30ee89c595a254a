// Opening the trace log viewer: the last 10,000 lines of a full log of
// 128 MiB of trace lines, read from its end (core/trace/logtail.h). The
// goal is well under a second; reported is the slowest read, with the bytes
// it read of the file.
#include "core/trace/logtail.h"
#include "support/benchmain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr std::uint64_t LOG_SIZE = std::uint64_t{128} << 20;
// The goal: opening takes well under a second; a quarter of one is left
// for the reading, on a machine shared with other work.
constexpr double GOAL_S = 0.25;

std::string logFile;
double slowest = 0;
std::uint64_t readBytes = 0;

// A trace line as long as the kit's.
const std::string LINE =
    "4005 3E 41     MVI  A,41    A=41 B=00 C=00 D=00 E=00 H=40 L=00 SP=20FF S Z AC P CY\n";

bool writeLog(const std::string &dir)
{
    logFile = dir + "/TavroLog.txt";
    std::FILE *f = std::fopen(logFile.c_str(), "wb");
    if (f == nullptr)
        return false;
    std::string block;
    while (block.size() < (1u << 20))
        block += LINE;
    std::uint64_t written = 0;
    while (written < LOG_SIZE)
        written += std::fwrite(block.data(), 1, block.size(), f);
    return std::fclose(f) == 0;
}

void tail(benchmark::State &state)
{
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        LogTail out;
        std::string error;
        if (!readlogtail(logFile, out, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        slowest = std::max(slowest, s);
        readBytes = out.bytesRead;
        benchmark::DoNotOptimize(out.text.data());
    }
}

BENCHMARK(tail)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void summary()
{
    std::printf("\nSummary: the trace log viewer's last %zu lines of a %llu MiB log\n", LOGTAIL_LINES,
                static_cast<unsigned long long>(LOG_SIZE >> 20));
    std::printf("  slowest read %.4f s, %llu bytes read   goal under %.2f s %s\n", slowest,
                static_cast<unsigned long long>(readBytes), GOAL_S, verdict(slowest < GOAL_S));
}

} // namespace

int main(int argc, char **argv) { return benchmain(argc, argv, {writeLog, summary, {}}); }
