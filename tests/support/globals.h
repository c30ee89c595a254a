// Test support: the process-wide settings that tests change, saved when a
// guard is made and put back when it goes, so no test leaks a setting into
// the next one. Every MachineTest holds one; a test without that fixture
// makes its own before it changes anything listed here. For tests only.
#pragma once

#include "core/cpu/task85.h"
#include "core/files/image.h"
#include "core/trace/trace.h"
#include "diag/diag.h"

#include <cstdint>
#include <cstdio>
#include <string>

class SavedGlobals {
public:
    SavedGlobals() = default;
    ~SavedGlobals()
    {
        logstream = stream;
        logcap = cap;
        logbytes = bytes;
        logfull = full;
        diagalloc = alloc;
        mempath = image;
        logpath = log;
        tracelevel = level;
        traceflag = flag;
        keeplog = keep;
    }
    SavedGlobals(const SavedGlobals &) = delete;
    SavedGlobals &operator=(const SavedGlobals &) = delete;

private:
    std::FILE *stream = logstream;
    std::uint64_t cap = logcap;
    std::uint64_t bytes = logbytes;
    bool full = logfull;
    void *(*alloc)(std::size_t) = diagalloc;
    std::string image = mempath;
    std::string log = logpath;
    int level = tracelevel;
    int flag = traceflag;
    bool keep = keeplog;
};

// Sets both trace switches (see core/trace.h); the guard puts them back.
inline void settracing(int level, int flag)
{
    tracelevel = level;
    traceflag = flag;
}
