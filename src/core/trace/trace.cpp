#include "core/trace/trace.h"

#include "core/cpu/task85.h"
#include "core/trace/logfile.h"
#include "core/trace/traceline.h"
#include "diag/diag.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include <sys/types.h>

int tracelevel = 1;
int traceflag = 1;
bool keeplog = true;

using namespace traceline;

namespace traceline {

cachedname names[256];

} // namespace traceline

namespace {

bool namesinuse = false;

void resetnames(bool use)
{
    for (cachedname &n : names)
        n.known = false;
    namesinuse = use;
}

} // namespace

char *traceline::putnewname(char *at, const task85 &t, std::uint8_t op)
{
    const char *name = t.opnames[op];
    const std::size_t len = ::strnlen(name, NAMEMAX);
    if (!namesinuse || len >= NAMEROOM) {
        std::memcpy(at, name, len);
        return at + len;
    }
    cachedname &c = names[op];
    std::memset(c.text, 0, NAMEROOM);
    std::memcpy(c.text, name, len);
    c.len = static_cast<std::uint8_t>(len);
    c.known = true;
    std::memcpy(at, c.text, NAMEROOM);
    return at + len;
}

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
    char *at = logroom(logstream);
    if (at == nullptr)
        return tracestream(t);
    const std::size_t total = formatline(at, t);
    logfilled(total);
    return total;
}

// ---------------------------------------------------------------------------
// The log file.

namespace {

ssize_t discard(void *, const char *, std::size_t size) { return static_cast<ssize_t>(size); }

// The stream of a run without a log: it takes everything and keeps nothing.
// Made once and never closed; standard error if it cannot be made.
std::FILE *nolog()
{
    static std::FILE *const stream = [] {
        std::FILE *f = ::fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, discard, nullptr, nullptr});
        return f != nullptr ? f : stderr;
    }();
    return stream;
}

} // namespace

void beginlog(bool truncate)
{
    if (!keeplog) {
        logstream = nolog();
        logbytes = 0;
        logfull = true;
        resetnames(true);
        return;
    }
    std::FILE *f = openlog(truncate);
    logstream = f != nullptr ? f : stderr;
    logbytes = 0;
    logfull = false;
    resetnames(true);
}

void endlog()
{
    if (logstream != stderr && logstream != nolog())
        closelog(logstream);
    logstream = stderr;
    logbytes = 0;
    logfull = false;
    resetnames(false);
}
