#include "monitor/autosave.h"
#include "monitor/monitor.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

struct SilentHost : MonitorHost {
    void showDisplay() override {}
    bool readCtl() override { return false; }
};

// A clock the test moves by hand.
AutoSaver::clock::time_point fakeNow;
AutoSaver::clock::time_point readFakeClock() { return fakeNow; }

class AutoSave : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        monitor.task = t;
        saver = std::make_unique<AutoSaver>(*t);
        saver->now = readFakeClock;
        fakeNow = AutoSaver::clock::time_point{} + std::chrono::hours(1);
    }

    // Presses the keys of a token string ("S", "CR", hex digits, "ESC") and
    // tells the saver after each, as a host does.
    void keys(std::initializer_list<const char *> tokens)
    {
        for (const std::string tok : tokens) {
            if (tok == "CR")
                monitor.crKey();
            else if (tok == "ESC")
                monitor.escKey();
            else if (tok == "S")
                monitor.sKey();
            else if (tok == "G")
                monitor.gKey();
            else if (tok == "M")
                monitor.mKey();
            else
                for (char c : tok)
                    monitor.hexKey(c);
            saver->afterKey(monitor);
        }
    }

    void advanceClock(int seconds) { fakeNow += std::chrono::seconds(seconds); }
    std::string image() const { return readfile(mempath); }

    SilentHost host;
    KeypadMonitor monitor{host};
    std::unique_ptr<AutoSaver> saver;
};

} // namespace

TEST_F(AutoSave, NothingIsWrittenWhileMemoryIsUnchanged)
{
    keys({"ESC", "S", "CR", "CR", "4", "0", "0", "0", "CR", "CR", "CR", "ESC"});
    advanceClock(60);
    saver->tick(monitor);
    EXPECT_EQ(saver->saves(), 0);
    EXPECT_FALSE(std::filesystem::exists(mempath));
}

TEST_F(AutoSave, LeavingTheMemoryDisplaySavesWhatWasTyped)
{
    keys({"ESC", "S", "CR", "CR", "4", "0", "0", "0", "CR", "3E", "CR", "41", "CR"});
    EXPECT_EQ(saver->saves(), 0) << "a quick stretch of typing is not saved byte by byte";
    keys({"ESC"});
    EXPECT_EQ(saver->saves(), 1);
    const std::string img = image();
    ASSERT_EQ(img.size(), MEMSIZE);
    EXPECT_EQ(img.substr(0x4000, 2), "\x3E\x41");
}

TEST_F(AutoSave, LongByteEntryIsSavedEveryFewSeconds)
{
    keys({"ESC", "S", "CR", "CR", "4", "0", "0", "0", "CR", "11", "CR"});
    advanceClock(1);
    keys({"22", "CR"});
    EXPECT_EQ(saver->saves(), 0);
    advanceClock(2); // the first unsaved byte is now three seconds old
    keys({"33"});
    EXPECT_EQ(saver->saves(), 1) << "the next key saves what was stored so far";
    EXPECT_EQ(image().substr(0x4000, 3), std::string("\x11\x22\x00", 3));
    keys({"CR", "44", "CR"});
    EXPECT_EQ(saver->saves(), 1);

    // The user stops typing: the periodic tick saves the last bytes.
    saver->tick(monitor);
    EXPECT_EQ(saver->saves(), 1);
    advanceClock(3);
    saver->tick(monitor);
    EXPECT_EQ(saver->saves(), 2);
    EXPECT_EQ(image().substr(0x4000, 4), "\x11\x22\x33\x44");
}

TEST_F(AutoSave, FinishedFillIsSavedAtOnce)
{
    keys({"ESC", "M", "CR", "S", "CR", "A", "5", "CR", "3", "0", "0", "0", "CR", "3", "0", "0", "F", "CR"});
    ASSERT_EQ(monitor.display, "DONE");
    EXPECT_EQ(saver->saves(), 1);
    EXPECT_EQ(image().substr(0x3000, 16), std::string(16, '\xA5'));
}

TEST_F(AutoSave, NeverDuringARunButWhenItEnds)
{
    // STA 3000h stores A, then the program loops until the budget ends it.
    poke(0x4000, {0x3E, 0x77, 0x32, 0x00, 0x30, 0xC3, 0x05, 0x40});
    saver = std::make_unique<AutoSaver>(*t); // the program came with the image
    saver->now = readFakeClock;
    runcontrol control;
    control.limit = 5 * runcontrol::SLICE;
    int savesDuringRun = -1;
    control.onslice = [&] {
        saver->afterKey(monitor);
        advanceClock(10);
        saver->tick(monitor);
        savesDuringRun = saver->saves();
    };
    monitor.control = &control;
    keys({"ESC", "G", "CR", "CR", "4", "0", "0", "0", "CR"});
    EXPECT_EQ(savesDuringRun, 0);
    EXPECT_EQ(monitor.lastRun(), RUN_INTERRUPTED);
    EXPECT_EQ(saver->saves(), 1);
    EXPECT_EQ(image()[0x3000], '\x77');
}

TEST_F(AutoSave, FailedSaveIsReportedAndRetriedLater)
{
    const std::string good = mempath;
    mempath = tmp.file("missing/Tavro.mem");
    testing::internal::CaptureStderr();
    keys({"ESC", "M", "CR", "S", "CR", "0", "1", "CR", "3", "0", "0", "0", "CR", "3", "0", "0", "0", "CR"});
    keys({"ESC", "M"}); // another command right after: no second attempt yet
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(saver->saves(), 0);
    EXPECT_NE(saver->lastError().find("cannot create"), std::string::npos) << saver->lastError();
    EXPECT_EQ(countlines(err), 1) << err;

    mempath = good;
    advanceClock(3);
    keys({"ESC"});
    EXPECT_EQ(saver->saves(), 1);
    EXPECT_EQ(saver->lastError(), "");
    EXPECT_EQ(image()[0x3000], '\x01');
}
