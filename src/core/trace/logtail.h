// The last lines of the trace log, read from the file's end backwards in
// blocks, so a viewer opens a log of any size (it can reach 128 MiB) by
// reading little more than the lines it shows. No Qt; the window's trace
// log viewer uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The lines a viewer shows: the log's last ones.
inline constexpr std::size_t LOGTAIL_LINES = 10000;

struct LogTail {
    std::string text;            // the last lines, each ended by a line feed as in the file
    std::size_t lines = 0;       // how many
    std::uint64_t fileSize = 0;  // the file's whole size
    std::uint64_t bytesRead = 0; // what was read of it to find them
    bool whole = false;          // the text is the whole file
};

// Reads the last `maxLines` lines of the file at `path` (a last line
// without a line feed counts) in blocks of `block` bytes from its end.
// False, with the reason in `error` ("cannot read PATH: No such file or
// directory"), when the file cannot be read.
bool readlogtail(const std::string &path, LogTail &out, std::string &error,
                 std::size_t maxLines = LOGTAIL_LINES, std::size_t block = std::size_t{1} << 16);
