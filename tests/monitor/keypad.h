// A keypad monitor on a fresh machine, with a host that records every text
// shown and holds a CTL box, and key sequences written as words. For the
// monitor's tests only.
#pragma once

#include "monitor/monitor.h"
#include "support/tmpdir.h"

#include <optional>
#include <sstream>
#include <string>
#include <vector>

class RecordingHost : public MonitorHost {
public:
    explicit RecordingHost(const KeypadMonitor &m)
        : monitor(m)
    {}

    void showDisplay() override
    {
        shown.push_back(monitor.displayText());
        whileRunning.push_back(monitor.running());
        box = monitor.ctlSet();
    }
    bool readCtl() override { return box; }
    void runStarting() override { ++runsStarted; }
    void activityEnded(ActivityEnd how) override
    {
        ended.push_back(how);
        statsAtEnd.push_back(monitor.task->stats);
    }

    int runsStarted = 0;
    std::vector<ActivityEnd> ended;   // each run or step, as the host was told
    std::vector<activity> statsAtEnd; // the task's stats at that moment
    std::vector<std::string> shown;
    std::vector<bool> whileRunning;
    bool box = false;

private:
    const KeypadMonitor &monitor;
};

class KeypadTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        m.task = t;
    }

    // Presses the keys named by `words`, read as tavro-cli reads them
    // (keyFromWord: 0-9 A-F, S G M P, CR, ESC, PREV), plus CTL, which toggles
    // the host's CTL box. A word of several hex digits such as "3E" presses
    // each digit.
    void press(const std::string &words)
    {
        std::istringstream in(words);
        std::string w;
        while (in >> w) {
            if (w == "CTL") {
                host.box = !host.box;
                keyPressed();
            } else if (const std::optional<Key> key = keyFromWord(w)) {
                pressKey(*key);
            } else {
                for (char c : w) {
                    const std::optional<Key> digit = keyFromWord(std::string_view(&c, 1));
                    ASSERT_TRUE(digit && isHexKey(*digit)) << "bad key word " << w;
                    pressKey(*digit);
                }
            }
        }
    }

    void pressKey(Key key)
    {
        m.press(key);
        keyPressed();
    }

    // Called after every key, as a host would after each key operation.
    virtual void keyPressed() {}

    // Number of texts shown so far.
    std::size_t shows() const { return host.shown.size(); }

    KeypadMonitor m{host};
    RecordingHost host{m};
};
