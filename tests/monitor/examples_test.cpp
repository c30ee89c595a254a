// The example programs of res/examples, as the build assembled them: each,
// loaded from its Intel HEX file and run with the monitor's GO command,
// leaves its result in memory or on the display. (That they assemble to the
// bytes the kit has always shipped is the assembler's test.)
#include "core/files/progfile.h"
#include "core/trace/trace.h"
#include "keypad.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string DIR = TAVRO_EXAMPLES;

struct Example {
    const char *name;
    // Checks the result of a run from the example's start.
    std::function<void(const task85 &, const std::string &display, const std::vector<std::string> &shown)>
        check;
};

std::vector<std::uint8_t> at(const task85 &t, unsigned from, unsigned n)
{
    return {t.memory + from, t.memory + from + n};
}

const Example EXAMPLES[] = {
    {"add-carry",
     [](const task85 &t, const std::string &display, const auto &) {
         EXPECT_EQ(at(t, 0x4102, 2), (std::vector<std::uint8_t>{0x41, 0x01})) << "9C + A5 = 141";
         EXPECT_EQ(display, "COMAND=");
     }},
    {"block-move",
     [](const task85 &t, const std::string &, const auto &) {
         EXPECT_EQ(at(t, 0x4200, 16), at(t, 0x4100, 16));
         EXPECT_EQ(at(t, 0x4200, 3), (std::vector<std::uint8_t>{0x10, 0x21, 0x32}));
         EXPECT_EQ(t.memory[0x4210], 0) << "no byte beyond the block";
     }},
    {"bubble-sort",
     [](const task85 &t, const std::string &, const auto &) {
         EXPECT_EQ(at(t, 0x4100, 9),
                   (std::vector<std::uint8_t>{0x08, 0x07, 0x12, 0x12, 0x3F, 0x45, 0x80, 0x9A, 0xC3}));
     }},
    {"bcd-add",
     [](const task85 &t, const std::string &, const auto &) {
         EXPECT_EQ(at(t, 0x4104, 3), (std::vector<std::uint8_t>{0x67, 0x01, 0x01})) << "4789 + 5378 = 10167";
     }},
    {"message",
     [](const task85 &, const std::string &display, const auto &) { EXPECT_EQ(display, "HELLO 85"); }},
    {"count",
     [](const task85 &, const std::string &display, const std::vector<std::string> &shown) {
         // Every digit appears after a clear, in order, and 9 stays.
         std::string digits;
         for (std::size_t i = 1; i < shown.size(); ++i)
             if (shown[i - 1].empty() && shown[i].size() == 1)
                 digits += shown[i];
         EXPECT_EQ(digits, "0123456789");
         EXPECT_EQ(display, "9");
     }},
};

class Examples : public KeypadTest {
protected:
    void SetUp() override
    {
        KeypadTest::SetUp();
        // The count example runs a million instructions; its trace is not
        // what is tested here.
        settracing(0, 0);
        control.limit = 50'000'000; // a broken example must not run for ever
        m.control = &control;
    }
    runcontrol control;
};

TEST_F(Examples, EachRunsToItsResult)
{
    for (const Example &e : EXAMPLES) {
        SCOPED_TRACE(e.name);
        std::memset(t->memory, 0, MEMSIZE);
        ProgramImage image;
        std::string error;
        ASSERT_TRUE(
            loadprogram(DIR + "/" + e.name + ".hex", e.name, ProgFormat::IntelHex, 0, *t, image, error))
            << error;
        ASSERT_EQ(image.start, 0x4000);
        host.shown.clear();
        press("ESC G CR CR 4000 CR");
        ASSERT_NE(m.lastRun(), RUN_INTERRUPTED) << "still running after " << control.limit << " instructions";
        e.check(*t, m.displayText(), host.shown);
    }
}

} // namespace
