/*
 * Checks the calls that print a warning or end the program with a message, and the string copy
 * that ends it when memory runs out. The first tests capture the log text and compare it whole,
 * newline included; the later ones read standard error, a temporary file, or the exit status and
 * output of a child process. `logstream`, `stdout` and `diagalloc` are globals shared by the whole
 * process, so a test that swaps one has to put it back or do so in a process that then ends.
 */
#include "diag/diag.h"
#include "support/capture.h"
#include "support/globals.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

TEST(MessageLine, FormatIsFilledAndEndedByANewline)
{
    EXPECT_EQ(logged([] { warnf("WARNING:0x%02X(%s) at %04X not yet emulated!", 0xD3, "out", 0x4000); }),
              "WARNING:0xD3(out) at 4000 not yet emulated!\n");
    EXPECT_EQ(logged([] { warnf("%s", ""); }), "\n");
}

TEST(MessageLine, TrailingColonAppendsTheSystemErrorText)
{
    const std::string expected = std::string("open failed:") + std::strerror(ENOENT) + "\n";
    EXPECT_EQ(logged([] {
                  // Set inside the lambda, right before the call, so that nothing the capture does
                  // beforehand can change the error number.
                  errno = ENOENT;
                  warnf("open failed:");
              }),
              expected);
    // A colon elsewhere in the format is only text.
    EXPECT_EQ(logged([] {
                  errno = ENOENT;
                  warnf("a:b");
              }),
              "a:b\n");
}

TEST(MessageLine, WarningsOutsideARunGoToStandardError)
{
    ASSERT_EQ(logstream, stderr);
    testing::internal::CaptureStderr();
    warnf("SIM not emulated");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SIM not emulated\n");
}

TEST(MessageLine, StandardOutputIsFlushedFirst)
{
    // Standard output and the log are two buffered streams on one file, as
    // on a terminal: what the program printed before the warning must come
    // out before it, though the log's buffer is emptied first here.
    FreshTmpdir tmp;
    const std::string path = tmp.file("both.txt");
    std::FILE *file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // Duplicated descriptors share one file position, so whatever is flushed first comes first in
    // the file. Two separate opens would each start at position 0 and overwrite one another.
    std::FILE *out = ::fdopen(::dup(::fileno(file)), "w");
    std::FILE *log = ::fdopen(::dup(::fileno(file)), "w");
    ASSERT_NE(out, nullptr);
    ASSERT_NE(log, nullptr);
    std::FILE *savedOut = stdout;
    {
        const SavedGlobals saved;
        stdout = out; // glibc lets the standard streams be reassigned
        logstream = log;
        std::fputs("before ", stdout);
        warnf("after");
        // Must be back before `out` is closed, or later prints would go to a closed stream.
        stdout = savedOut;
    }
    std::fclose(log);
    std::fclose(out);
    std::fclose(file);
    EXPECT_EQ(readfile(path), "before after\n");
}

TEST(Estrdup, ReturnsAPrivateCopy)
{
    const char text[] = "mov M,A";
    char *copy = estrdup(text);
    EXPECT_STREQ(copy, text);
    EXPECT_NE(copy, text);
    std::free(copy);
}

using FatalDeathTest = ::testing::Test;

TEST_F(FatalDeathTest, ExitsWithStatusTwoAfterItsMessage)
{
    // The format ends in a newline and the message call adds its own, hence two in the pattern. It
    // is a regular expression, so the brackets are escaped.
    EXPECT_EXIT(fatalf("%02X handled to doJMPS() at %04X newPC:%04X\n", 0x00, 0x4000, 0x1234),
                ::testing::ExitedWithCode(2), "00 handled to doJMPS\\(\\) at 4000 newPC:1234\n\n");
}

TEST_F(FatalDeathTest, EstrdupOutOfMemoryNamesTheFirstTwentyCharacters)
{
    EXPECT_EXIT(
        {
            diagalloc = [](std::size_t) -> void * {
                errno = ENOMEM;
                return nullptr;
            };
            estrdup("abcdefghijklmnopqrstuvwxyz");
        },
        ::testing::ExitedWithCode(2),
        std::string("estrdup\\(\"abcdefghijklmnopqrst\"\\) failed:") + std::strerror(ENOMEM));
}
