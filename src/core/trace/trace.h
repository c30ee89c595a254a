// The trace log of a run or single step: the file it goes to, the switches
// that turn it on, and the one-line picture of the machine state written
// before each instruction. The drivers (exec.cpp) open and close the log
// around every run; nothing outside src/core needs this header but tests.
//
// This folder (src/core/trace) is the trace log: the line (traceline.h),
// the switches and the writer around a run (this header) and the log file
// with its blocks and cap (logfile.h).
#pragma once

#include "core/cpu/task85.h"
#include "core/trace/logfile.h"
#include "core/trace/traceline.h"
#include "diag/diag.h"

#include <cstddef>
#include <cstdio>

// Trace switches, fixed at build time; plain globals so tests can vary them.
// Either one nonzero writes a trace line before every instruction;
// tracelevel 2 or more also dumps the mnemonic table at start-up.
extern int tracelevel;
extern int traceflag;

inline bool tracing() { return tracelevel != 0 || traceflag != 0; }

// Whether the drivers keep a log at all; true but in a program that runs
// machines only for their results (tavro-grade), which turns it off so that
// no run opens a file: each run's trace lines and warnings are then dropped
// unformatted (its final line, written to a stream that discards it, aside).
extern bool keeplog;

// Writes one trace line of the machine state to logstream; returns its length.
std::size_t tracetask(const task85 &t);

// Writes a trace line, counted against the log's cap, unless the run has
// filled its log.
inline void tracecapped(const task85 &t)
{
    if (!logfull)
        countlog(tracetask(t));
}

// The trace of one run, written from inside the run's loop. While the log
// is open, each line is formatted straight into the log's block at a
// cursor the loop keeps to itself, so a line costs no call; the block and
// the count are brought up to date after every line. Anything else written to the log in between (a
// warning from an instruction) is counted in logbytes, and the next line
// picks up the block where that left it. With no log open the lines go
// through tracecapped. Made after the log is opened, used until it closes.
class runtrace {
public:
    runtrace() { follow(); }

    // The line of `t` before its next instruction, counted against the
    // log's cap.
    void line(const task85 &t)
    {
        if (base == nullptr) {
            tracecapped(t);
            return;
        }
        if (counted != logbytes) {
            follow();
            if (base == nullptr)
                return;
        }
        const std::size_t n = traceline::formatline(at, t);
        at += n;
        counted += n;
        logfilledto(at);
        logbytes = counted;
        if (at >= limit)
            pastlimit();
    }

private:
    // Takes the block and the count as the log has them; once the log is
    // full, or when none is open, lines go through tracecapped.
    void follow()
    {
        base = logfull ? nullptr : logroom(logstream);
        if (base == nullptr)
            return;
        at = base;
        base -= openblock.used;
        counted = logbytes;
        // The next line to cross either mark writes out the block or
        // reaches the cap.
        const std::uint64_t tocap = logcap > counted ? logcap - counted : 0;
        limit = base + logblock::SIZE;
        if (tocap < static_cast<std::uint64_t>(limit - at))
            limit = at + tocap;
    }

    // After the line that crossed the block's end or the cap.
    void pastlimit()
    {
        if (counted >= logcap)
            stoplog();
        else
            logspill();
        follow();
    }

    char *base = nullptr;  // the block; nullptr when no log is open or it is full
    char *at = nullptr;    // where the next line goes
    char *limit = nullptr; // the block's end or the cap, whichever comes first
    std::uint64_t counted = 0;
};
static_assert(traceline::LINEROOM <= logblock::OVERRUN, "a line fits in what the block holds past SIZE");

// Opens the log (core/logfile.h: a run's as a new file, a step's for
// appending) and makes it logstream (standard error when it cannot be
// opened), with an empty count; endlog closes it, noting a write failure,
// and points logstream back at standard error. Without keeplog, logstream
// discards what it is given and the log is full from the start.
void beginlog(bool truncate);
void endlog();
