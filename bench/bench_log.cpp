// The traced run at disk speed: the real tavro-cli runs a delay loop of
// about 790,000 instructions with the default tracing (a log of some 68 MB)
// and saves the image; in the same iterations a plain disk baseline writes
// the same number of bytes to a new file in 1 MiB blocks and saves a 64 KiB
// file durably, as the image is saved. Reported: the ratio baseline / run,
// once with no log left by an earlier run and once with one. Both sides
// are timed on the wall clock, the disk's time being the point; on a
// machine shared with other work the fastest of each side's passes is
// compared, the one least disturbed by the others.
#include "support/benchmain.h"
#include "support/benchprograms.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using wall = std::chrono::steady_clock;

double since(wall::time_point t0) { return std::chrono::duration<double>(wall::now() - t0).count(); }

// 3 × (LXI + 65,536 × 4 + DCR + JNZ) + MVI: 786,442 instructions.
const std::vector<std::uint8_t> DELAY = nesteddelay(3, 0);
const char *const RUN[] = {TAVRO_CLI, "ESC", "G", "CR", "CR", "4", "0", "0", "0", "CR", nullptr};
constexpr std::size_t BLOCK = 1 << 20;
constexpr std::size_t IMAGE = 0x10000;

std::string workdir;
std::map<std::string, double> ratios;

bool runcli()
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, TAVRO_CLI, &fa, nullptr, const_cast<char **>(RUN), environ);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    return rc == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the kit must do at the least: the log's bytes to a new file in
// 1 MiB blocks, then the image written, synced and renamed into place.
bool baseline(const std::string &path, std::size_t bytes, bool replace)
{
    static std::vector<char> block(BLOCK, 'x');
    if (replace)
        ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    for (std::size_t done = 0; done < bytes;) {
        const std::size_t n = std::min(BLOCK, bytes - done);
        if (::write(fd, block.data(), n) != static_cast<ssize_t>(n))
            return false;
        done += n;
    }
    ::close(fd);
    const std::string image = workdir + "/base.mem", tmp = image + ".new";
    const int img = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool ok = img >= 0 && ::write(img, block.data(), IMAGE) == static_cast<ssize_t>(IMAGE) &&
                    ::fsync(img) == 0 && ::close(img) == 0 && ::rename(tmp.c_str(), image.c_str()) == 0;
    return ok;
}

void traced(benchmark::State &state, bool earlierLog, const char *key)
{
    const std::string log = workdir + "/TavroLog.txt", base = workdir + "/base.txt";
    if (!runcli()) {
        state.SkipWithError("tavro-cli failed");
        return;
    }
    const std::size_t bytes = std::filesystem::file_size(log);
    if (earlierLog && !baseline(base, bytes, true)) {
        state.SkipWithError("the baseline could not write");
        return;
    }
    double runsec = 1e9, basesec = 1e9, runsum = 0, basesum = 0;
    bool runfirst = true;
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool run = runfirst == (pass == 0);
            if (!earlierLog)
                ::unlink((run ? log : base).c_str());
            const auto t0 = wall::now();
            const bool ok = run ? runcli() : baseline(base, bytes, earlierLog);
            const double sec = since(t0);
            if (!ok) {
                state.SkipWithError(run ? "tavro-cli failed" : "the baseline could not write");
                return;
            }
            (run ? runsec : basesec) = std::min(run ? runsec : basesec, sec);
            (run ? runsum : basesum) += sec;
            if (run)
                state.SetIterationTime(sec);
        }
        runfirst = !runfirst;
    }
    if (std::filesystem::file_size(log) != bytes)
        state.SkipWithError("the log changed size between runs");
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
    const double ratio = basesec / runsec;
    const double n = static_cast<double>(state.iterations());
    state.counters["run_fastest_ms"] = runsec * 1e3;
    state.counters["baseline_fastest_ms"] = basesec * 1e3;
    state.counters["baseline_mean_ms"] = basesum / n * 1e3;
    state.counters["ratio"] = ratio;
    state.counters["ratio_of_means"] = basesum / runsum;
    ratios[key] = ratio;
}

void BM_TracedRunNoEarlierLog(benchmark::State &state) { traced(state, false, "no earlier log"); }
void BM_TracedRunOverEarlierLog(benchmark::State &state) { traced(state, true, "over an earlier log"); }

BENCHMARK(BM_TracedRunNoEarlierLog)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracedRunOverEarlierLog)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

void summary()
{
    double load[3] = {};
    ::getloadavg(load, 3);
    std::printf(
        "\nSummary: traced tavro-cli run against the disk baseline (fastest wall times, ratio baseline / "
        "run; load average %.1f on %ld processors)\n",
        load[0], ::sysconf(_SC_NPROCESSORS_ONLN));
    for (const auto &[key, ratio] : ratios)
        std::printf("  %-20s ratio %.2f   goal >= 0.40 %s\n", key.c_str(), ratio, verdict(ratio >= 0.4));
}

// The image holds the delay loop before the first run.
bool setup(const std::string &dir)
{
    workdir = dir;
    std::vector<char> image(IMAGE, 0);
    std::memcpy(image.data() + PROGRAM_START, DELAY.data(), DELAY.size());
    std::ofstream(workdir + "/Tavro.mem", std::ios::binary).write(image.data(), IMAGE);
    ::chmod((workdir + "/Tavro.mem").c_str(), 0600);
    return true;
}

} // namespace

int main(int argc, char **argv) { return benchmain(argc, argv, {setup, summary, {}}); }
