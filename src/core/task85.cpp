#include "core/task85.h"

#include "core/exec.h"
#include "core/safefile.h"
#include "diag/diag.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string mempath;
std::string logpath;

namespace {

// The directory the system reports for temporary files (TMPDIR honoured),
// with its trailing separator.
std::string tempdir()
{
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) {
        std::fprintf(stderr, "Tavro: no temporary directory (%s); using /tmp\n", ec.message().c_str());
        dir = "/tmp";
    }
    std::string s = dir.string();
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

// Opens the memory image for reading. The temporary directory is shared by
// every user, so a symbolic link planted there is not followed and a file
// that belongs to someone else is not read. Returns -1 when the image is
// missing or refused; a refusal says why on standard error.
int openimage()
{
    const int fd = ::open(mempath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT)
            std::fprintf(stderr, "Tavro: memory image %s not loaded: %s\n", mempath.c_str(),
                         errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
        return -1;
    }
    if (const char *refusal = unsafefile(fd)) {
        std::fprintf(stderr, "Tavro: memory image %s not loaded: %s\n", mempath.c_str(), refusal);
        ::close(fd);
        return -1;
    }
    return fd;
}

void loadimage(task85 &t)
{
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
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

bool writeall(int fd, const std::uint8_t *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

const char *unsafefile(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return "it is not a regular file";
    if (st.st_uid != ::geteuid())
        return "it belongs to another user";
    return nullptr;
}

std::uint8_t packflags(const task85 &t)
{
    return static_cast<std::uint8_t>(t.S << 7 | t.Z << 6 | t.AC << 4 | t.P << 2 | t.CY);
}

void unpackflags(task85 &t, std::uint8_t f)
{
    t.S = (f >> 7) & 1;
    t.Z = (f >> 6) & 1;
    t.AC = (f >> 4) & 1;
    t.P = (f >> 2) & 1;
    t.CY = f & 1;
}

task85 *inittask()
{
    auto *t = static_cast<task85 *>(std::calloc(1, sizeof(task85)));
    if (t == nullptr)
        fatalf("inittask:no mem for task85");
    t->memory = static_cast<std::uint8_t *>(std::malloc(MEMSIZE));
    if (t->memory == nullptr)
        fatalf("inittask:no memory for data");

    const std::string dir = tempdir();
    logpath = dir + "TavroLog.txt";
    mempath = dir + "Tavro.mem";
    loadimage(*t);

    t->PC = 0x4000;
    t->SP = 0x20FF;
    t->S = t->AC = t->P = t->Z = t->CY = 0;
    t->M = t->L = t->H = t->E = t->D = t->C = t->B = t->A = 0;

    clearhandlers(*t);
    t->opnames = static_cast<char **>(std::calloc(256, sizeof(char *)));
    if (t->opnames == nullptr)
        fatalf("inittask:no memory for opnames");
    for (int op = 0; op < 256; ++op)
        t->opnames[op] = estrdup(opcodes[op].name);
    if (tracelevel >= 2)
        for (int op = 0; op < 256; ++op)
            warnf("%02X -> %s", op, t->opnames[op]);
    return t;
}

bool saveimage(const task85 &t, std::string *why)
{
    // Write a new file beside the image and rename it over the old one, so
    // that a failed or interrupted save never destroys the previous image.
    std::string tmp = mempath + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC); // created 0600
    std::string error;
    if (fd < 0) {
        error = std::string("cannot create ") + tmp + ": " + std::strerror(errno);
    } else {
        bool ok = writeall(fd, t.memory, MEMSIZE);
        if (!ok)
            error = std::string("cannot write ") + tmp + ": " + std::strerror(errno);
        if (ok && ::fsync(fd) != 0) {
            ok = false;
            error = std::string("cannot write ") + tmp + ": " + std::strerror(errno);
        }
        if (::close(fd) != 0 && ok) {
            ok = false;
            error = std::string("cannot write ") + tmp + ": " + std::strerror(errno);
        }
        if (ok && ::rename(tmp.c_str(), mempath.c_str()) != 0)
            error = std::string("cannot replace ") + mempath + ": " + std::strerror(errno);
        if (!error.empty())
            ::unlink(tmp.c_str());
    }
    if (error.empty())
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
