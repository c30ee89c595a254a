#include "core/cpu/exec.h"

#include "core/cpu/entries.h"
#include "core/cpu/history.h"
#include "core/cpu/opcodes.h"
#include "core/cpu/oplist.h"
#include "core/cpu/registers.h"
#include "core/cpu/tstates.h"
#include "core/trace/trace.h"
#include "diag/diag.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// The monitor entry addresses, and the highest of them, below which the
// inlined loop looks for them.
inline bool isentry(std::int32_t pc) { return pc == CLEARENTRY || pc == CHARENTRY || pc == RETURNENTRY; }
constexpr std::int32_t LASTENTRY = std::max({CLEARENTRY, CHARENTRY, RETURNENTRY});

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

// Executes the instruction at PC through the machine's handler table and
// returns its base T-states (a taken conditional adds the rest itself).
inline std::uint8_t dispatch(task85 &t)
{
    const std::uint8_t op = t.memory[t.PC];
    t.ophandlers[op](t);
    return TSTATES[op].base;
}

// What the inlined loop calls out of line, on the machine record brought
// up to date: serving a monitor entry, and an opcode it does not inline
// (through the machine's handler table). Cold, so the compiler keeps the
// loop's registers for the instructions that run.
[[gnu::cold, gnu::noinline]] bool serveentryaside(task85 &t, DisplayServices &ds)
{
    return serveentry(t, ds);
}
[[gnu::cold, gnu::noinline]] void dispatchaside(task85 &t) { t.stats.tstates += dispatch(t); }

// The display of a replay: what it showed was shown when the instructions
// first ran.
struct quietdisplay : DisplayServices {
    void clearDisplay() override {}
    void appendChar(int) override {}
};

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
// `first`, with breakpoints where `breaks` is nonzero (none when null) and
// a trace line before each instruction when `traced`, and each instruction
// recorded in `hist` when there is one; `done` gets how many were
// executed. Each instruction goes through the machine's handler table.
// The machine's statistics are brought up to date before an entry is
// served and when the slice ends.
sliceend handlerslice(task85 &t, DisplayServices &ds, std::uint64_t count, bool first,
                      const std::uint8_t *breaks, bool traced, stepring *hist, runtrace &trace,
                      std::uint64_t &done)
{
    runtrace cursor = trace;
    const std::uint64_t instructions = t.stats.instructions;
    std::uint64_t i = 0;
    sliceend end = sliceend::spent;
    for (; i < count; ++i) {
        if (breaks != nullptr && breaks[t.PC] != 0 && (i != 0 || !first)) {
            end = sliceend::atbreak;
            break;
        }
        if (traced)
            cursor.line(t);
        if (isentry(t.PC)) {
            t.stats.instructions = instructions + i;
            const std::uint8_t entryold = t.memory[t.PC];
            if (serveentry(t, ds)) {
                end = sliceend::returned;
                break;
            }
            if (hist != nullptr)
                hist->recordentry(t, entryold);
        } else if (hist != nullptr) {
            hist->record(t);
        }
        t.stats.tstates += dispatch(t);
        if (t.memory[t.PC] == STOPOPCODE) {
            ++i;
            end = sliceend::stopped;
            break;
        }
    }
    t.stats.instructions = instructions + i;
    trace = cursor;
    done = i;
    return end;
}

// The count the inlined loop keeps of a slice: its T-states in the low
// bits and its instructions from bit INSTRUCTIONBIT up, in one register, so
// one addition of a constant (which fits an instruction's immediate) per
// instruction counts both. It starts at minus the slice's instructions, so
// it turns nonnegative after the last one. The handlers add the extra
// T-states of a taken conditional to it. A slice is never longer than
// runcontrol::SLICE instructions, so its T-states stay below the
// instructions.
constexpr int INSTRUCTIONBIT = 20;
constexpr std::uint64_t ONEINSTRUCTION = std::uint64_t{1} << INSTRUCTIONBIT;
constexpr std::uint64_t TSTATEBITS = ONEINSTRUCTION - 1;
static_assert(runcontrol::SLICE * MAX_TSTATES < ONEINSTRUCTION,
              "a slice's T-states fit below its instructions");

// Where the inlined loop's slice began: the machine's counts, and the
// slice's count at its start (minus its instructions).
struct slicestart {
    std::uint64_t instructions, tstates, count;
};

// The instructions the slice on `r` has executed.
inline std::uint64_t executedin(const task85 &r, const slicestart &s)
{
    return (r.stats.tstates - s.count) >> INSTRUCTIONBIT;
}

// writeback brings the machine record `t` up to date from the slice's
// record `r`; reload brings `r` up to date from `t` after something else
// may have changed `t`, the slice having executed `executed` instructions.
// When the slice runs on the machine record itself, only the count moves.
inline void writeback(task85 &t, const task85 &r, const slicestart &s)
{
    if (&t != &r)
        copyregisters(t, r);
    const std::uint64_t executed = executedin(r, s);
    t.stats.tstates = s.tstates + (r.stats.tstates & TSTATEBITS);
    t.stats.instructions = s.instructions + executed;
}
inline void reload(task85 &r, const task85 &t, const slicestart &s, std::uint64_t executed)
{
    if (&t != &r)
        copyregisters(r, t);
    r.stats.tstates = s.count + (executed << INSTRUCTIONBIT) + (t.stats.tstates - s.tstates);
}

// The stop opcode at PC after an instruction of the slice.
inline bool atstop(const task85 &r, const slicestart &s)
{
    return r.memory[r.PC] == STOPOPCODE && executedin(r, s) != 0;
}

// What one opcode's case of the inlined loop has done.
enum class stepped {
    inlined,  // executed the handler of the opcode table, inlined
    aside,    // left the opcode to the machine's handler table (not emulated)
    stopcode, // found the stop opcode after an instruction: the slice ends
};

// The undo record of opcode `op`'s case, when the slice records: the kinds
// of memory it writes are constants here. An opcode left to the machine's
// handler table is recorded there.
template <int op>
inline void noteinlined(histcursor &hc, const task85 &r, const slicestart &s)
{
    if constexpr (emulatedop(op))
        notestep<memwriteof(op)>(hc.take(), r, r.memory, r.stats.tstates + s.tstates);
}

// The case of opcode `op`: the opcode table's handler on `r`, counted.
template <int op>
inline stepped execute(task85 &r, const slicestart &s)
{
    if constexpr (emulatedop(op)) {
        constexpr ophandler handler = opcodes[op].handler;
        r.stats.tstates += ONEINSTRUCTION + TSTATES[op].base;
        handler(r);
        return stepped::inlined;
    } else if constexpr (op == STOPOPCODE) {
        return executedin(r, s) != 0 ? stepped::stopcode : stepped::aside;
    } else {
        return stepped::aside;
    }
}

// The same slice as handlerslice, with the opcode table's handlers inlined
// into it, one case of a switch per opcode. Untraced, it runs on a record
// of its own, `r`, which holds what they touch: PC, SP, the registers, M,
// the flags, the memory's address, and in stats.tstates the slice's count
// (above). No call takes r's address, so the compiler keeps its fields in
// registers. The machine record `t` is brought up to date from r wherever
// anything else may look at it: before a monitor entry is served, around
// an opcode the kit does not emulate (whose handler, taken from the
// machine's handler table, warns), and at the slice's end. Traced, r is the
// machine record itself, which each trace line reads, and only the count
// is kept as above. Every call inside is inlined (flatten), the handlers
// included, since one left out of line would take r's address. Untraced,
// a copy for each choice of breakpoints, so the loop a run takes does not
// test it; traced, one copy that looks at `breaks` when there is a table,
// since the line costs far more.
//
// Recorded, each instruction's undo record goes to the history's ring
// through a cursor of the slice's own (its memory, registers and count
// the low byte of the machine's T-states at it), handed back at the end.
//
// Each pass tests, in this order, the slice's end, a breakpoint, the trace
// line and a monitor entry, then executes the instruction. The stop opcode
// has a case of its own that ends the slice, and the tests before it look
// for it only where they find something, so the loop tests for it no more
// than for any other opcode, and ends as handlerslice does.
template <bool Traced, bool Breaks, bool Recorded>
[[gnu::flatten]] sliceend inlinedslice(task85 &t, DisplayServices &ds, std::uint64_t count, bool first,
                                       const std::uint8_t *breaks, stepring *hist, runtrace &trace,
                                       std::uint64_t &done)
{
    runtrace cursor = trace;
    const slicestart s{t.stats.instructions, t.stats.tstates, 0 - (count << INSTRUCTIONBIT)};
    // Traced, the slice runs on the machine record itself, which every
    // trace line reads: a copy would be written back before each line.
    task85 own; // only the fields named above are set and used
    task85 &r = Traced ? t : own;
    if constexpr (!Traced) {
        copyregisters(r, t);
        r.memory = t.memory;
    }
    r.stats.tstates = s.count;
    histcursor hc{};
    if constexpr (Recorded)
        hc = hist->cursor();
    sliceend end = sliceend::spent;
    for (;;) {
        if (static_cast<std::int64_t>(r.stats.tstates) >= 0) [[unlikely]] {
            end = r.memory[r.PC] == STOPOPCODE ? sliceend::stopped : sliceend::spent;
            break;
        }
        if (Traced ? breaks != nullptr : Breaks) {
            if (breaks[r.PC] != 0) [[unlikely]] {
                if (executedin(r, s) != 0 || !first) {
                    end = atstop(r, s) ? sliceend::stopped : sliceend::atbreak;
                    break;
                }
            }
        }
        if constexpr (Traced) {
            if (atstop(r, s)) {
                end = sliceend::stopped;
                break;
            }
            cursor.line(t);
        }
        if (r.PC <= LASTENTRY) [[unlikely]] {
            if (isentry(r.PC)) {
                if (atstop(r, s)) {
                    end = sliceend::stopped;
                    break;
                }
                const std::uint64_t executed = executedin(r, s);
                writeback(t, r, s);
                const std::uint8_t entryold = t.memory[t.PC];
                const bool returned = serveentryaside(t, ds);
                // The entry's byte is now a return, recorded with the byte
                // it replaced while the machine record is up to date.
                if (Recorded && !returned)
                    noteentry(hc.take(), t, entryold);
                reload(r, t, s, executed);
                if (returned) {
                    end = sliceend::returned;
                    break;
                }
                if constexpr (Recorded) {
                    execute<RETOPCODE>(r, s);
                    continue;
                }
            }
        }
        stepped outcome = stepped::inlined;
#define TAVRO_CASE(op)                                                                                       \
    case (op):                                                                                               \
        if constexpr (Recorded)                                                                              \
            noteinlined<(op)>(hc, r, s);                                                                     \
        outcome = execute<(op)>(r, s);                                                                       \
        break;
        switch (r.memory[r.PC]) {
            TAVRO_EACH_OPCODE(TAVRO_CASE)
        }
#undef TAVRO_CASE
        if (outcome == stepped::aside) [[unlikely]] {
            const std::uint64_t executed = executedin(r, s);
            writeback(t, r, s);
            if constexpr (Recorded)
                noteinstruction(hc.take(), t);
            dispatchaside(t);
            reload(r, t, s, executed + 1);
        } else if (outcome == stepped::stopcode) {
            end = sliceend::stopped;
            break;
        }
    }
    done = executedin(r, s);
    writeback(t, r, s);
    if constexpr (Recorded)
        hist->commit(hc, done);
    trace = cursor;
    return end;
}

using slicerunner = sliceend (*)(task85 &, DisplayServices &, std::uint64_t, bool, const std::uint8_t *,
                                 stepring *, runtrace &, std::uint64_t &);

template <bool Recorded>
slicerunner inlinedslicefor(bool traced, bool breaks)
{
    if (traced)
        return inlinedslice<true, false, Recorded>;
    return breaks ? inlinedslice<false, true, Recorded> : inlinedslice<false, false, Recorded>;
}

slicerunner inlinedslicefor(bool traced, bool breaks, bool recorded)
{
    return recorded ? inlinedslicefor<true>(traced, breaks) : inlinedslicefor<false>(traced, breaks);
}

} // namespace

std::uint64_t pacedslice(std::uint32_t khz)
{
    const std::uint64_t stepcycles = std::uint64_t{khz} * runcontrol::PACE_STEP_MS;
    return std::max<std::uint64_t>(1, stepcycles / MAX_TSTATES);
}

bool runsinlined(const task85 &t)
{
    for (int op = 0; op < 256; ++op)
        if (t.ophandlers[op] != opcodes[op].handler)
            return false;
    return true;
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
    runhistory *history = control != nullptr ? control->history : nullptr;
    if (history != nullptr)
        history->beginrun(t);

    if (t.memory[t.PC] == STOPOPCODE) {
        result = RUN_STOPPED;
    } else {
        const std::uint64_t limit = control != nullptr ? control->limit : 0;
        const std::uint64_t fullslice =
            pacekhz != 0 ? std::min(pacedslice(pacekhz), runcontrol::SLICE) : runcontrol::SLICE;
        const std::uint8_t *breaks = control != nullptr ? control->breakpoints : nullptr;
        const slicerunner inlined =
            runsinlined(t) ? inlinedslicefor(traced, breaks != nullptr, false) : nullptr;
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
            const bool first = executed == 0;
            const sliceend end = inlined != nullptr
                                     ? inlined(t, ds, slice, first, breaks, nullptr, trace, i)
                                     : handlerslice(t, ds, slice, first, breaks, traced, nullptr, trace, i);
            if (end == sliceend::returned)
                result = RUN_RETURNED;
            else if (end == sliceend::stopped)
                result = RUN_STOPPED;
            atbreak = end == sliceend::atbreak;
            executed += i;
            if (history != nullptr)
                history->ran(t, i);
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
    if (history != nullptr)
        history->endrun(t);
    endlog();
    return result;
}

std::uint64_t replaytask(task85 &t, std::uint64_t n, stepring *detail)
{
    // Quiet: what the instructions warn of was written when they first ran.
    const bool full = logfull;
    logfull = true;
    quietdisplay ds;
    runtrace trace;
    const slicerunner inlined = runsinlined(t) ? inlinedslicefor(false, false, detail != nullptr) : nullptr;
    std::uint64_t done = 0;
    while (done < n) {
        std::uint64_t i = 0;
        const std::uint64_t slice = std::min(n - done, runcontrol::SLICE);
        const sliceend end = inlined != nullptr
                                 ? inlined(t, ds, slice, false, nullptr, detail, trace, i)
                                 : handlerslice(t, ds, slice, false, nullptr, false, detail, trace, i);
        done += i;
        if (end != sliceend::spent || i == 0)
            break;
    }
    logfull = full;
    return done;
}

int steptask(task85 &t, DisplayServices &ds, runhistory *history)
{
    beginlog(false);
    int result = STEP_EXECUTED;
    if (t.memory[t.PC] == STOPOPCODE) {
        result = STEP_AT_STOP;
    } else {
        if (tracing())
            tracetask(t);
        if (history != nullptr)
            history->beginrun(t);
        if (serveentry(t, ds)) {
            result = STEP_RETURNED;
        } else {
            t.stats.tstates += dispatch(t);
            ++t.stats.instructions;
            if (history != nullptr)
                history->ran(t, 1);
            tracetask(t);
        }
        if (history != nullptr)
            history->endrun(t);
    }
    endlog();
    return result;
}
