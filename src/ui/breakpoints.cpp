/*
 * Keeps a flag for each address and a count of those set, which lets the listing stop once it has
 * found them all.
 */
#include "ui/breakpoints.h"

void Breakpoints::toggle(std::uint16_t at)
{
    flags[at] = flags[at] ? 0 : 1;
    count += flags[at] ? 1 : -1;
}

std::vector<std::uint16_t> Breakpoints::list() const
{
    std::vector<std::uint16_t> at;
    for (std::uint32_t a = 0; a < MEMSIZE && at.size() < static_cast<std::size_t>(count); ++a)
        if (flags[a])
            at.push_back(static_cast<std::uint16_t>(a));
    return at;
}
