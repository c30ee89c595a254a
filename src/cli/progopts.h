// tavro-cli's program-file options: --load FILE[@ADDR] and --save FILE START
// END. Everything is checked before the first key: the files to load are
// read and checked in full (an assembly source is assembled), so a bad one
// stops the run with the image untouched; the kit session loads and saves
// them. Used by tavro-cli's main only.
#pragma once

#include "core/files/progfile.h"

#include <cstdint>
#include <string>
#include <vector>

struct LoadRequest {
    std::string path;
    ProgramImage image; // the file's bytes, checked
    // An assembly source's errors and warnings in the compiler form
    // (asmdiagnostics), for standard error; empty for any other file.
    std::string diagnostics;
};

struct SaveRequest {
    std::string path;
    std::uint16_t start = 0, end = 0;
};

// Reads and checks the file of `--load ARG` (ARG is FILE or FILE@ADDR). A
// .asm file is assembled, all or nothing: a source with errors fails with
// their count in `error` and each of them in out.diagnostics.
bool prepareload(const std::string &arg, LoadRequest &out, std::string &error);

// Checks the three values of `--save FILE START END`.
bool preparesave(const std::string &path, const std::string &start, const std::string &end, SaveRequest &out,
                 std::string &error);
