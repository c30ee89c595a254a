/*
 * Builds the simulated machine, fills its memory from the image file, and saves and frees it
 * again. inittask sets the global paths mempath and logpath, so it must run before saveimage.
 * freetask saves and then releases, while releasetask discards the machine without saving.
 */
#include "core/task85.h"

#include "core/opcodes.h"
#include "core/safefile.h"
#include "core/trace.h"
#include "diag/diag.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

std::string mempath;
std::string logpath;

std::string kitdir()
{
    // With an error code passed in, a failed lookup is reported here instead of thrown.
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) {
        std::fprintf(stderr, "Tavro: no temporary directory (%s); using /tmp\n", ec.message().c_str());
        dir = "/tmp";
    }
    std::string s = dir.string();
    // Callers append a bare file name, so "/tmp" has to become "/tmp/".
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

namespace {

// Opens the memory image for reading under the safe-file rules. Returns -1
// when the image is missing or refused; a refusal says why on standard error.
int openimage()
{
    const char *why = nullptr;
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a pipe; opensafe then
    // refuses it as not a regular file.
    const int fd = opensafe(mempath, O_RDONLY | O_NONBLOCK, 0, &why);
    if (fd < 0 && why != nullptr)
        std::fprintf(stderr, "Tavro: memory image %s not loaded: %s\n", mempath.c_str(), why);
    return fd;
}

void loadimage(task85 &t)
{
    // malloc leaves the memory undefined, so it is cleared first: a missing or refused image gives
    // all zeros, and a 100-byte image leaves zeros from address 100 on.
    std::memset(t.memory, 0, MEMSIZE);
    const int fd = openimage();
    if (fd < 0)
        return;
    // A short image fills memory from address 0; a long one gives its first
    // 65,536 bytes.
    std::size_t got = 0;
    while (got < MEMSIZE) {
        const ssize_t n = ::read(fd, t.memory + got, MEMSIZE - got);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a read error both stop here, keeping the bytes already read.
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

} // namespace

std::uint8_t packflags(const task85 &t) { return flagbyte(t); }

void unpackflags(task85 &t, std::uint8_t f) { setflagbyte(t, f); }

task85 *inittask()
{
    auto *t = static_cast<task85 *>(std::calloc(1, sizeof(task85)));
    if (t == nullptr)
        fatalf("inittask:no mem for task85");
    t->memory = static_cast<std::uint8_t *>(std::malloc(MEMSIZE));
    if (t->memory == nullptr)
        fatalf("inittask:no memory for data");

    // The paths must be set before loadimage, which opens mempath.
    const std::string dir = kitdir();
    logpath = dir + LOG_NAME;
    mempath = dir + IMAGE_NAME;
    loadimage(*t);

    t->PC = 0x4000;
    t->SP = 0x20FF;
    t->S = t->AC = t->P = t->Z = t->CY = 0;
    t->M = t->L = t->H = t->E = t->D = t->C = t->B = t->A = 0;

    clearhandlers(*t);
    t->opnames = static_cast<char **>(std::calloc(256, sizeof(char *)));
    if (t->opnames == nullptr)
        fatalf("inittask:no memory for opnames");
    // releasetask frees each name separately, so the table holds copies, not pointers into
    // opcodes.
    for (int op = 0; op < 256; ++op)
        t->opnames[op] = estrdup(opcodes[op].name);
    if (tracelevel >= 2)
        for (int op = 0; op < 256; ++op)
            warnf("%02X -> %s", op, t->opnames[op]);
    return t;
}

bool saveimage(const task85 &t, std::string *why)
{
    std::string error;
    if (replacefile(mempath, t.memory, MEMSIZE, error))
        return true;
    std::fprintf(stderr, "Tavro: memory image not saved: %s\n", error.c_str());
    if (why != nullptr)
        *why = error;
    return false;
}

bool freetask(task85 *t, std::string *why)
{
    if (t == nullptr)
        return true;
    // Saving reads t->memory and so comes before the release. A machine without memory counts as
    // saved. The release follows even a failed save, so the caller cannot retry with t.
    const bool saved = t->memory == nullptr || saveimage(*t, why);
    releasetask(t);
    return saved;
}

void releasetask(task85 *t)
{
    if (t == nullptr)
        return;
    std::free(t->memory);
    if (t->opnames != nullptr) {
        for (int op = 0; op < 256; ++op)
            std::free(t->opnames[op]);
        std::free(t->opnames);
    }
    std::free(t);
}
