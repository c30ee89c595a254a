// The lock beside the image: one holder at a time, its name for the others,
// and the same refusals as the image itself.
#include "core/files/kitlock.h"

#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// dir() hands acquire the directory with its trailing slash, and lockfile() names the file
// expected inside it, so a test can plant or read that file without going through the lock.
class KitLockTest : public ::testing::Test {
protected:
    std::string dir() const { return tmp.path() + "/"; }
    std::string lockfile() const { return tmp.file(KitLock::FILENAME); }
    FreshTmpdir tmp;
};

} // namespace

TEST_F(KitLockTest, SecondKitFindsTheFirstByNameUntilItLetsGo)
{
    KitLock first;
    ASSERT_EQ(first.acquire(dir(), "tavro"), KitLock::Held) << first.reason();
    struct stat st {};
    // lstat does not follow links, so S_ISREG holds only if the lock file itself is a regular
    // file.
    ASSERT_EQ(::lstat(lockfile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second open of the file is a second holder to flock, even in one process.
    KitLock second;
    // The refused lock learns pid and program from the text the first one wrote, so the pid is
    // this very process's.
    EXPECT_EQ(second.acquire(dir(), "tavro-cli"), KitLock::Busy);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(second.holderPid(), static_cast<long>(::getpid()));
    EXPECT_EQ(second.holderProgram(), "tavro");

    // After the release the roles swap: the second object takes the lock, and the first, used
    // again, is refused and told the new name.
    first.release();
    EXPECT_EQ(second.acquire(dir(), "tavro-cli"), KitLock::Held);
    EXPECT_EQ(readfile(lockfile()), std::to_string(::getpid()) + " tavro-cli\n")
        << "the new holder's name replaces the old one's";
    EXPECT_EQ(first.acquire(dir(), "tavro"), KitLock::Busy);
    EXPECT_EQ(first.holderProgram(), "tavro-cli");
}

TEST_F(KitLockTest, StaleNameOfAnEndedHolderIsNoLock)
{
    // The file names a holder, but nobody has it locked with flock, so its text alone must not
    // make acquire answer Busy.
    writefile(lockfile(), "999999 tavro\n");
    ::chmod(lockfile().c_str(), 0600);
    KitLock lock;
    EXPECT_EQ(lock.acquire(dir(), "tavro-cli"), KitLock::Held);
}

TEST_F(KitLockTest, UnsafeLockFilesAreRefusedAndLeftAlone)
{
    const std::string victim = tmp.file("victim");
    writefile(victim, "keep me\n");
    const struct {
        const char *what;
        void (*plant)(const std::string &file, const std::string &victim);
        const char *reason;
    } cases[] = {
        {"symbolic link",
         [](const std::string &f, const std::string &v) { std::filesystem::create_symlink(v, f); },
         "symbolic link"},
        {"named pipe",
         [](const std::string &f, const std::string &) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         "not a regular file"},
        {"another user's file",
         [](const std::string &f, const std::string &) {
             writefile(f, "");
             ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
         },
         "another user"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "another user's file" && ::geteuid() != 0)
            continue; // only root can give a file away
        // remove_all deletes a planted link and not its target, so the victim outlives each round
        // and the last check can show that nothing was written through the link.
        std::filesystem::remove_all(lockfile());
        c.plant(lockfile(), victim);
        KitLock lock;
        EXPECT_EQ(lock.acquire(dir(), "tavro"), KitLock::Refused);
        EXPECT_NE(lock.reason().find(c.reason), std::string::npos) << lock.reason();
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(readfile(victim), "keep me\n");
    }
}
