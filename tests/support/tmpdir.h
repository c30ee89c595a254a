// Test support: a fresh temporary directory as TMPDIR, and a machine state
// living in it, so no test ever touches the user's image or log. For tests
// only.
#pragma once

#include "core/cpu/exec.h"
#include "core/cpu/task85.h"
#include "core/files/image.h"
#include "support/globals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

// Points TMPDIR at a new empty directory for its lifetime, then removes it
// and restores the previous value.
class FreshTmpdir {
public:
    FreshTmpdir();
    ~FreshTmpdir();
    FreshTmpdir(const FreshTmpdir &) = delete;
    FreshTmpdir &operator=(const FreshTmpdir &) = delete;

    const std::string &path() const { return dir; }
    std::string file(const std::string &name) const { return dir + "/" + name; }

private:
    std::string dir;
    std::string saved;
    bool hadSaved = false;
};

std::string readfile(const std::string &path);
void writefile(const std::string &path, const std::string &bytes);
int countlines(const std::string &text);

// DisplayServices that records what a program shows.
class RecordingDisplay : public DisplayServices {
public:
    std::string text;
    int clears = 0;
    void clearDisplay() override
    {
        text.clear();
        ++clears;
    }
    void appendChar(int code) override { text += static_cast<char>(code); }
};

// A machine state with every handler bound, in its own TMPDIR; the
// process-wide settings a test changes are put back after it.
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores bytes from `at` on (wrapping at 16 bits).
    void poke(std::uint16_t at, std::initializer_list<std::uint8_t> bytes);
    std::string logtext() const { return readfile(logpath); }

    SavedGlobals globals;
    FreshTmpdir tmp;
    task85 *t = nullptr;
    RecordingDisplay display;
};
