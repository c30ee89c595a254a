#include "monitor/autosave.h"

#include "monitor/monitor.h"

#include <cstring>

AutoSaver::AutoSaver(const task85 &t) : task(t), saved(new std::uint8_t[MEMSIZE])
{
    // Memory as loaded is what the image file holds (or all zero without one).
    std::memcpy(saved.get(), task.memory, MEMSIZE);
}

bool AutoSaver::changed() const { return std::memcmp(saved.get(), task.memory, MEMSIZE) != 0; }

bool AutoSaver::save()
{
    lastAttempt = now();
    if (!saveimage(task, &error))
        return false;
    std::memcpy(saved.get(), task.memory, MEMSIZE);
    error.clear();
    pendingEntry = false;
    ++saveCount;
    return true;
}

bool AutoSaver::saveIfChanged() { return !changed() || save(); }

void AutoSaver::afterKey(const KeypadMonitor &m)
{
    if (m.running() || !changed())
        return;
    // A failed save is retried no sooner than a full interval later, so a
    // full disk does not cost a write (and a message) on every key.
    if (!error.empty() && now() - lastAttempt < ENTRY_INTERVAL)
        return;
    if (m.state != MemData) {
        // Memory changes only by stores at the memory display, block moves
        // and fills, runs and single steps: here one of them has completed.
        save();
        return;
    }
    // Byte entry goes on: save once the oldest unsaved byte is a few
    // seconds old, not on every store.
    if (!pendingEntry) {
        pendingEntry = true;
        firstUnsaved = now();
    } else if (now() - firstUnsaved >= ENTRY_INTERVAL) {
        save();
    }
}

void AutoSaver::tick(const KeypadMonitor &m)
{
    if (m.running() || !changed())
        return;
    const auto at = now();
    if (!error.empty() && at - lastAttempt < ENTRY_INTERVAL)
        return;
    if (!pendingEntry) {
        pendingEntry = true;
        firstUnsaved = at;
    } else if (at - firstUnsaved >= ENTRY_INTERVAL) {
        save();
    }
}
