#include "core/trace.h"

#include "core/logfile.h"
#include "core/task85.h"
#include "diag/diag.h"

#include <cstddef>
#include <cstring>

int tracelevel = 1;
int traceflag = 1;

// Trace lines. A fixed template is patched from a table of hex pairs, so a
// line costs a few stores straight into the log's block, and nothing is
// allocated.

namespace {

struct hexpairs {
    char pair[256][2];
    constexpr hexpairs()
        : pair{}
    {
        constexpr char digits[] = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i) {
            pair[i][0] = digits[i >> 4];
            pair[i][1] = digits[i & 15];
        }
    }
};
constexpr hexpairs HEX;

constexpr char TEMPLATE[] = "PC:0000 SP:0000  A:00 B:00 C:00 D:00 E:00 H:00 L:00 M:00"
                            "  CF:0 ZF:0 PF:0  op:00 ";
constexpr std::size_t FIXEDLEN = sizeof TEMPLATE - 1;

inline void put2(char *at, std::uint8_t v) { std::memcpy(at, HEX.pair[v], 2); }
inline void put4(char *at, std::int32_t v)
{
    put2(at, static_cast<std::uint8_t>(v >> 8));
    put2(at + 2, static_cast<std::uint8_t>(v));
}
inline void put1(char *at, std::uint8_t v) { *at = HEX.pair[v & 15][1]; }

// The longest line: the fixed part, a name cut at NAMEMAX, the newline.
constexpr std::size_t NAMEMAX = 63;
constexpr std::size_t LINEMAX = FIXEDLEN + NAMEMAX + 1;

// While a log is open, the names of the opcodes met so far, each ready to
// go into a line with one 16-byte copy instead of a walk along the string.
// Emptied whenever a log opens or closes, so a name changed between runs is
// read afresh; not used while no log is open.
struct cachedname {
    char text[16];
    std::uint8_t len;
    bool known;
};
constexpr std::size_t NAMEROOM = sizeof cachedname::text;
cachedname names[256];
bool namesinuse = false;

void resetnames(bool use)
{
    for (cachedname &n : names)
        n.known = false;
    namesinuse = use;
}

// Puts the name of `op` at `at` (room for NAMEMAX + NAMEROOM bytes), cut
// at NAMEMAX, and returns where it ends.
char *putname(char *at, const task85 &t, std::uint8_t op)
{
    cachedname &c = names[op];
    if (!c.known) {
        const char *name = t.opnames[op];
        const std::size_t len = ::strnlen(name, NAMEMAX);
        if (!namesinuse || len >= NAMEROOM) {
            std::memcpy(at, name, len);
            return at + len;
        }
        std::memset(c.text, 0, NAMEROOM);
        std::memcpy(c.text, name, len);
        c.len = static_cast<std::uint8_t>(len);
        c.known = true;
    }
    std::memcpy(at, c.text, NAMEROOM);
    return at + c.len;
}

// What formatting a line may touch: a cached name is copied whole.
constexpr std::size_t LINEROOM = LINEMAX + NAMEROOM;

// Fills `line` (room for LINEROOM) and returns its length.
inline std::size_t formatline(char *line, const task85 &t)
{
    std::memcpy(line, TEMPLATE, FIXEDLEN);
    const std::uint8_t op = t.memory[t.PC];
    put4(line + 3, t.PC);
    put4(line + 11, t.SP);
    put2(line + 19, t.A);
    put2(line + 24, t.B);
    put2(line + 29, t.C);
    put2(line + 34, t.D);
    put2(line + 39, t.E);
    put2(line + 44, t.H);
    put2(line + 49, t.L);
    put2(line + 54, t.M);
    put1(line + 61, t.CY);
    put1(line + 66, t.Z);
    put1(line + 71, t.P);
    put2(line + 77, op);
    char *at = putname(line + FIXEDLEN, t, op);
    *at++ = '\n';
    return static_cast<std::size_t>(at - line);
}

} // namespace

namespace {

// A line for a log that gives no room in place: standard error, or any
// stream other than the open log.
[[gnu::noinline]] std::size_t tracestream(const task85 &t)
{
    char line[LINEROOM];
    const std::size_t total = formatline(line, t);
    fwrite_unlocked(line, 1, total, logstream);
    return total;
}

} // namespace

std::size_t tracetask(const task85 &t)
{
    char *at = logroom(logstream, LINEROOM);
    if (at == nullptr)
        return tracestream(t);
    const std::size_t total = formatline(at, t);
    logfilled(total);
    return total;
}

// ---------------------------------------------------------------------------
// The log file.

void beginlog(bool truncate)
{
    std::FILE *f = openlog(truncate);
    logstream = f != nullptr ? f : stderr;
    logbytes = 0;
    logfull = false;
    resetnames(true);
}

void endlog()
{
    if (logstream != stderr)
        closelog(logstream);
    logstream = stderr;
    logbytes = 0;
    logfull = false;
    resetnames(false);
}
