// Diagnostics: the process-wide output stream, warnings and fatal errors.
//
// Every message the simulator writes goes through `logstream`: the trace log
// while a run or single step is in progress, the standard error stream at all
// other times. A message line is the filled format, then the system's text
// for errno when the format ends in ':', then a newline.
//
// This folder (src/diag) is the bottom layer: the standard library only, no
// Qt, and nothing else of Tavro. Every other folder may use it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The stream that warnings, fatal errors and trace lines go to. It is the
// standard error stream except while an execution driver holds the log open.
extern std::FILE *logstream;

// The log of one run has a size limit, so a runaway program cannot fill the
// disk. `logbytes` counts what warnf and the trace writer put into the log
// since the driver opened it; once it reaches `logcap`, one line says so,
// `logfull` is set, and nothing more is written to the log but the run's
// final line and a fatal message. The driver resets both when it opens and
// closes the log.
extern std::uint64_t logcap;
extern std::uint64_t logbytes;
extern bool logfull;

// Writes the line that explains why the log stops here and sets logfull.
void stoplog();

// Adds `n` bytes written to the log; on reaching the cap, stops the log.
// Inline: a traced run counts every line.
inline void countlog(std::size_t n)
{
    logbytes += n;
    if (!logfull && logbytes >= logcap)
        stoplog();
}

// Allocation used by estrdup; a plain hook so tests can make it fail.
extern void *(*diagalloc)(std::size_t);

// Writes one message line to logstream (standard output is flushed first),
// unless the log is full.
void warnf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Writes one message line to logstream and ends the process with status 2.
[[noreturn]] void fatalf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A private copy of `text`, released with std::free; fatal when out of memory.
char *estrdup(const char *text);

// Writes a message line to an explicit stream (the building block of warnf);
// returns the number of bytes written.
std::size_t vmessage(std::FILE *stream, const char *format, std::va_list args);
