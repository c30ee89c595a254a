// Emulated instructions per second, with tracing off and with the default
// tracing into a real log file, for a 16-bit delay loop and for a mixed
// program. Every benchmark also runs the same work through a plain reference
// in the same iterations (a tight switch interpreter of the same program, or
// fwrite of the same trace lines), and reports the ratio, which holds on a
// noisy machine where the absolute figures do not. Untraced, the simulator
// also runs with an empty breakpoint table, for what looking for
// breakpoints costs.
#include "core/cpu/exec.h"
#include "core/cpu/opcodes.h"
#include "core/cpu/task85.h"
#include "core/files/image.h"
#include "core/trace/trace.h"
#include "support/benchmain.h"
#include "support/benchprograms.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The reference: a plain switch interpreter of the opcodes these two
// programs use, with the same flag rules, no trace and no outside control.

struct plaincpu {
    std::uint16_t pc = PROGRAM_START, sp = PROGRAM_STACK;
    std::uint8_t a = 0, b = 0, c = 0, h = 0, l = 0;
    std::uint8_t s = 0, z = 0, ac = 0, p = 0, cy = 0;
    std::uint8_t *mem = nullptr;
};

inline void szp(plaincpu &r, std::uint8_t v)
{
    r.s = v >> 7;
    r.z = v == 0;
    r.p = !__builtin_parity(v);
}

inline void add(plaincpu &r, std::uint8_t v)
{
    const unsigned sum = r.a + v;
    r.ac = ((r.a & 15) + (v & 15)) > 15;
    r.cy = sum > 255;
    r.a = static_cast<std::uint8_t>(sum);
    szp(r, r.a);
}

inline std::uint16_t word(const plaincpu &r)
{
    return static_cast<std::uint16_t>(r.mem[static_cast<std::uint16_t>(r.pc + 1)] |
                                      r.mem[static_cast<std::uint16_t>(r.pc + 2)] << 8);
}

inline void push(plaincpu &r, std::uint8_t hi, std::uint8_t lo)
{
    r.mem[--r.sp] = hi;
    r.mem[--r.sp] = lo;
}

// Runs to the stop opcode; returns the instructions executed. Two layouts
// of the same interpreter: with the state in registers (a local copy, which
// the compiler keeps in registers throughout), and with the state in memory
// between instructions, as the machine record keeps it (a compiler barrier
// after every instruction makes each one load and store what it uses).
enum class statein { registers, memory };

template <statein where>
[[gnu::noinline]] std::uint64_t plainrun(plaincpu &state)
{
    plaincpu local = state;
    plaincpu &r = where == statein::registers ? local : state;
    std::uint64_t n = 0;
    std::uint8_t *m = r.mem;
    for (;;) {
        switch (m[r.pc]) {
        case 0x01:
            r.c = m[static_cast<std::uint16_t>(r.pc + 1)];
            r.b = m[static_cast<std::uint16_t>(r.pc + 2)];
            r.pc += 3;
            break;
        case 0x21:
            r.l = m[static_cast<std::uint16_t>(r.pc + 1)];
            r.h = m[static_cast<std::uint16_t>(r.pc + 2)];
            r.pc += 3;
            break;
        case 0x31:
            r.sp = word(r);
            r.pc += 3;
            break;
        case 0x0B:
            if (r.c-- == 0)
                --r.b;
            r.pc += 1;
            break;
        case 0x2C: {
            const std::uint8_t old = r.l++;
            szp(r, r.l);
            r.ac = (old & 15) == 15;
            r.pc += 1;
            break;
        }
        case 0x07:
            r.cy = r.a >> 7;
            r.a = static_cast<std::uint8_t>(r.a << 1 | r.cy);
            r.pc += 1;
            break;
        case 0x78:
            r.a = r.b;
            r.pc += 1;
            break;
        case 0x7E:
            r.a = m[r.h << 8 | r.l];
            r.pc += 1;
            break;
        case 0x77:
            m[r.h << 8 | r.l] = r.a;
            r.pc += 1;
            break;
        case 0x86:
            add(r, m[r.h << 8 | r.l]);
            r.pc += 1;
            break;
        case 0xC6:
            add(r, m[static_cast<std::uint16_t>(r.pc + 1)]);
            r.pc += 2;
            break;
        case 0xAE:
            r.a ^= m[r.h << 8 | r.l];
            szp(r, r.a);
            r.ac = r.cy = 0;
            r.pc += 1;
            break;
        case 0xB1:
            r.a |= r.c;
            szp(r, r.a);
            r.ac = r.cy = 0;
            r.pc += 1;
            break;
        case 0xC2:
            r.pc = r.z == 0 ? word(r) : static_cast<std::uint16_t>(r.pc + 3);
            break;
        case 0xCD: {
            const auto ret = static_cast<std::uint16_t>(r.pc + 3);
            push(r, static_cast<std::uint8_t>(ret >> 8), static_cast<std::uint8_t>(ret));
            r.pc = word(r);
            break;
        }
        case 0xC9:
            r.pc = static_cast<std::uint16_t>(m[r.sp] | m[static_cast<std::uint16_t>(r.sp + 1)] << 8);
            r.sp += 2;
            break;
        case 0xC5:
            push(r, r.b, r.c);
            r.pc += 1;
            break;
        case 0xE5:
            push(r, r.h, r.l);
            r.pc += 1;
            break;
        case 0xC1:
            r.c = m[r.sp++];
            r.b = m[r.sp++];
            r.pc += 1;
            break;
        case 0xE1:
            r.l = m[r.sp++];
            r.h = m[r.sp++];
            r.pc += 1;
            break;
        case 0xCF:
            state = r;
            return n;
        default:
            std::fprintf(stderr, "reference interpreter: opcode %02X not served\n", m[r.pc]);
            std::abort();
        }
        ++n;
        if constexpr (where == statein::memory)
            asm volatile("" ::: "memory");
    }
}

// ---------------------------------------------------------------------------
// The machine under test, in a temporary directory of its own.

task85 *machine = nullptr;
std::string workdir;

// Runs the program from 4000, with the breakpoints of `breaks` (none when
// null); returns the instructions executed.
std::uint64_t simrun(const benchprogram &p, const std::uint8_t *breaks = nullptr)
{
    loadprogram(p.bytes, machine->memory);
    runcontrol control;
    control.breakpoints = breaks;
    const std::uint64_t executed = runprogram(*machine, control);
    if (machine->stats.tstates != p.tstates || machine->stats.instructions != executed) {
        std::fprintf(stderr, "benchmark program counted %llu T-states, expected %llu\n",
                     static_cast<unsigned long long>(machine->stats.tstates),
                     static_cast<unsigned long long>(p.tstates));
        std::abort();
    }
    return executed;
}

// One benchmark's figures: the simulator's rate and, for each reference
// run in the same iterations, its rate.
struct figures {
    double rate = 0;
    std::vector<std::pair<std::string, double>> refs;
};
std::map<std::string, figures> results;

void report(benchmark::State &state, const std::string &key, const char *unit, double count, double simsec,
            const std::vector<std::pair<std::string, double>> &refsecs)
{
    figures f;
    f.rate = count / simsec;
    state.counters[std::string(unit) + "/s"] = f.rate;
    for (const auto &[name, sec] : refsecs) {
        f.refs.emplace_back(name, count / sec);
        state.counters["ratio to " + name] = sec / simsec;
    }
    results[key] = f;
}

inline constexpr const char *REGSWITCH = "switch (state in registers)";
inline constexpr const char *MEMSWITCH = "switch (state in memory)";

// Besides the simulator and the two references, the simulator with an
// empty breakpoint table, which takes the run loop that looks for
// breakpoints before every instruction: its figures go under the key with
// BREAKPOINTS added.
inline constexpr const char *BREAKPOINTS = ", breakpoints";

void untraced(benchmark::State &state, const benchprogram &program, const char *key)
{
    tracelevel = traceflag = 0;
    std::vector<std::uint8_t> regmem(MEMSIZE), memmem(MEMSIZE), nobreaks(MEMSIZE, 0);
    constexpr int RUNS = 4; // simulator, switch in registers, switch in memory, simulator with breakpoints
    double sec[RUNS] = {};
    double insns = 0;
    int first = 0;
    for (auto _ : state) {
        plaincpu inregs, inmem;
        inregs.mem = regmem.data();
        inmem.mem = memmem.data();
        loadprogram(program.bytes, inregs.mem);
        loadprogram(program.bytes, inmem.mem);
        std::uint64_t n[RUNS] = {};
        // They take turns at going first.
        for (int pass = 0; pass < RUNS; ++pass) {
            const int which = (first + pass) % RUNS;
            const double t0 = cputime();
            if (which == 0)
                n[0] = simrun(program);
            else if (which == 1)
                n[1] = plainrun<statein::registers>(inregs);
            else if (which == 2)
                n[2] = plainrun<statein::memory>(inmem);
            else
                n[3] = simrun(program, nobreaks.data());
            const double took = cputime() - t0;
            sec[which] += took;
            if (which == 0)
                state.SetIterationTime(took);
        }
        first = (first + 1) % RUNS;
        benchmark::DoNotOptimize(inregs);
        benchmark::DoNotOptimize(inmem);
        for (const plaincpu *ref : {&inregs, &inmem}) {
            if (n[0] != n[1] || n[0] != n[2] || n[0] != n[3] || machine->A != ref->a ||
                machine->B != ref->b || machine->C != ref->c || machine->Z != ref->z) {
                state.SkipWithError("the simulator and the reference disagree");
                return;
            }
        }
        insns += static_cast<double>(n[0]);
    }
    report(state, key, "insn", insns, sec[0], {{REGSWITCH, sec[1]}, {MEMSWITCH, sec[2]}});
    results[std::string(key) + BREAKPOINTS] = {insns / sec[3], {{REGSWITCH, insns / sec[1]}}};
    state.counters["breakpoint checks cost"] = sec[3] / sec[0] - 1;
    tracelevel = traceflag = 1;
}

std::string readall(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline constexpr const char *FWRITE = "plain fwrite";

// Writes the lines one fwrite each, as a logger of preformatted text would.
void plainwrite(const std::string &path, const std::string &text, const std::vector<std::size_t> &ends)
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
    std::size_t from = 0;
    for (std::size_t end : ends) {
        std::fwrite(text.data() + from, 1, end - from, f);
        from = end;
    }
    std::fclose(f);
}

void traced(benchmark::State &state, const benchprogram &program, const char *key)
{
    tracelevel = traceflag = 1;
    simrun(program);
    const std::string lines = readall(logpath);
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == '\n')
            ends.push_back(i + 1);
    const std::string refpath = workdir + "/plain.txt";
    double simsec = 0, refsec = 0, count = 0, bytes = 0;
    bool simfirst = true;
    for (auto _ : state) {
        double thissim = 0;
        for (int pass = 0; pass < 2; ++pass) {
            const bool sim = simfirst == (pass == 0);
            const double t0 = cputime();
            if (sim)
                simrun(program);
            else
                plainwrite(refpath, lines, ends);
            (sim ? thissim : refsec) += cputime() - t0;
        }
        simsec += thissim;
        simfirst = !simfirst;
        count += static_cast<double>(ends.size());
        bytes += static_cast<double>(lines.size());
        state.SetIterationTime(thissim);
    }
    if (std::filesystem::file_size(logpath) != lines.size())
        state.SkipWithError("the log changed size between runs");
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    report(state, key, "lines", count, simsec, {{FWRITE, refsec}});
}

void BM_DelayLoopTraceOff(benchmark::State &state) { untraced(state, DELAYLOOP, "delay, trace off"); }
void BM_DelayLoopTraced(benchmark::State &state) { traced(state, DELAYLOOP, "delay, traced"); }
void BM_MixedTraceOff(benchmark::State &state) { untraced(state, MIXED, "mixed, trace off"); }
void BM_MixedTraced(benchmark::State &state) { traced(state, MIXED, "mixed, traced"); }

BENCHMARK(BM_DelayLoopTraceOff)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelayLoopTraced)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedTraceOff)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedTraced)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

// Every comparison is printed; a goal is judged only against the reference
// it names (the others are there for information).
void summary()
{
    struct goal {
        const char *key, *against;
        double least; // 0: no goal
    };
    const goal goals[] = {
        {"delay, trace off", REGSWITCH, 0.8},
        {"delay, trace off", MEMSWITCH, 0},
        {"delay, trace off, breakpoints", REGSWITCH, 0},
        {"delay, traced", FWRITE, 0.6},
        {"mixed, trace off", REGSWITCH, 0.8},
        {"mixed, trace off", MEMSWITCH, 0},
        {"mixed, trace off, breakpoints", REGSWITCH, 0},
        {"mixed, traced", FWRITE, 0},
    };
    std::printf("\nSummary: instructions (trace off) or trace lines (traced) per second of processor "
                "time, and the ratio to a reference run in the same iterations\n");
    for (const auto &g : goals) {
        const auto it = results.find(g.key);
        if (it == results.end())
            continue;
        for (const auto &[name, refrate] : it->second.refs) {
            if (name != g.against)
                continue;
            const double ratio = it->second.rate / refrate;
            std::printf("  %-29s %7.1f M/s   %-27s %7.1f M/s   ratio %.2f", g.key, it->second.rate / 1e6,
                        name.c_str(), refrate / 1e6, ratio);
            if (g.least > 0)
                std::printf("   goal >= %.2f %s", g.least, verdict(ratio >= g.least));
            std::printf("\n");
        }
    }
    for (const char *key : {"delay, trace off", "mixed, trace off"}) {
        const auto off = results.find(key);
        const auto on = results.find(std::string(key) + BREAKPOINTS);
        if (off != results.end() && on != results.end())
            std::printf("  %-29s breakpoint checks (an empty table against none) cost %+.1f %%\n", key,
                        (off->second.rate / on->second.rate - 1) * 100);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const auto setup = [](const std::string &dir) {
        workdir = dir;
        machine = inittask();
        loadhandlers(*machine);
        return true;
    };
    return benchmain(argc, argv, {setup, summary, [] { freetask(machine); }});
}
