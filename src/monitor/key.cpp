/*
 * Converts between a Key and its word through one table, where the enum value is the index.
 */
#include "monitor/key.h"

#include <array>
#include <cctype>

namespace {

// Indexed by Key.
constexpr std::array<std::string_view, 23> WORDS = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8",  "9",   "A",    "B",
    "C", "D", "E", "F", "S", "G", "M", "P", "CR", "ESC", "PREV",
};
// Checks the count, not the order: reordering Key means reordering WORDS as well.
static_assert(WORDS.size() == static_cast<std::size_t>(Key::Prev) + 1, "one word per key");

// Folds only `a`, so `upper` must already be in upper case, as the entries of WORDS are.
bool sameIgnoringCase(std::string_view a, std::string_view upper)
{
    if (a.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != upper[i])
            return false;
    return true;
}

} // namespace

std::string_view wordOfKey(Key k) { return WORDS[static_cast<std::size_t>(k)]; }

std::optional<Key> keyFromWord(std::string_view word)
{
    for (std::size_t i = 0; i < WORDS.size(); ++i)
        if (sameIgnoringCase(word, WORDS[i]))
            return static_cast<Key>(i);
    return std::nullopt;
}
