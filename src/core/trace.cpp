#include "core/trace.h"

#include "core/logfile.h"
#include "core/task85.h"
#include "diag/diag.h"

#include <cstring>

int tracelevel = 1;
int traceflag = 1;

// Trace lines. A fixed template is patched from a table of hex pairs, so a
// line costs a few stores and one buffered write, and nothing is allocated.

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

} // namespace

std::size_t tracetask(const task85 &t)
{
    char line[FIXEDLEN + 64];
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
    const char *name = t.opnames[op];
    std::size_t len = std::strlen(name);
    if (len > sizeof line - FIXEDLEN - 1)
        len = sizeof line - FIXEDLEN - 1;
    // The line is written by length and ends in a newline, not a zero.
    std::memcpy(line + FIXEDLEN, name, len); // NOLINT(bugprone-not-null-terminated-result)
    line[FIXEDLEN + len] = '\n';
    const std::size_t total = FIXEDLEN + len + 1;
    fwrite_unlocked(line, 1, total, logstream);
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
}

void endlog()
{
    if (logstream != stderr)
        closelog(logstream);
    logstream = stderr;
    logbytes = 0;
    logfull = false;
}
