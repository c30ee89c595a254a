// The memory image on disk: where the kit keeps its files, and reading and
// writing the 64 KiB image under the safe-file rules.
#include "core/files/image.h"

#include "core/files/safefile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

std::string mempath;
std::string logpath;

std::string kitdir()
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

namespace {

// Opens the memory image for reading under the safe-file rules. Returns -1
// when the image is missing or refused; a refusal says why on standard error.
int openimage()
{
    const char *why = nullptr;
    const int fd = opensafe(mempath, O_RDONLY | O_NONBLOCK, 0, &why);
    if (fd < 0 && why != nullptr)
        std::fprintf(stderr, "Tavro: memory image %s not loaded: %s\n", mempath.c_str(), why);
    return fd;
}

} // namespace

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
