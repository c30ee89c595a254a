// Grading a class: 600 submissions of the bubble-sort example (one in ten
// wrong) against a case file of 10 cases of 24 bytes each, a few thousand
// instructions a case, as tavro-grade does it: the folder listed, every
// file read, each case on a fresh machine, in worker processes on all
// processors, and the table written. Reports submissions per second; the
// goal is the whole class in at most GOAL_SECONDS on this machine.
#include "grade/batch.h"
#include "grade/cases.h"
#include "grade/report.h"
#include "support/benchmain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int SUBMISSIONS = 600;
constexpr int CASES = 10;
constexpr int BYTES = 24;
constexpr double GOAL_SECONDS = 3.0;

std::string folder, casefile;

struct outcome {
    unsigned workers;
    double seconds;
    double instructions; // a case, on average
};
std::vector<outcome> outcomes;

std::string readall(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string hexbytes(const std::vector<int> &bytes)
{
    std::string s;
    for (int b : bytes) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X", b);
        s += (s.empty() ? "" : " ") + std::string(text);
    }
    return s;
}

bool setup(const std::string &dir)
{
    const std::string right = readall(TAVRO_EXAMPLES "/bubble-sort.hex");
    // JC KEEP turned into JNC KEEP at 400B sorts downwards: every case fails.
    std::string wrong = right;
    const std::size_t at = wrong.find("DA1740");
    if (right.empty() || at == std::string::npos) {
        std::fprintf(stderr, "bench_grade: no bubble-sort example in " TAVRO_EXAMPLES "\n");
        return false;
    }
    // The same records with the one byte and its record's checksum changed,
    // as a student's assembler would have written them.
    const std::size_t line = wrong.rfind(':', at);
    const std::size_t end = wrong.find('\n', at);
    std::string record = wrong.substr(line, end - line);
    record.replace(at - line, 2, "D2");
    unsigned sum = 0;
    for (std::size_t i = 1; i + 2 < record.size(); i += 2)
        sum += static_cast<unsigned>(std::stoul(record.substr(i, 2), nullptr, 16));
    char check[4];
    std::snprintf(check, sizeof check, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    record.replace(record.size() - 2, 2, check);
    wrong.replace(line, end - line, record);

    folder = dir + "/class";
    std::filesystem::create_directory(folder);
    for (int i = 0; i < SUBMISSIONS; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/student%03d.hex", i);
        std::ofstream(folder + name) << (i % 10 == 9 ? wrong : right);
    }
    std::mt19937 random(8085);
    std::string cases = "title = \"Bubble sort\"\nlimit = 100000\n";
    for (int c = 0; c < CASES; ++c) {
        std::vector<int> data(BYTES);
        for (int &b : data)
            b = static_cast<int>(random() & 0xFF);
        std::vector<int> sorted = data;
        std::sort(sorted.begin(), sorted.end());
        cases += "\n[[case]]\nname = \"case " + std::to_string(c + 1) + "\"\nmemory = { \"4100\" = \"" +
                 hexbytes({BYTES}) + " " + hexbytes(data) + "\" }\nexpect.memory = { \"4101\" = \"" +
                 hexbytes(sorted) + "\" }\nexpect.ends = \"stop\"\n";
    }
    casefile = dir + "/sort.toml";
    std::ofstream(casefile) << cases;
    return true;
}

void gradeclass(benchmark::State &state)
{
    const auto workers = static_cast<unsigned>(state.range(0));
    double seconds = 0;
    double instructions = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        CaseFile file;
        std::string error;
        if (!readcases(casefile, file, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::vector<std::string> empty;
        const std::vector<Submission> subs = listsubmissions({folder}, empty);
        const std::vector<SubmissionResult> results = gradeall(subs, file, workers);
        const std::string table = tabletext(file, results);
        benchmark::DoNotOptimize(table.data());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

        double passed = 0, total = 0;
        for (const SubmissionResult &r : results) {
            passed += r.score;
            for (const CaseResult &c : r.cases)
                total += static_cast<double>(c.instructions);
        }
        const int fullmarks = SUBMISSIONS / 10 * 9 * CASES; // every right one's cases
        if (results.size() != SUBMISSIONS || passed != fullmarks) {
            state.SkipWithError("the class was not graded as it should be");
            return;
        }
        instructions = total / (SUBMISSIONS * CASES);
    }
    state.counters["submissions/s"] =
        benchmark::Counter(SUBMISSIONS, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["instructions a case"] = instructions;
    outcomes.push_back({workers, seconds, instructions});
}

void summary()
{
    std::printf("\nSummary: %d submissions x %d cases graded, the folder read and the table written\n",
                SUBMISSIONS, CASES);
    for (const outcome &o : outcomes) {
        const bool all = o.workers == processorcount();
        std::printf("  %u worker%s: %.2f s, %.0f submissions/s, %.0f instructions a case", o.workers,
                    o.workers == 1 ? " " : "s", o.seconds, SUBMISSIONS / o.seconds, o.instructions);
        if (all)
            std::printf("   goal at most %.0f s on all processors %s", GOAL_SECONDS,
                        verdict(o.seconds <= GOAL_SECONDS));
        std::printf("\n");
    }
}

BENCHMARK(gradeclass)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(static_cast<std::int64_t>(processorcount()))
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return benchmain(argc, argv, {setup, summary, {}}); }
