#include "core/logfile.h"

#include "core/safefile.h"
#include "core/task85.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The log is written in blocks of this size; a long traced run then costs
// one write call per mebibyte.
constexpr std::size_t BLOCK = 1 << 20;

// The one open log: its file, what reached it and the first failure.
struct logsink {
    int fd = -1;
    std::uint64_t written = 0;
    int error = 0;
};

// Both outlive every static destructor: exit() after a fatal error flushes
// the open log through them last of all.
logsink sink;
char buffer[BLOCK];
logtrouble trouble;

// After the first failure the rest of the run's lines are dropped, so a
// full disk neither slows the run nor gives a log with a hole in it.
ssize_t sinkwrite(void *cookie, const char *data, std::size_t size)
{
    auto *s = static_cast<logsink *>(cookie);
    std::size_t done = 0;
    while (s->error == 0 && done < size) {
        const ssize_t n = ::write(s->fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            s->error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
        s->written += static_cast<std::uint64_t>(n);
    }
    return static_cast<ssize_t>(size);
}

int sinkclose(void *cookie)
{
    auto *s = static_cast<logsink *>(cookie);
    if (::close(s->fd) != 0 && s->error == 0)
        s->error = errno;
    s->fd = -1;
    return 0;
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
    if (refusal == nullptr) {
        sink = logsink{fd, 0, 0};
        f = ::fopencookie(&sink, "w", cookie_io_functions_t{nullptr, sinkwrite, nullptr, sinkclose});
        if (f == nullptr)
            refusal = std::strerror(errno);
        else
            std::setvbuf(f, buffer, _IOFBF, BLOCK);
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

void closelog(std::FILE *log)
{
    std::fclose(log); // writes the last block through sinkwrite
    if (sink.error == 0)
        return;
    trouble.text = "trace log " + logpath + " incomplete, it stops after " + std::to_string(sink.written) +
                   " bytes: " + std::strerror(sink.error);
    trouble.onstderr = false;
}

logtrouble takelogtrouble() { return std::exchange(trouble, logtrouble{}); }
