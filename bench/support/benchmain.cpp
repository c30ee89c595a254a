// The main of every benchmark program and the clock they measure with (see benchmain.h).
#include "support/benchmain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <time.h>

int benchmain(int argc, char **argv, const BenchHooks &hooks)
{
    std::string dir = (std::filesystem::temp_directory_path() / "tavro-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in place, so from here dir holds the real
    // path.
    if (::mkdtemp(dir.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    ::setenv("TMPDIR", dir.c_str(), 1);
    // Stays 1 when setup returns false, which skips the benchmarks and the summary.
    int status = 1;
    if (!hooks.setup || hooks.setup(dir)) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (hooks.summary)
            hooks.summary();
        status = 0;
    }
    // Runs after a failed setup too, so the hook must cope with state only partly built.
    if (hooks.teardown)
        hooks.teardown();
    std::error_code ec;
    // With ec, a failed removal neither throws nor changes the status.
    std::filesystem::remove_all(dir, ec);
    return status;
}

double cputime()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Only the difference of two calls on the same thread means anything; time spent asleep is not
    // in it.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
