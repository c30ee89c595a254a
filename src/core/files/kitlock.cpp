#include "core/files/kitlock.h"

#include "core/files/safefile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A holder writes its name right after taking the lock; a kit that finds
// the lock taken waits this long for the name to appear.
constexpr auto HOLDER_WAIT = std::chrono::seconds(2);
constexpr auto HOLDER_POLL = std::chrono::milliseconds(10);

} // namespace

KitLock::~KitLock() { release(); }

void KitLock::release()
{
    if (fd >= 0)
        ::close(fd); // closing the only descriptor drops the flock
    fd = -1;
}

KitLock::Outcome KitLock::acquire(const std::string &dir, const std::string &name)
{
    release();
    file = dir + FILENAME;
    pid = 0;
    program.clear();
    why.clear();
    // Never inherited: a child (a help browser) must not keep the lock
    // after its parent ends.
    const int f = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (f < 0) {
        why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return Refused;
    }
    if (const char *refusal = unsafefile(f)) {
        why = refusal;
        ::close(f);
        return Refused;
    }
    int rc;
    while ((rc = ::flock(f, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
    if (rc != 0) {
        if (errno == EWOULDBLOCK) {
            readHolder(f);
            ::close(f);
            return Busy;
        }
        why = std::strerror(errno);
        ::close(f);
        return Refused;
    }
    fd = f;
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%ld %s\n", static_cast<long>(::getpid()), name.c_str());
    // The name is a courtesy to the next kit (a short write leaves a line
    // without its newline, which a reader takes for no name); failing to
    // write it changes nothing about the lock. It is written over the last
    // holder's line and what is left of that cut off after, so the file is
    // never emptied: emptying a file makes the file system write it out at
    // close, a wait at every start.
    struct stat st {};
    [[maybe_unused]] const bool named = n > 0 && static_cast<std::size_t>(n) < sizeof text &&
                                        ::pwrite(fd, text, static_cast<std::size_t>(n), 0) == n &&
                                        ::fstat(fd, &st) == 0 && (st.st_size <= n || ::ftruncate(fd, n) == 0);
    return Held;
}

void KitLock::readHolder(int other)
{
    const auto deadline = std::chrono::steady_clock::now() + HOLDER_WAIT;
    for (;;) {
        char text[64] = {};
        const ssize_t n = ::pread(other, text, sizeof text - 1, 0);
        char name[sizeof text] = {};
        long id = 0;
        // Complete once the holder's line, newline included, is there.
        if (n > 0 && std::memchr(text, '\n', static_cast<std::size_t>(n)) != nullptr &&
            std::sscanf(text, "%ld %63[^\n]", &id, name) == 2 && id > 0) {
            pid = id;
            program = name;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(HOLDER_POLL);
    }
}
