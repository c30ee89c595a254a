// The two execution drivers: `runtask` runs from PC until the program stops,
// `steptask` executes one instruction. Both serve the monitor entry
// addresses (entries.h) themselves and write trace lines to the log
// (trace.h). `steptask` dispatches through the machine state's
// `ophandlers`; so does `runtask` when any opcode there is bound to another
// handler than the opcode table's, and otherwise it runs the table's
// handlers inlined into its own loop, with the registers in the
// processor's, to the same effect. The monitor calls them; a front end
// reaches them only through the monitor.
//
// Names here are lower case run together, as the machine's are, and
// constants upper case; DisplayServices and its two operations keep the
// camel case of the monitor that implements them.
#pragma once

#include "core/cpu/task85.h"

#include <atomic>
#include <cstdint>
#include <functional>

class runhistory;
class stepring;

// Results of the drivers.
inline constexpr int RUN_RETURNED = 0;    // reached the return-to-monitor entry
inline constexpr int RUN_STOPPED = 1;     // reached the stop opcode
inline constexpr int RUN_INTERRUPTED = 2; // stopped from outside or by the budget
inline constexpr int STEP_AT_STOP = -1;
inline constexpr int STEP_RETURNED = 0;
inline constexpr int STEP_EXECUTED = 1;

// What the driver calls back when a program reaches a display entry.
class DisplayServices {
public:
    virtual void clearDisplay() = 0;
    virtual void appendChar(int code) = 0;

protected:
    ~DisplayServices() = default;
};

// Outside control of a run. `stop` may be set from any thread (or from
// `onslice`); the run ends as interrupted at the next slice boundary. A
// nonzero `limit` interrupts the run once that many instructions have been
// executed. `onslice`, when set, is called on the running thread every
// `SLICE` instructions (a host can process its events there), and while a
// paced run waits.
//
// A nonzero `pacekhz` paces the run to a real kit clocked at that many kHz:
// slices are cut to at most `PACE_STEP_MS` of the kit's time (and never
// longer than `SLICE`), and after each one the driver waits until the wall
// clock has caught up with the T-states executed, checking `stop` at least
// every `PACE_POLL_MS`.
struct runcontrol {
    static constexpr std::uint64_t SLICE = 16384;
    static constexpr std::uint32_t PACE_STEP_MS = 10;
    static constexpr std::uint32_t PACE_POLL_MS = 2;
    std::atomic<bool> stop{false};
    std::uint64_t limit = 0;
    std::uint64_t executed = 0; // instructions executed by the last run
    std::uint32_t pacekhz = 0;
    std::function<void()> onslice;
    // Breakpoints: MEMSIZE flags, nonzero where a run ends as interrupted
    // before the instruction at that address (never before the run's first
    // instruction, so a run can go on from a breakpoint); null for none.
    const std::uint8_t *breakpoints = nullptr;
    bool atbreakpoint = false; // the last run ended at a breakpoint
    // The history the run is recorded in, to be stepped back (history.h);
    // null for none.
    runhistory *history = nullptr;
};

// The instructions of one paced slice at `khz`: as many as surely take no
// more than PACE_STEP_MS of the kit's time.
std::uint64_t pacedslice(std::uint32_t khz);

// Both drivers add what they execute to t.stats and never clear it. A step
// with a `history` is recorded there.
int runtask(task85 &t, DisplayServices &ds, runcontrol *control = nullptr);
int steptask(task85 &t, DisplayServices &ds, runhistory *history = nullptr);

// Executes `n` instructions from PC as a run without breakpoints or limit
// would, quietly: no trace, log, warning or display (for the history, which
// replays what has run before). With `detail`, each instruction's undo
// record goes there. Returns how many were executed: fewer only where a run
// would end (the stop opcode, the return-to-monitor entry).
std::uint64_t replaytask(task85 &t, std::uint64_t n, stepring *detail = nullptr);

// Whether runtask runs the opcode table's handlers inlined for `t`: while
// every opcode of `t.ophandlers` is bound to its handler of the opcode
// table, as loadhandlers leaves it.
bool runsinlined(const task85 &t);
