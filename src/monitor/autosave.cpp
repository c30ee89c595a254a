#include "monitor/autosave.h"
#include "core/files/image.h"

#include "monitor/monitor.h"

#include <cstring>

AutoSaver::AutoSaver(const task85 &t)
    : task(t)
    , saved(new std::uint8_t[MEMSIZE])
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

// Memory has changed and nothing runs, and no failed save is too recent to
// try again (a full disk must not cost a write and a message on every key).
bool AutoSaver::mayWrite(const KeypadMonitor &m) const
{
    if (m.running() || !changed())
        return false;
    return error.empty() || now() - lastAttempt >= ENTRY_INTERVAL;
}

// Byte entry goes on: save once the oldest unsaved byte is a few seconds
// old, not on every store.
void AutoSaver::entryGoesOn()
{
    if (!pendingEntry) {
        pendingEntry = true;
        firstUnsaved = now();
    } else if (now() - firstUnsaved >= ENTRY_INTERVAL) {
        save();
    }
}

void AutoSaver::afterKey(const KeypadMonitor &m)
{
    if (!mayWrite(m))
        return;
    // Memory changes only by stores at the memory display, block moves and
    // fills, runs and single steps: outside the memory display one of them
    // has completed.
    if (m.currentState() != MemData)
        save();
    else
        entryGoesOn();
}

void AutoSaver::commandDone(const KeypadMonitor &m)
{
    if (mayWrite(m))
        save();
}

void AutoSaver::tick(const KeypadMonitor &m)
{
    if (mayWrite(m))
        entryGoesOn();
}
