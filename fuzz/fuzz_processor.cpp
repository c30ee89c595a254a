// The processor alone: any memory and registers, a run bounded by an
// instruction budget, and every line the run writes to the log well formed.
// The same input runs again through the machine's handler table instead of
// the run loop's inlined handlers, and must leave the same machine, memory
// and log.
#include "fuzzkit.h"

#include "core/cpu/exec.h"
#include "core/files/image.h"
#include "diag/diag.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Instructions an input may run, on each path: every one writes a trace
// line that is checked, so this sets how many inputs a second are tried.
constexpr std::uint64_t BUDGET = 256;

class NoDisplay : public DisplayServices {
public:
    void clearDisplay() override {}
    void appendChar(int) override {}
};

bool ishex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// "PC:0000 SP:0000  A:00 B:00 C:00 D:00 E:00 H:00 L:00 M:00  CF:0 ZF:0 PF:0  op:00 " and the
// mnemonic of that opcode.
constexpr char TEMPLATE[] =
    "PC:#### SP:####  A:## B:## C:## D:## E:## H:## L:## M:##  CF:# ZF:# PF:#  op:## ";
constexpr std::size_t FIXED = sizeof TEMPLATE - 1;

int hexvalue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// A line named in a failure message: its length and its first character,
// for "%.*s".
#define LINE(line) static_cast<int>((line).size()), (line).data()

// The checks are left out of the coverage the fuzzer steers by: the paths
// through them say nothing about the processor's.
#define CHECKER __attribute__((no_sanitize("coverage")))

CHECKER void checktrace(const task85 &t, std::string_view line)
{
    FUZZ_CHECK(line.size() > FIXED, "short line \"%.*s\"", LINE(line));
    for (std::size_t i = 0; i < FIXED; ++i) {
        const char want = TEMPLATE[i];
        const bool ok = want == '#' ? ishex(line[i]) : line[i] == want;
        FUZZ_CHECK(ok, "column %zu of \"%.*s\"", i, LINE(line));
    }
    for (std::size_t at : {61u, 66u, 71u})
        FUZZ_CHECK(line[at] == '0' || line[at] == '1', "flag column %zu of \"%.*s\"", at, LINE(line));
    const int op = hexvalue(line[77]) << 4 | hexvalue(line[78]);
    FUZZ_CHECK(line.substr(FIXED) == t.opnames[op], "mnemonic of %02X in \"%.*s\"", op, LINE(line));
}

CHECKER void checkwarning(std::string_view line)
{
    if (line == "SIM not emulated")
        return;
    const std::string text(line);
    unsigned op = 0, at = 0;
    char name[32] = {};
    int end = 0;
    const int got =
        std::sscanf(text.c_str(), "WARNING:0x%2X(%31[^)]) at %4X not yet emulated!%n", &op, name, &at, &end);
    FUZZ_CHECK(got == 3 && static_cast<std::size_t>(end) == line.size(), "message line \"%s\"", text.c_str());
}

// The log, into `log`; reused from input to input, so its room is made once.
void readlog(std::string &log)
{
    log.clear();
    if (std::FILE *f = std::fopen(logpath.c_str(), "rb")) {
        constexpr std::size_t BLOCK = 1 << 16;
        std::size_t n;
        do {
            const std::size_t at = log.size();
            log.resize(at + BLOCK);
            n = std::fread(log.data() + at, 1, BLOCK, f);
            log.resize(at + n);
        } while (n > 0);
        std::fclose(f);
    }
}

// doUNEMULATED under another address: bound to an opcode the kit does not
// emulate, it makes runtask go through the machine's handler table, and
// every instruction does what it did.
void unemulatedaside(task85 &t) { doUNEMULATED(t); }
constexpr std::uint8_t ASIDEOP = 0x08;

// What a run leaves: the result, the count, the machine record without its
// tables, the memory and the log. The memory and the log are kept from
// input to input, so no input allocates them anew.
struct runleft {
    int result;
    std::uint64_t executed;
    std::uint8_t regs[13];
    std::int32_t pc, sp;
    activity stats;
    std::vector<std::uint8_t> memory;
    std::string log;
};

runleft inlinedleft, tableleft;

void runinput(task85 &t, const std::uint8_t *data, std::size_t size, const activity &stats, bool inlined,
              runleft &left)
{
    t.ophandlers[ASIDEOP] = inlined ? opcodes[ASIDEOP].handler : unemulatedaside;
    fuzzkit::loadmachine(t, data, size);
    t.stats = stats;
    NoDisplay display;
    runcontrol control;
    control.limit = BUDGET;
    left.result = runtask(t, display, &control);
    left.executed = control.executed;
    const std::uint8_t regs[] = {t.A, t.B, t.C, t.D, t.E, t.H, t.L, t.M, t.P, t.CY, t.S, t.Z, t.AC};
    std::memcpy(left.regs, regs, sizeof regs);
    left.pc = t.PC;
    left.sp = t.SP;
    left.stats = t.stats;
    left.memory.assign(t.memory, t.memory + MEMSIZE);
    readlog(left.log);
}

// Every line of the log well formed, one trace line per instruction run.
CHECKER void checklog(const task85 &t, const std::string &log, int result, std::uint64_t executed)
{
    FUZZ_CHECK(log.empty() || log.back() == '\n', "log ends inside a line");
    std::uint64_t traces = 0;
    for (std::size_t from = 0; from < log.size();) {
        const std::size_t end = log.find('\n', from);
        const std::string_view line = std::string_view(log).substr(from, end - from);
        if (line.substr(0, 3) == "PC:") {
            checktrace(t, line);
            ++traces;
        } else {
            checkwarning(line);
        }
        from = end + 1;
    }
    // One line per executed instruction, one more at the return entry or
    // after the stop opcode.
    const std::uint64_t extra = result == RUN_INTERRUPTED ? 0 : 1;
    FUZZ_CHECK(traces == executed + extra, "%llu trace lines for %llu instructions",
               static_cast<unsigned long long>(traces), static_cast<unsigned long long>(executed));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    task85 &t = fuzzkit::machine();
    const activity before = t.stats;
    runinput(t, data, size, before, false, tableleft);
    runinput(t, data, size, before, true, inlinedleft);
    const runleft &aside = tableleft;
    const runleft &left = inlinedleft;
    const int result = left.result;
    const std::uint64_t executed = left.executed;
    fuzzkit::checkmachine(t);
    FUZZ_CHECK(std::memcmp(left.regs, aside.regs, sizeof left.regs) == 0 && left.pc == aside.pc &&
                   left.sp == aside.sp,
               "registers differ between the inlined handlers and the handler table");
    FUZZ_CHECK(left.result == aside.result && left.executed == aside.executed,
               "result %d/%d, executed %llu/%llu", left.result, aside.result,
               static_cast<unsigned long long>(left.executed),
               static_cast<unsigned long long>(aside.executed));
    const activity &a = left.stats, &b = aside.stats;
    FUZZ_CHECK(a.instructions == b.instructions && a.tstates == b.tstates && a.unemulated == b.unemulated &&
                   a.firstUnemulatedAt == b.firstUnemulatedAt && a.firstUnemulatedOp == b.firstUnemulatedOp,
               "statistics differ");
    FUZZ_CHECK(left.memory == aside.memory, "memory differs");
    FUZZ_CHECK(left.log == aside.log, "logs of %zu and %zu bytes differ", left.log.size(), aside.log.size());
    FUZZ_CHECK(result == RUN_RETURNED || result == RUN_STOPPED || result == RUN_INTERRUPTED, "result %d",
               result);
    FUZZ_CHECK(executed <= BUDGET, "executed %llu", static_cast<unsigned long long>(executed));

    checklog(t, left.log, result, executed);
    return 0;
}
