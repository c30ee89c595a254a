// The assembler on a source of 10,000 lines: instructions of every operand
// kind, labels referred to before and after their lines, EQU and SET names,
// expressions, strings and comments. Goal: it assembles in well under a
// tenth of a second, so assembling in the window or on the page feels
// instant; the listing is measured with it, as the window shows both.
#include "asm/asm.h"
#include "support/benchmain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int LINES = 10'000;
constexpr double GOAL_SECONDS = 0.1;

// One block of 25 lines (about 45 bytes), numbered so its labels are its own.
std::string block(int n)
{
    const std::string i = std::to_string(n), next = std::to_string(n + 1);
    return "; block " + i +
           ": a loop over a table\n"
           "COUNT" +
           i + " EQU  16 + " + i +
           " MOD 7\n"
           "STEP   SET  " +
           i +
           " AND 3\n"
           "B" +
           i + ":    LXI  H,TABLE" + i +
           "     ; forward: the table below\n"
           "        MVI  C,COUNT" +
           i +
           "\n"
           "        MVI  B,LOW (COUNT" +
           i +
           " * 2 + STEP)\n"
           "L" +
           i +
           ":    MOV  A,M\n"
           "        ADI  'A'-'0'-7\n"
           "        ANI  NOT 80H AND 0FFH\n"
           "        MOV  M,A\n"
           "        INX  H\n"
           "        DCR  C\n"
           "        JNZ  L" +
           i +
           "\n"
           "        LXI  D,HIGH B" +
           i +
           " SHL 8 OR 12H\n"
           "        CPI  0A0H\n"
           "        JC   B" +
           next +
           "      ; forward: the next block\n"
           "        PUSH PSW\n"
           "        CALL SUB" +
           i +
           "\n"
           "        POP  PSW\n"
           "        JMP  B" +
           next +
           "\n"
           "SUB" +
           i +
           ":  XRA  A\n"
           "        RET\n"
           "TABLE" +
           i +
           ": DB   'IT''S',0DH,0,1,2,3\n"
           "        DW   B" +
           i +
           ", $+2\n"
           "\n";
}

std::string source()
{
    std::string s = "        ORG  0800H\n";
    int n = 0;
    int lines = 1;
    while (lines + 25 + 2 <= LINES) {
        s += block(n++);
        lines += 25;
    }
    // The jump of the last block goes here.
    s += "B" + std::to_string(n) + ":    RST  1\n";
    ++lines;
    while (lines < LINES - 1) {
        s += "; filler\n";
        ++lines;
    }
    s += "        END  0800H\n";
    return s;
}

const std::string SOURCE = source();
double fastest[2] = {1e9, 1e9};

void assemble10k(benchmark::State &state)
{
    const bool listing = state.range(0) != 0;
    for (auto _ : state) {
        const double t0 = cputime();
        const AsmResult r = assemble(SOURCE);
        std::size_t size = r.image.count;
        if (listing)
            size += asmlisting(r, SOURCE).size();
        const double seconds = cputime() - t0;
        benchmark::DoNotOptimize(size);
        if (!r.ok() || r.lines.size() != LINES) {
            state.SkipWithError(("the source did not assemble: " + asmsummary("bench.asm", r)).c_str());
            break;
        }
        state.SetIterationTime(seconds);
        fastest[listing] = std::min(fastest[listing], seconds);
    }
    state.counters["lines/s"] = benchmark::Counter(LINES, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(assemble10k)->ArgName("listing")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void summary()
{
    std::printf("\nSummary: a source of %d lines (%zu bytes), processor time of the fastest run\n", LINES,
                SOURCE.size());
    std::printf("  assembled               %7.2f ms   goal under %.0f ms %s\n", fastest[0] * 1000,
                GOAL_SECONDS * 1000, verdict(fastest[0] < GOAL_SECONDS));
    std::printf("  assembled, with listing %7.2f ms   goal under %.0f ms %s\n", fastest[1] * 1000,
                GOAL_SECONDS * 1000, verdict(fastest[1] < GOAL_SECONDS));
}

} // namespace

int main(int argc, char **argv) { return benchmain(argc, argv, {nullptr, summary, nullptr}); }
