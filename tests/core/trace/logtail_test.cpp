// The trace log viewer's reader: the last lines of the log, found from the
// file's end, and no more of a large log read than those lines need.
#include "core/trace/logtail.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// "line 1\n" to "line N\n".
std::string numbered(int first, int last)
{
    std::string text;
    for (int i = first; i <= last; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

} // namespace

TEST(LogTail, TheLastLinesWhateverTheBlocks)
{
    FreshTmpdir tmp;
    const std::string path = tmp.file("log.txt");
    const struct {
        const char *what;
        std::string file;
        std::size_t maxLines;
        std::size_t block;
        std::string text;
        std::size_t lines;
        bool whole;
    } cases[] = {
        {"empty", "", 3, 4, "", 0, true},
        {"fewer lines than wanted", numbered(1, 2), 3, 4, numbered(1, 2), 2, true},
        {"exactly as many", numbered(1, 3), 3, 4, numbered(1, 3), 3, true},
        {"more, small blocks", numbered(1, 9), 3, 4, numbered(7, 9), 3, false},
        {"more, one block", numbered(1, 9), 3, 4096, numbered(7, 9), 3, false},
        // A block boundary right after a line feed.
        {"block of one byte", numbered(1, 5), 2, 1, numbered(4, 5), 2, false},
        {"last line without a line feed", numbered(1, 4) + "line 5", 2, 3, "line 4\nline 5", 2, false},
        {"blank lines count", "a\n\n\nb\n", 3, 2, "\n\nb\n", 3, false},
    };
    for (const auto &c : cases) {
        writefile(path, c.file);
        LogTail tail;
        std::string error;
        ASSERT_TRUE(readlogtail(path, tail, error, c.maxLines, c.block)) << c.what << ": " << error;
        EXPECT_EQ(tail.text, c.text) << c.what;
        EXPECT_EQ(tail.lines, c.lines) << c.what;
        EXPECT_EQ(tail.whole, c.whole) << c.what;
        EXPECT_EQ(tail.fileSize, c.file.size()) << c.what;
    }
}

// A log of 128 MiB, the most a run writes, with its lines at the end: the
// viewer's 10,000 lines are found in the last blocks, the rest never read.
TEST(LogTail, ALargeLogIsReadOnlyAsFarAsItsLastLines)
{
    FreshTmpdir tmp;
    const std::string path = tmp.file("TavroLog.txt");
    constexpr off_t SIZE = off_t{128} << 20;
    const std::string last = numbered(1, 20000);
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // A sparse file: the lines at its end, zeros (no line feed) before.
        ASSERT_EQ(::ftruncate(fd, SIZE - static_cast<off_t>(last.size())), 0);
        ASSERT_EQ(::lseek(fd, 0, SEEK_END), SIZE - static_cast<off_t>(last.size()));
        ASSERT_EQ(::write(fd, last.data(), last.size()), static_cast<ssize_t>(last.size()));
        ::close(fd);
    }
    LogTail tail;
    std::string error;
    ASSERT_TRUE(readlogtail(path, tail, error)) << error;
    EXPECT_EQ(tail.fileSize, static_cast<std::uint64_t>(SIZE));
    EXPECT_EQ(tail.lines, LOGTAIL_LINES);
    EXPECT_FALSE(tail.whole);
    EXPECT_EQ(tail.text, numbered(20000 - static_cast<int>(LOGTAIL_LINES) + 1, 20000));
    // What the lines take, rounded up to whole blocks of 64 KiB.
    constexpr std::uint64_t BLOCK = 1 << 16;
    EXPECT_LE(tail.bytesRead, (tail.text.size() / BLOCK + 2) * BLOCK);
}

TEST(LogTail, AMissingLogOrAFolderIsRefusedWithTheReason)
{
    FreshTmpdir tmp;
    LogTail tail;
    std::string error;
    EXPECT_FALSE(readlogtail(tmp.file("none.txt"), tail, error));
    EXPECT_EQ(error, "cannot read " + tmp.file("none.txt") + ": No such file or directory");
    EXPECT_FALSE(readlogtail(tmp.path(), tail, error));
    EXPECT_EQ(error, "cannot read " + tmp.path() + ": it is not a regular file");
}
