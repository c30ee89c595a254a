#include "core/files/image.h"
#include "keypad.h"
#include "monitor/autosave.h"
#include "monitor/monitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

// A clock the test moves by hand.
AutoSaver::clock::time_point fakeNow;
AutoSaver::clock::time_point readFakeClock() { return fakeNow; }

// The keypad with a saver told after every key, as the hosts do.
class AutoSave : public KeypadTest {
protected:
    void SetUp() override
    {
        KeypadTest::SetUp();
        fakeNow = AutoSaver::clock::time_point{} + std::chrono::hours(1);
        startSaver();
    }

    // The saver takes memory as it is now to be what the image holds.
    void startSaver()
    {
        saver = std::make_unique<AutoSaver>(*t);
        saver->now = readFakeClock;
    }

    void keyPressed() override { saver->afterKey(m); }
    void advanceClock(int seconds) { fakeNow += std::chrono::seconds(seconds); }
    std::string image() const { return readfile(mempath); }

    std::unique_ptr<AutoSaver> saver;
};

} // namespace

TEST_F(AutoSave, NothingIsWrittenWhileMemoryIsUnchanged)
{
    press("ESC S CR CR 4 0 0 0 CR CR CR ESC");
    advanceClock(60);
    saver->tick(m);
    EXPECT_EQ(saver->saves(), 0);
    EXPECT_FALSE(std::filesystem::exists(mempath));
}

TEST_F(AutoSave, LeavingTheMemoryDisplaySavesWhatWasTyped)
{
    press("ESC S CR CR 4 0 0 0 CR 3E CR 41 CR");
    EXPECT_EQ(saver->saves(), 0) << "a quick stretch of typing is not saved byte by byte";
    press("ESC");
    EXPECT_EQ(saver->saves(), 1);
    const std::string img = image();
    ASSERT_EQ(img.size(), MEMSIZE);
    EXPECT_EQ(img.substr(0x4000, 2), "\x3E\x41");
}

TEST_F(AutoSave, LongByteEntryIsSavedEveryFewSeconds)
{
    press("ESC S CR CR 4 0 0 0 CR 11 CR");
    advanceClock(1);
    press("22 CR");
    EXPECT_EQ(saver->saves(), 0);
    advanceClock(2); // the first unsaved byte is now three seconds old
    press("33");
    EXPECT_EQ(saver->saves(), 1) << "the next key saves what was stored so far";
    EXPECT_EQ(image().substr(0x4000, 3), std::string("\x11\x22\x00", 3));
    press("CR 44 CR");
    EXPECT_EQ(saver->saves(), 1);

    // The user stops typing: the periodic tick saves the last bytes.
    saver->tick(m);
    EXPECT_EQ(saver->saves(), 1);
    advanceClock(3);
    saver->tick(m);
    EXPECT_EQ(saver->saves(), 2);
    EXPECT_EQ(image().substr(0x4000, 4), "\x11\x22\x33\x44");
}

TEST_F(AutoSave, FinishedFillIsSavedAtOnce)
{
    press("ESC M CR S CR A 5 CR 3 0 0 0 CR 3 0 0 F CR");
    ASSERT_EQ(m.displayText(), "DONE");
    EXPECT_EQ(saver->saves(), 1);
    EXPECT_EQ(image().substr(0x3000, 16), std::string(16, '\xA5'));
}

TEST_F(AutoSave, NeverDuringARunButWhenItEnds)
{
    // STA 3000h stores A, then the program loops until the budget ends it.
    poke(0x4000, {0x3E, 0x77, 0x32, 0x00, 0x30, 0xC3, 0x05, 0x40});
    startSaver(); // the program came with the image
    runcontrol control;
    control.limit = 5 * runcontrol::SLICE;
    int savesDuringRun = -1;
    control.onslice = [&] {
        saver->afterKey(m);
        advanceClock(10);
        saver->tick(m);
        savesDuringRun = saver->saves();
    };
    m.control = &control;
    press("ESC G CR CR 4 0 0 0 CR");
    EXPECT_EQ(savesDuringRun, 0);
    EXPECT_EQ(m.lastRun(), RUN_INTERRUPTED);
    EXPECT_EQ(saver->saves(), 1);
    EXPECT_EQ(image()[0x3000], '\x77');
}

TEST_F(AutoSave, FailedSaveIsReportedAndRetriedLater)
{
    const std::string good = mempath;
    mempath = tmp.file("missing/Tavro.mem");
    testing::internal::CaptureStderr();
    press("ESC M CR S CR 0 1 CR 3 0 0 0 CR 3 0 0 0 CR");
    press("ESC M"); // another command right after: no second attempt yet
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(saver->saves(), 0);
    EXPECT_NE(saver->lastError().find("cannot create"), std::string::npos) << saver->lastError();
    EXPECT_EQ(countlines(err), 1) << err;

    mempath = good;
    advanceClock(3);
    press("ESC");
    EXPECT_EQ(saver->saves(), 1);
    EXPECT_EQ(saver->lastError(), "");
    EXPECT_EQ(image()[0x3000], '\x01');
}
