// The addresses a GO run stops at: a set the debugger panel shows and
// changes and the window's run control hands to the execution driver. No
// Qt; used by the main window and the debugger panel.
#pragma once

#include "core/cpu/task85.h"

#include <cstdint>
#include <vector>

// The breakpoints as the flags the execution driver reads.
class Breakpoints {
public:
    Breakpoints()
        : flags(MEMSIZE, 0)
    {}
    bool has(std::uint16_t at) const { return flags[at] != 0; }
    void toggle(std::uint16_t at);
    // The addresses, from the lowest.
    std::vector<std::uint16_t> list() const;
    // For the driver: the flags, or null when there is no breakpoint.
    const std::uint8_t *driverFlags() const { return count != 0 ? flags.data() : nullptr; }

private:
    std::vector<std::uint8_t> flags;
    int count = 0;
};
