#include "core/trace/logtail.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(std::string &error, const std::string &path)
{
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
}

} // namespace

bool readlogtail(const std::string &path, LogTail &out, std::string &error, std::size_t maxLines,
                 std::size_t block)
{
    out = LogTail{};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return fail(error, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        fail(error, path);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "cannot read " + path + ": it is not a regular file";
        ::close(fd);
        return false;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    out.fileSize = size;
    block = std::max<std::size_t>(block, 1);

    // Blocks from the end, newest first, until they hold the line feed
    // before the first line wanted, or the file's start.
    std::vector<std::string> blocks;
    std::uint64_t at = size;
    std::size_t feeds = 0;
    std::uint64_t start = 0; // where the text begins
    bool found = false;
    // A line feed that ends the file ends the last line; it does not count
    // as the end of a line before it.
    bool first = true;
    while (at > 0 && !found) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block, at));
        at -= want;
        std::string data(want, '\0');
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(fd, data.data() + got, want - got, static_cast<off_t>(at + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n < 0)
                    fail(error, path);
                else
                    error = "cannot read " + path + ": it grew shorter while it was read";
                ::close(fd);
                return false;
            }
            got += static_cast<std::size_t>(n);
        }
        out.bytesRead += want;
        for (std::size_t i = want; i-- > 0;) {
            if (data[i] != '\n')
                continue;
            if (first && at + i == size - 1) {
                first = false;
                continue;
            }
            if (++feeds == maxLines) {
                start = at + i + 1;
                found = true;
                break;
            }
        }
        first = false;
        blocks.push_back(std::move(data));
    }
    ::close(fd);

    std::string text;
    text.reserve(static_cast<std::size_t>(size - std::max(start, at)));
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        text += *it;
    // The blocks began at `at`; the text at `start` (the file's start when
    // no line feed came first).
    out.text = found ? text.substr(static_cast<std::size_t>(start - at)) : std::move(text);
    out.whole = !found;
    out.lines = static_cast<std::size_t>(std::count(out.text.begin(), out.text.end(), '\n'));
    if (!out.text.empty() && out.text.back() != '\n')
        ++out.lines;
    return true;
}
