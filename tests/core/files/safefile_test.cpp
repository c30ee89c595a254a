// The safe-file rules on their own: which files are opened and which are
// refused with what reason, and replacing a file whole or not at all.
#include "support/tmpdir.h"

#include "core/files/safefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(SafeFile, OpensOwnRegularFilesAndRefusesEverythingElse)
{
    // Each row of the table asks for one name in this directory. The link points at the plain
    // file, which opens under its own name, so a refusal of "link" can only come from the link
    // itself.
    FreshTmpdir tmp;
    writefile(tmp.file("plain"), "x");
    fs::create_symlink(tmp.file("plain"), tmp.file("link"));
    fs::create_directory(tmp.file("dir"));
    ASSERT_EQ(::mkfifo(tmp.file("fifo").c_str(), 0600), 0);

    struct Case {
        const char *name;
        int flags;
        const char *why; // nullptr: opened, or missing without a reason
        bool opens;
    };
    for (const Case &c : {
             // A missing file opened without O_CREAT comes back with no reason, while a failed
             // create does carry the system's text. The fifo is opened with O_NONBLOCK because a
             // read-only open would otherwise wait for a writer and hang the test.
             Case{"plain", O_RDONLY, nullptr, true},
             Case{"new", O_RDWR | O_CREAT, nullptr, true},
             Case{"missing", O_RDONLY, nullptr, false},
             Case{"link", O_RDONLY, "it is a symbolic link", false},
             Case{"dir", O_RDONLY, "it is not a regular file", false},
             Case{"fifo", O_RDONLY | O_NONBLOCK, "it is not a regular file", false},
             Case{"nodir/file", O_RDWR | O_CREAT, "No such file or directory", false},
         }) {
        // Starting from "unset" shows that opensafe sets the reason to nullptr itself when it has
        // none to give.
        const char *why = "unset";
        const int fd = opensafe(tmp.file(c.name), c.flags, 0600, &why);
        EXPECT_EQ(fd >= 0, c.opens) << c.name;
        if (c.why == nullptr)
            EXPECT_EQ(why, nullptr) << c.name;
        else
            EXPECT_STREQ(why, c.why) << c.name;
        if (fd >= 0)
            ::close(fd);
    }
    EXPECT_EQ(readfile(tmp.file("plain")), "x") << "the link's target is untouched";
}

TEST(SafeFile, ReplaceWritesTheWholeFileAndLeavesNoTemporaryBehind)
{
    FreshTmpdir tmp;
    const std::string path = tmp.file("image");
    writefile(path, "old");
    std::string error = "unset";
    // The length is passed separately: "new bytes" is 9 characters, without the closing zero.
    ASSERT_TRUE(replacefile(path, "new bytes", 9, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(readfile(path), "new bytes");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The iterator leaves out "." and "..", so 1 means the image alone; a leftover temporary would
    // make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

TEST(SafeFile, FailedReplaceNamesTheStepAndKeepsTheOldFile)
{
    FreshTmpdir tmp;
    std::string error;
    EXPECT_FALSE(replacefile(tmp.file("nodir/image"), "x", 1, error));
    // rfind with position 0 tests only for a prefix. The temporary's name is the target's plus a
    // dot and a varying ending, so the message can be matched only that far.
    EXPECT_EQ(error.rfind("cannot create " + tmp.file("nodir/image."), 0), 0u) << error;

    // A directory in the way: the new file is written, the rename fails.
    const std::string path = tmp.file("busy");
    fs::create_directory(path);
    writefile(path + "/keep", "k");
    EXPECT_FALSE(replacefile(path, "x", 1, error));
    EXPECT_EQ(error.rfind("cannot replace " + path + ": ", 0), 0u) << error;
    EXPECT_EQ(readfile(path + "/keep"), "k");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1)
        << "the temporary file is removed";
}

} // namespace
