// The trace log of a run or single step: the file it goes to, the switches
// that turn it on, and the one-line picture of the machine state written
// before each instruction. The drivers (exec.cpp) open and close the log
// around every run; nothing outside src/core needs this header but tests.
#pragma once

#include "core/task85.h"
#include "diag/diag.h"

#include <cstddef>
#include <cstdio>

// Trace switches, fixed at build time; plain globals so tests can vary them.
// Either one nonzero writes a trace line before every instruction;
// tracelevel 2 or more also dumps the mnemonic table at start-up.
extern int tracelevel;
extern int traceflag;

inline bool tracing() { return tracelevel != 0 || traceflag != 0; }

// Writes one trace line of the machine state to logstream; returns its length.
std::size_t tracetask(const task85 &t);

// Writes a trace line, counted against the log's cap, unless the run has
// filled its log.
inline void tracecapped(const task85 &t)
{
    if (!logfull)
        countlog(tracetask(t));
}

// Opens the log (core/logfile.h: a run's as a new file, a step's for
// appending) and makes it logstream (standard error when it cannot be
// opened), with an empty count; endlog closes it, noting a write failure,
// and points logstream back at standard error.
void beginlog(bool truncate);
void endlog();
