#include "core/cpu/exec.h"

#include "core/cpu/entries.h"
#include "core/cpu/tstates.h"
#include "core/trace/trace.h"
#include "diag/diag.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Serves the monitor entry at PC, if any. Returns true at the
// return-to-monitor entry, where the driver ends without executing.
inline bool serveentry(task85 &t, DisplayServices &ds)
{
    switch (t.PC) {
    case CLEARENTRY:
        ds.clearDisplay();
        t.memory[CLEARENTRY] = RETOPCODE;
        return false;
    case CHARENTRY:
        ds.appendChar(t.A);
        t.memory[CHARENTRY] = RETOPCODE;
        return false;
    case RETURNENTRY:
        return true;
    default:
        return false;
    }
}

// Executes the instruction at PC and returns its base T-states (a taken
// conditional adds the rest itself).
inline std::uint8_t dispatch(task85 &t)
{
    const std::uint8_t op = t.memory[t.PC];
    t.ophandlers[op](t);
    return TSTATES[op].base;
}

using paceclock = std::chrono::steady_clock;

// The wall-clock time at which a real kit at `khz` would have executed
// `tstates` T-states since `start`.
paceclock::time_point kittime(paceclock::time_point start, std::uint64_t tstates, std::uint32_t khz)
{
    const double ns = static_cast<double>(tstates) * 1e6 / khz;
    return start + std::chrono::duration_cast<paceclock::duration>(
                       std::chrono::nanoseconds(static_cast<std::int64_t>(std::min(ns, 9e18))));
}

// Waits until `due`, in short sleeps, calling onslice between them; returns
// at once when the run is stopped.
void pacewait(runcontrol &control, paceclock::time_point due)
{
    const auto poll = std::chrono::milliseconds(runcontrol::PACE_POLL_MS);
    while (!control.stop.load(std::memory_order_relaxed)) {
        const auto now = paceclock::now();
        if (now >= due)
            return;
        std::this_thread::sleep_for(std::min<paceclock::duration>(due - now, poll));
        if (control.onslice)
            control.onslice();
    }
}

// How a slice of a run ended.
enum class sliceend { spent, returned, stopped, atbreak };

// Executes up to `count` instructions of a run, the first of the run when
// `first`: `done` gets how many were executed, `cycles` their base
// T-states. A copy of the loop for each choice of trace and breakpoints,
// so the loop a run takes tests neither, and the trace's cursor is the
// loop's own until the slice ends.
template <bool Traced, bool Breaks>
sliceend slice(task85 &t, DisplayServices &ds, std::uint64_t count, bool first, const std::uint8_t *breaks,
               runtrace &trace, std::uint64_t &done, std::uint64_t &cycles)
{
    runtrace cursor = trace;
    std::uint64_t i = 0, c = 0;
    sliceend end = sliceend::spent;
    for (; i < count; ++i) {
        if constexpr (Breaks) {
            if (breaks[t.PC] != 0 && (i != 0 || !first)) {
                end = sliceend::atbreak;
                break;
            }
        }
        if constexpr (Traced)
            cursor.line(t);
        if (serveentry(t, ds)) {
            end = sliceend::returned;
            break;
        }
        c += dispatch(t);
        if (t.memory[t.PC] == STOPOPCODE) {
            ++i;
            end = sliceend::stopped;
            break;
        }
    }
    trace = cursor;
    done = i;
    cycles = c;
    return end;
}

using slicerunner = sliceend (*)(task85 &, DisplayServices &, std::uint64_t, bool, const std::uint8_t *,
                                 runtrace &, std::uint64_t &, std::uint64_t &);

slicerunner slicerunnerfor(bool traced, bool breaks)
{
    if (traced)
        return breaks ? slice<true, true> : slice<true, false>;
    return breaks ? slice<false, true> : slice<false, false>;
}

} // namespace

std::uint64_t pacedslice(std::uint32_t khz)
{
    const std::uint64_t stepcycles = std::uint64_t{khz} * runcontrol::PACE_STEP_MS;
    return std::max<std::uint64_t>(1, stepcycles / MAX_TSTATES);
}

int runtask(task85 &t, DisplayServices &ds, runcontrol *control)
{
    beginlog(true);
    const bool traced = tracing();
    runtrace trace;
    std::uint64_t executed = 0;
    int result = RUN_INTERRUPTED;
    const std::uint32_t pacekhz = control != nullptr ? control->pacekhz : 0;
    const paceclock::time_point started = pacekhz != 0 ? paceclock::now() : paceclock::time_point{};
    const std::uint64_t startcycles = t.stats.tstates;
    bool atbreak = false;

    if (t.memory[t.PC] == STOPOPCODE) {
        result = RUN_STOPPED;
    } else {
        const std::uint64_t limit = control != nullptr ? control->limit : 0;
        const std::uint64_t fullslice = pacekhz != 0 ? pacedslice(pacekhz) : runcontrol::SLICE;
        const std::uint8_t *breaks = control != nullptr ? control->breakpoints : nullptr;
        const slicerunner runslice = slicerunnerfor(traced, breaks != nullptr);
        for (;;) {
            std::uint64_t slice = fullslice;
            if (limit != 0 && limit - executed < slice)
                slice = limit - executed;
            if (slice == 0) {
                // The budget is spent; a program that has just arrived at
                // the return-to-monitor entry has still returned.
                if (t.PC != RETURNENTRY)
                    break;
                slice = 1;
            }
            std::uint64_t i = 0;
            std::uint64_t cycles = 0;
            const sliceend end = runslice(t, ds, slice, executed == 0, breaks, trace, i, cycles);
            if (end == sliceend::returned)
                result = RUN_RETURNED;
            else if (end == sliceend::stopped)
                result = RUN_STOPPED;
            atbreak = end == sliceend::atbreak;
            executed += i;
            t.stats.instructions += i;
            t.stats.tstates += cycles;
            if (result != RUN_INTERRUPTED || atbreak)
                break;
            if (control != nullptr) {
                if (control->onslice)
                    control->onslice();
                if (pacekhz != 0)
                    pacewait(*control, kittime(started, t.stats.tstates - startcycles, pacekhz));
                if (control->stop.load(std::memory_order_relaxed) && t.PC != RETURNENTRY)
                    break;
            }
        }
    }
    // A paced program that ends takes its last slice's time too.
    if (pacekhz != 0 && result != RUN_INTERRUPTED)
        pacewait(*control, kittime(started, t.stats.tstates - startcycles, pacekhz));
    if (result == RUN_STOPPED)
        tracetask(t);
    if (control != nullptr) {
        control->executed = executed;
        control->atbreakpoint = atbreak;
    }
    endlog();
    return result;
}

int steptask(task85 &t, DisplayServices &ds)
{
    beginlog(false);
    int result = STEP_EXECUTED;
    if (t.memory[t.PC] == STOPOPCODE) {
        result = STEP_AT_STOP;
    } else {
        if (tracing())
            tracetask(t);
        if (serveentry(t, ds)) {
            result = STEP_RETURNED;
        } else {
            t.stats.tstates += dispatch(t);
            ++t.stats.instructions;
            tracetask(t);
        }
    }
    endlog();
    return result;
}
