// Test support: what a piece of code writes to logstream (warnings, trace
// lines), caught in a temporary file. For tests only.
#pragma once

#include "diag/diag.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Runs `write` with logstream pointed at a new temporary file, puts the
// stream back, and returns everything written.
template <typename Write>
std::string logged(Write &&write)
{
    std::FILE *const saved = logstream;
    std::FILE *const file = std::tmpfile();
    if (file == nullptr) {
        ADD_FAILURE() << "no temporary file for the log";
        return {};
    }
    logstream = file;
    write();
    logstream = saved;
    std::fflush(file);
    std::rewind(file);
    std::string out;
    char buf[256];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;)
        out.append(buf, n);
    std::fclose(file);
    return out;
}
