// The trace log as a file: each run's a new one, the refusals kept, and a
// log cut short by a file size limit reported once instead of silently.
#include "core/cpu/exec.h"
#include "core/files/image.h"
#include "core/trace/logfile.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Lowers the file size limit of this process, with the signal that would
// end it ignored, for the object's lifetime.
class FileSizeLimit {
public:
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without special rights.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // With the signal ignored, a write past the limit fails with EFBIG instead of ending the
        // process, and that is the error the log has to report.
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved;
        lower.rlim_cur = bytes;
        ok = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    // The limit goes back up before the old handler returns, so no write in between can meet the
    // low limit with the signal active.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    bool ok = false;

private:
    rlimit saved{};
    void (*oldHandler)(int) = nullptr;
};

// Returns 0 when the path cannot be examined. lstat looks at the name itself and does not follow a
// symbolic link.
ino_t inode(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

using LogFile = MachineTest;

} // namespace

TEST_F(LogFile, RunStartsANewFileAndReusesAnEmptyOne)
{
    poke(0x4000, {0x00, 0xCF});
    writefile(logpath, "the last run's lines\n");
    const std::string keep = tmp.file("kept.txt");
    // A second hard link to the same file: had the run truncated or overwritten the log in place,
    // kept.txt would have changed with it.
    ASSERT_EQ(::link(logpath.c_str(), keep.c_str()), 0);
    EXPECT_EQ(runtask(*t, display), RUN_STOPPED);
    EXPECT_EQ(readfile(keep), "the last run's lines\n") << "the old file is not rewritten in place";
    EXPECT_EQ(countlines(logtext()), 2);
    struct stat st {};
    ASSERT_EQ(::stat(logpath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    writefile(logpath, "");
    // An empty log holds nothing worth keeping apart, so the next run must write into that very
    // file, which an unchanged inode number shows.
    const ino_t empty = inode(logpath);
    // The first run has moved PC to the stop, so it is set back to execute both instructions
    // again.
    t->PC = 0x4000;
    EXPECT_EQ(runtask(*t, display), RUN_STOPPED);
    EXPECT_EQ(inode(logpath), empty);
    EXPECT_EQ(countlines(logtext()), 2);
    EXPECT_TRUE(takelogtrouble().text.empty());
}

TEST_F(LogFile, AnotherUsersLogIsNeitherRemovedNorWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file away";
    poke(0x4000, {0xCF});
    writefile(logpath, "someone else's\n");
    // The test runs as root, whom file permissions would not keep from writing. The refusal
    // therefore has to come from a check of the owner.
    ASSERT_EQ(::chown(logpath.c_str(), 65534, 65534), 0);
    const ino_t theirs = inode(logpath);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runtask(*t, display), RUN_STOPPED);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("another user"), std::string::npos) << err;
    EXPECT_EQ(inode(logpath), theirs);
    EXPECT_EQ(logtext(), "someone else's\n");
    const logtrouble trouble = takelogtrouble();
    EXPECT_NE(trouble.text.find("another user"), std::string::npos);
    EXPECT_TRUE(trouble.onstderr) << "already said where the lines went";
}

TEST_F(LogFile, LogCutShortByTheFileSizeLimitIsReportedOnce)
{
    constexpr rlim_t LIMIT = 100000;
    runcontrol control;
    control.limit = 5000; // NOPs: about 430,000 bytes of trace
    {
        // The inner block ends the limit before the log is examined and before the second run,
        // which needs the full size.
        FileSizeLimit limit(LIMIT);
        ASSERT_TRUE(limit.ok);
        // Reaching control.limit is reported as RUN_INTERRUPTED, here and in the second run, so
        // this result does not point to the log trouble.
        EXPECT_EQ(runtask(*t, display, &control), RUN_INTERRUPTED);
        EXPECT_EQ(control.executed, 5000u) << "the run goes on to its end";
    }
    // The log is filled to the last byte allowed, even if that cuts a line in the middle.
    EXPECT_EQ(logtext().size(), LIMIT);
    const logtrouble trouble = takelogtrouble();
    EXPECT_EQ(trouble.text,
              "trace log " + logpath + " incomplete, it stops after 100000 bytes: " + std::strerror(EFBIG));
    EXPECT_FALSE(trouble.onstderr);
    // Taking the trouble also clears it, so a second call finds nothing.
    EXPECT_TRUE(takelogtrouble().text.empty()) << "once per run";

    t->PC = 0x4000;
    EXPECT_EQ(runtask(*t, display, &control), RUN_INTERRUPTED);
    EXPECT_EQ(countlines(logtext()), 5000);
    EXPECT_TRUE(takelogtrouble().text.empty()) << "a complete log reports nothing";
}

TEST_F(LogFile, StepThatCannotAppendIsReported)
{
    // A step appends to the existing log, which already fills the limit of 2000 bytes. The message
    // counts only what this step wrote, hence 0 and not 2000, and the instruction is still
    // executed.
    writefile(logpath, std::string(2000, 'x'));
    FileSizeLimit limit(2000);
    ASSERT_TRUE(limit.ok);
    EXPECT_EQ(steptask(*t, display), STEP_EXECUTED);
    EXPECT_NE(takelogtrouble().text.find("stops after 0 bytes"), std::string::npos);
}
