// Benchmark support: the main of every benchmark program (a fresh temporary
// directory as TMPDIR, the benchmarks named on the command line, the
// summary), the clock they measure with and how a summary judges a goal.
// For the programs in bench/ only.
#pragma once

#include <functional>
#include <string>

// What a benchmark program does around its benchmarks; any may be empty.
struct BenchHooks {
    // Before the benchmarks, with the directory; false ends the program.
    std::function<bool(const std::string &dir)> setup;
    // After them: the summary of the figures against the goals.
    std::function<void()> summary;
    // Last, before the directory goes.
    std::function<void()> teardown;
};

// Makes a new directory tavro-bench-XXXXXX in the system's temporary
// directory and points TMPDIR at it, so that no benchmark touches the
// user's image or log; runs the hooks and the benchmarks the command line
// selects; removes the directory. Returns main's exit status.
int benchmain(int argc, char **argv, const BenchHooks &hooks);

// This thread's processor time in seconds. The machine is shared: a slice
// lost to another process counts for neither of two runs compared.
double cputime();

// The end of a summary line that judges a goal.
inline const char *verdict(bool met) { return met ? "met" : "NOT MET"; }
