// The kit session without any front end, for the monitor's tests: a host
// that records what the session shows, and a started session in a fresh
// TMPDIR that is given keys as words. For the monitor's tests only.
#pragma once

#include "core/files/hex.h"
#include "monitor/key.h"
#include "monitor/session.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// A host that records what the session shows, and can act during a run.
class RecordingKitHost : public KitHost {
public:
    void showDisplay(const std::string &text, bool) override { shown.push_back(text); }
    void showStatus(const std::string &sentence) override { statuses.push_back(sentence); }
    void showProblem(const std::string &sentence) override
    {
        problems.push_back(sentence);
        showStatus(sentence);
    }
    void runTurn(double) override
    {
        ++turns;
        if (duringRun)
            duringRun();
    }
    void activityEnded(ActivityEnd how) override { ended.push_back(how); }

    // The last sentence and the last display; empty before the first.
    std::string lastStatus() const { return statuses.empty() ? std::string() : statuses.back(); }
    std::string lastShown() const { return shown.empty() ? std::string() : shown.back(); }

    std::vector<std::string> shown, statuses, problems; // problems: told apart as well
    std::vector<ActivityEnd> ended;
    int turns = 0;
    std::function<void()> duringRun;
};

// A session started in a fresh TMPDIR, whose runs hand the host no turns.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { session.start(); }

    // Presses the keys of `words` (keyFromWord's words; a word of hex
    // digits presses each digit).
    void type(const std::string &words)
    {
        std::istringstream in(words);
        for (std::string w; in >> w;) {
            if (const std::optional<Key> key = keyFromWord(w)) {
                session.press(*key);
                continue;
            }
            ASSERT_TRUE(allhexdigits(w)) << w;
            for (char c : w)
                session.press(*keyFromWord(std::string(1, c)));
        }
    }

    FreshTmpdir tmp;
    RecordingKitHost host;
    KitSession session{host, {.limit = 0, .turnEvery = std::chrono::milliseconds(0), .hostWaits = false}};
};
