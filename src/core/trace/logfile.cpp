#include "core/trace/logfile.h"

#include "core/cpu/task85.h"
#include "core/files/image.h"
#include "core/files/safefile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t BLOCK = logblock::SIZE;
constexpr std::size_t ROOM = BLOCK + logblock::OVERRUN; // what the block holds

// The one open log: its file, what reached it and the first failure.
struct logsink {
    int fd = -1;
    std::uint64_t written = 0;
    int error = 0;
};

// After the first failure the rest of the run's lines are dropped, so a
// full disk neither slows the run nor gives a log with a hole in it.
void writeblock(logsink &s, const char *data, std::size_t size)
{
    std::size_t done = 0;
    while (s.error == 0 && done < size) {
        const ssize_t n = ::write(s.fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            s.error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
        s.written += static_cast<std::uint64_t>(n);
    }
}

// Plain data with nothing to destroy: when exit() ends the process with a
// log open (a fatal error in a run), flushatexit still finds the sink and
// the block whole and puts the log's last lines on disk.
logsink sink;
logblock &block = openblock;
logtrouble trouble;

// The block lies in a huge page where the system offers them, its pages
// mapped in one go where it does not. Filled line by line, each small page
// would cost a fault, and in a virtual machine the first touch of every
// page is dear: for a mebibyte of small pages that is a good part of a
// short traced run's time, for one huge page almost nothing.
char *newblock()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t HUGEPAGE = 2 << 20;
    static_assert(ROOM <= HUGEPAGE);
    // Twice the size, so that a whole aligned huge page lies inside; the
    // rest is given back.
    void *p = ::mmap(nullptr, 2 * HUGEPAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
        char *const raw = static_cast<char *>(p);
        const std::size_t lead = (HUGEPAGE - reinterpret_cast<std::uintptr_t>(raw) % HUGEPAGE) % HUGEPAGE;
        char *const data = raw + lead;
        if (lead != 0)
            ::munmap(raw, lead);
        ::munmap(data + HUGEPAGE, HUGEPAGE - lead);
        ::madvise(data, HUGEPAGE, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
        ::madvise(data, ROOM, MADV_POPULATE_WRITE);
#endif
        return data;
    }
#endif
    return static_cast<char *>(std::malloc(ROOM));
}

void writeout()
{
    writeblock(sink, block.data, block.used);
    block.used = 0;
}

// Writes out the block's first mebibyte once it is full, the bytes past it
// moving to its start: every write of a long log is then a whole mebibyte
// at a mebibyte's offset in the file, from the block's page-aligned start,
// which is where the kernel copies into its page cache fastest.
void spill()
{
    if (block.used < BLOCK)
        return;
    writeblock(sink, block.data, BLOCK);
    block.used -= BLOCK;
    std::memcpy(block.data, block.data + BLOCK, block.used);
}

void appendblock(const char *data, std::size_t size)
{
    while (size > 0) {
        spill();
        const std::size_t n = std::min(size, BLOCK - block.used);
        std::memcpy(block.data + block.used, data, n);
        block.used += n;
        data += n;
        size -= n;
    }
}

// The open log's FILE is unbuffered: every message written through it comes
// here at once and joins the trace lines in the order they were written.
ssize_t sinkwrite(void *, const char *data, std::size_t size)
{
    appendblock(data, size);
    return static_cast<ssize_t>(size);
}

int sinkclose(void *)
{
    writeout();
    if (::close(sink.fd) != 0 && sink.error == 0)
        sink.error = errno;
    sink.fd = -1;
    block.file = nullptr;
    return 0;
}

void flushatexit()
{
    if (block.file != nullptr)
        writeout();
}

int openflags(bool fresh) { return O_RDWR | O_NOFOLLOW | O_CLOEXEC | (fresh ? 0 : O_APPEND); }

// A run's log is a new file: truncating a long old one in place makes the
// file system flush all of it at close, which the image's save then waits
// for. An existing file is removed only once it has passed the same checks
// as any file opened here; an empty one is simply reused.
int openfresh(const char *&refusal)
{
    const char *path = logpath.c_str();
    int fd = ::open(path, openflags(true));
    if (fd >= 0) {
        struct stat st {};
        if ((refusal = unsafefile(fd)) != nullptr || (::fstat(fd, &st) == 0 && st.st_size == 0))
            return fd;
        ::close(fd);
        if (::unlink(path) != 0 && errno != ENOENT) {
            // Cannot be replaced (a directory the user may write files in
            // but not change): empty it in place.
            fd = ::open(path, openflags(true));
            if (fd >= 0 && (refusal = unsafefile(fd)) == nullptr && ::ftruncate(fd, 0) != 0)
                refusal = std::strerror(errno);
            return fd;
        }
    } else if (errno != ENOENT) {
        refusal = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return -1;
    }
    // Created here or not at all: whatever appeared in the meantime is
    // someone else's.
    fd = ::open(path, openflags(true) | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        refusal = errno == EEXIST ? "another file took its place while it was being replaced"
                                  : std::strerror(errno);
    else
        refusal = unsafefile(fd);
    return fd;
}

} // namespace

std::FILE *openlog(bool fresh)
{
    trouble = logtrouble{};
    const char *refusal = nullptr;
    int fd;
    if (fresh) {
        fd = openfresh(refusal);
    } else {
        fd = ::open(logpath.c_str(), openflags(false) | O_CREAT, 0600);
        if (fd < 0)
            refusal = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        else
            refusal = unsafefile(fd);
    }
    std::FILE *f = nullptr;
    if (refusal == nullptr && block.data == nullptr) {
        block.data = newblock();
        if (block.data == nullptr)
            refusal = std::strerror(ENOMEM);
        else
            std::atexit(flushatexit);
    }
    if (refusal == nullptr) {
        sink = logsink{fd, 0, 0};
        block.used = 0;
        f = ::fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, sinkwrite, nullptr, sinkclose});
        if (f == nullptr)
            refusal = std::strerror(errno);
        else
            std::setvbuf(f, nullptr, _IONBF, 0);
        block.file = f;
    }
    if (f == nullptr) {
        if (fd >= 0)
            ::close(fd);
        trouble.text = "trace log " + logpath + " not opened: " + refusal;
        trouble.onstderr = true;
        std::fprintf(stderr, "Tavro: log %s not opened: %s; writing to standard error\n", logpath.c_str(),
                     refusal);
        return nullptr;
    }
    return f;
}

logblock openblock;

char *logspill()
{
    spill();
    return block.data + block.used;
}

void closelog(std::FILE *log)
{
    std::fclose(log); // writes the last block and waits for it
    if (sink.error == 0)
        return;
    trouble.text = "trace log " + logpath + " incomplete, it stops after " + std::to_string(sink.written) +
                   " bytes: " + std::strerror(sink.error);
    trouble.onstderr = false;
}

logtrouble takelogtrouble() { return std::exchange(trouble, logtrouble{}); }
