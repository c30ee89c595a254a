/*
 * Checks files through their open descriptor and replaces them by renaming a finished copy.
 * opensafe passes its new descriptor to unsafefile, so the check and later reads concern the same
 * file even if the path changes meanwhile. replacefile sends the data through writeall, syncs and
 * closes, and renames only when all of that succeeded.
 */
#include "core/files/safefile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool writeall(int fd, const void *bytes, std::size_t size)
{
    const auto *data = static_cast<const std::uint8_t *>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // EINTR means a signal came before any byte was written, so the same call is repeated
        // unchanged.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // After 100 of 300 bytes, the next call writes the remaining 200 from data + 100.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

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

int opensafe(const std::string &path, int flags, mode_t mode, const char **why)
{
    *why = nullptr;
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == ENOENT && (flags & O_CREAT) == 0)
            return -1;
        *why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return -1;
    }
    if (const char *refusal = unsafefile(fd)) {
        *why = refusal;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool replacefile(const std::string &path, const void *data, std::size_t size, std::string &error)
{
    // mkostemp overwrites the six X in place, so tmp then holds the real name. Staying in the same
    // directory keeps the rename within one file system.
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC); // created 0600
    if (fd < 0) {
        error = std::string("cannot create ") + tmp + ": " + std::strerror(errno);
        return false;
    }
    error.clear();
    bool ok = writeall(fd, data, size);
    if (!ok)
        error = std::string("cannot write ") + tmp + ": " + std::strerror(errno);
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = std::string("cannot write ") + tmp + ": " + std::strerror(errno);
    }
    // Closes even after a failed write, but keeps the earlier error text.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = std::string("cannot write ") + tmp + ": " + std::strerror(errno);
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0)
        error = std::string("cannot replace ") + path + ": " + std::strerror(errno);
    if (error.empty())
        return true;
    ::unlink(tmp.c_str());
    return false;
}
