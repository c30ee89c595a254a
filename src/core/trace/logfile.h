// The trace log file of one run or single step: opened under the refusal
// rules of the shared temporary directory, written in 1 MiB blocks, and
// checked when it is closed, so that a log the disk or a file size limit
// cut short is reported instead of ending silently. Qt-free; the execution
// drivers open and close it, the hosts take the report after a run or step.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Opens the trace log at logpath: a run (`fresh`) starts a new empty file,
// a single step appends. A symbolic link, a file that is not regular or that
// belongs to another user is refused. Returns nullptr, after one line on
// standard error, when the log cannot be opened.
std::FILE *openlog(bool fresh);

// The block the open log's lines gather in before they are written: the
// trace formats its lines straight into it (logroom, logfilled), other
// messages reach it through the log's stream. Only logfile.cpp moves it.
struct logblock {
    static constexpr std::size_t SIZE = 1 << 20; // one write call per mebibyte
    // How far the block's bytes may run past SIZE before they are written:
    // what goes in at once is at most this long.
    static constexpr std::size_t OVERRUN = 4096;
    std::FILE *file = nullptr; // the open log's stream; nullptr when none is open
    char *data = nullptr;
    std::size_t used = 0;
};
extern logblock openblock;

// Writes out the block's first SIZE bytes once it holds that many, the rest
// moving to its start, and returns where the next bytes go.
char *logspill();

// Room for up to logblock::OVERRUN bytes at the end of the log when
// `stream` is the open log, nullptr otherwise; logfilled then says how much
// of it was used. Nothing else may be written in between. Inline: a traced
// run asks once a line.
inline char *logroom(std::FILE *stream)
{
    if (stream != openblock.file || stream == nullptr)
        return nullptr;
    if (openblock.used >= logblock::SIZE)
        return logspill();
    return openblock.data + openblock.used;
}
inline void logfilled(std::size_t size) { openblock.used += size; }
// The same, said as where the filled part of the block now ends.
inline void logfilledto(const char *end) { openblock.used = static_cast<std::size_t>(end - openblock.data); }

// Closes a log opened by openlog, noting whether everything written to it
// reached the file.
void closelog(std::FILE *log);

// What kept the last run's or step's log from being written completely.
struct logtrouble {
    std::string text;      // where and why, with the system's reason; empty when nothing went wrong
    bool onstderr = false; // standard error has already said it
};

// The trouble of the last run or step, once: a second call returns nothing
// until another run or step has trouble.
logtrouble takelogtrouble();
