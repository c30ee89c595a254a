// Saving the memory image while the kit is in use, so that a crash or a
// killed process loses at most the last few seconds of typing.
//
// The host calls afterKey() after every key operation and tick() about once
// a second; both are cheap when nothing changed. The image is written
// (atomically, through saveimage) when memory differs from what was last
// saved and either a command has completed or the user has been typing
// bytes for a while. Nothing is saved while a program runs. Used by every
// front end (the window, tavro-cli, the web page).
#pragma once

#include "core/cpu/task85.h"
#include "core/files/image.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class KeypadMonitor;

class AutoSaver {
public:
    using clock = std::chrono::steady_clock;

    // Longest stretch of unsaved byte entry.
    static constexpr std::chrono::seconds ENTRY_INTERVAL{3};

    explicit AutoSaver(const task85 &t);

    // After every key operation of `m`.
    void afterKey(const KeypadMonitor &m);
    // After a command from outside the keypad that may have changed memory
    // (a program file loaded, an edit of memory or registers in a debugger):
    // saved at once, as after a completed command.
    void commandDone(const KeypadMonitor &m);
    // Periodically (about once a second) from the host's timer.
    void tick(const KeypadMonitor &m);
    int saves() const { return saveCount; }
    const std::string &lastError() const { return error; }

    // The clock the saver reads; tests replace it.
    clock::time_point (*now)() = clock::now;

private:
    bool changed() const;
    bool mayWrite(const KeypadMonitor &m) const;
    void entryGoesOn();
    bool save();

    const task85 &task;
    std::unique_ptr<std::uint8_t[]> saved; // memory as last written
    bool pendingEntry = false;
    clock::time_point firstUnsaved{};
    clock::time_point lastAttempt{};
    int saveCount = 0;
    std::string error;
};
