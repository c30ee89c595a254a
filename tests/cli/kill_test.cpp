// The CLI in a child process that is killed, interrupted, or whose reader
// goes away: what was typed must reach the image all the same.

#include "support/child.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Stores 3E 77 at 3000, then an endless loop at 4000 (JMP 4000), leaves the
// memory display and runs the loop; the last keys are never reached.
const std::vector<std::string> ENDLESS = {
    "ESC", "S", "CR", "CR", "3", "0",  "0",   "0", "CR", "3",  "E", "CR", "7", "7", "CR", "ESC", "S", "CR",
    "CR",  "4", "0",  "0",  "0", "CR", "C",   "3", "CR", "0",  "0", "CR", "4", "0", "CR", "ESC", "G", "CR",
    "CR",  "4", "0",  "0",  "0", "CR", "ESC", "S", "CR", "CR", "5", "0",  "0", "0", "CR", "1",   "1", "CR"};

// Runs tavro-cli to its end with `keys` in the environment's TMPDIR, its
// output in files of `dir`; a nonzero `fileLimit` lowers its file size limit.
Finished runcli(const std::string &dir, const std::vector<std::string> &keys, rlim_t fileLimit = 0)
{
    return runchild(TAVRO_CLI, keys, dir, "", fileLimit);
}

// Stores 55 at 5000.
const std::vector<std::string> STORE55 = {"ESC", "S",  "CR", "CR", "5",  "0",  "0",
                                          "0",   "CR", "5",  "5",  "CR", "ESC"};

class KilledCli : public ::testing::Test {
protected:
    void start()
    {
        ChildSetup setup;
        setup.out.path = tmp.file("out.txt");
        child = startchild(TAVRO_CLI, ENDLESS, setup);
        ASSERT_GT(child, 0);
    }

    // Waits until the child shows "WAIT" (the loop is running) and the image
    // holds the stored bytes.
    bool runningWithImageSaved()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string img = readfile(tmp.file("Tavro.mem"));
            const std::string out = readfile(tmp.file("out.txt"));
            if (img.size() == 0x10000 && img.substr(0x3000, 2) == "\x3E\x77" &&
                out.find("WAIT\n") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    int waitForChild()
    {
        const int status = waitchild(child);
        child = 0;
        return status;
    }

    void TearDown() override
    {
        if (child > 0) {
            ::kill(child, SIGKILL);
            waitForChild();
        }
    }

    FreshTmpdir tmp;
    pid_t child = 0;
};

} // namespace

TEST_F(KilledCli, WhatWasStoredSurvivesAKill)
{
    start();
    ASSERT_TRUE(runningWithImageSaved());
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_EQ(waitForChild(), 128 + SIGKILL);

    const std::string img = readfile(tmp.file("Tavro.mem"));
    ASSERT_EQ(img.size(), 0x10000u);
    EXPECT_EQ(img.substr(0x3000, 2), "\x3E\x77");
    EXPECT_EQ(img.substr(0x4000, 3), std::string("\xC3\x00\x40", 3))
        << "the program was saved when the run began";

    const Finished next = runcli(tmp.path(), STORE55);
    EXPECT_EQ(next.status, 0) << "the killed kit's lock is gone with it: " << next.err;
    EXPECT_EQ(readfile(tmp.file("Tavro.mem"))[0x5000], '\x55');
}

TEST_F(KilledCli, SecondKitOnTheImagePressesNothingAndSaysWhoHasIt)
{
    start();
    ASSERT_TRUE(runningWithImageSaved());
    const Finished second = runcli(tmp.path(), STORE55);
    EXPECT_EQ(second.status, 6);
    EXPECT_EQ(second.out, "") << "not even the start text";
    EXPECT_EQ(second.err, "tavro-cli: " + tmp.file("Tavro.mem") + " is in use by another Tavro (process " +
                              std::to_string(child) + ")\n");

    // A kit with a directory of its own runs beside it.
    FreshTmpdir own;
    const Finished beside = runcli(own.path(), STORE55);
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(readfile(own.file("Tavro.mem"))[0x5000], '\x55');

    ASSERT_EQ(::kill(child, SIGTERM), 0);
    EXPECT_EQ(waitForChild(), 3);
    EXPECT_EQ(readfile(tmp.file("Tavro.mem"))[0x5000], '\0');
}

// Ctrl+C, kill and a closed terminal alike.
TEST_F(KilledCli, InterruptEndsTheRunSkipsTheRestAndSaves)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        std::filesystem::remove(tmp.file("Tavro.mem"));
        start();
        ASSERT_TRUE(runningWithImageSaved());
        ASSERT_EQ(::kill(child, sig), 0);
        ASSERT_EQ(waitForChild(), 3);

        const std::string out = readfile(tmp.file("out.txt"));
        EXPECT_EQ(out.substr(out.size() - std::string("WAIT\nCOMAND=\n").size()), "WAIT\nCOMAND=\n")
            << "the interrupted run ends at the prompt and no later key is pressed";
        const std::string img = readfile(tmp.file("Tavro.mem"));
        ASSERT_EQ(img.size(), 0x10000u);
        EXPECT_EQ(img.substr(0x4000, 3), std::string("\xC3\x00\x40", 3));
        EXPECT_EQ(img[0x5000], '\0');
    }
}

// Stores 11 22 at 5000; the reader of the output is gone before the first line.
TEST(ClosedOutput, KeysArePressedTheImageSavedAndTheFailureReported)
{
    FreshTmpdir tmp;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]); // nobody will ever read
    ChildSetup setup;
    setup.out.fd = fds[1];
    setup.err.path = tmp.file("err.txt");
    const pid_t child = startchild(
        TAVRO_CLI, {"ESC", "S", "CR", "CR", "5", "0", "0", "0", "CR", "1", "1", "CR", "2", "2", "CR", "ESC"},
        setup);
    ::close(fds[1]);
    ASSERT_GT(child, 0);
    EXPECT_EQ(waitchild(child), 5) << "128 + the signal when killed by one";
    EXPECT_NE(readfile(tmp.file("err.txt")).find("standard output"), std::string::npos);
    const std::string img = readfile(tmp.file("Tavro.mem"));
    ASSERT_EQ(img.size(), 0x10000u);
    EXPECT_EQ(img.substr(0x5000, 2), "\x11\x22");
}

// The signal of the file size limit is not left to end the kit: the cut log
// is reported in one line and the rest goes on as usual.
TEST(FullDisk, LogThatCannotBeWrittenIsReportedOnceAndTheImageSaved)
{
    FreshTmpdir tmp;
    std::vector<std::string> keys(ENDLESS.begin(), ENDLESS.begin() + 46); // up to the run
    keys.insert(keys.begin(), {"--limit", "20000"});
    keys.insert(keys.end(), STORE55.begin(), STORE55.end());
    const Finished r = runcli(tmp.path(), keys, 300000);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, "tavro-cli: trace log " + tmp.file("TavroLog.txt") +
                         " incomplete, it stops after 300000 bytes: " + std::strerror(EFBIG) + "\n");
    const std::string img = readfile(tmp.file("Tavro.mem"));
    ASSERT_EQ(img.size(), 0x10000u);
    EXPECT_EQ(img.substr(0x4000, 3), std::string("\xC3\x00\x40", 3));
    EXPECT_EQ(img[0x5000], '\x55') << "the keys after the run were pressed";
}
