// A keypad monitor on a fresh machine, with a host that records every text
// shown and holds a CTL box, and key sequences written as words.
#pragma once

#include "monitor/monitor.h"
#include "support/tmpdir.h"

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
        shown.push_back(monitor.display);
        whileRunning.push_back(monitor.running());
        box = monitor.ctl;
    }
    bool readCtl() override { return box; }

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

    // Presses the keys named by `words`: 0-9 A-F, S G M P, CR, ESC, PREV, and
    // CTL (toggles the host's CTL box). Two-character hex words such as "3E"
    // press both digits.
    void press(const std::string &words)
    {
        std::istringstream in(words);
        std::string w;
        while (in >> w) {
            if (w == "CR")
                m.crKey();
            else if (w == "ESC")
                m.escKey();
            else if (w == "PREV")
                m.previousKey();
            else if (w == "CTL")
                host.box = !host.box;
            else if (w == "S")
                m.sKey();
            else if (w == "G")
                m.gKey();
            else if (w == "M")
                m.mKey();
            else if (w == "P")
                m.pKey();
            else {
                for (char c : w) {
                    ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << "bad key word " << w;
                    m.hexKey(c);
                    keyPressed();
                }
                continue;
            }
            keyPressed();
        }
    }

    // Called after every key, as a host would after each key operation.
    virtual void keyPressed() {}

    // Number of texts shown so far.
    std::size_t shows() const { return host.shown.size(); }

    KeypadMonitor m{host};
    RecordingHost host{m};
};
