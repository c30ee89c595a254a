// The keys of the kit's keypad that reach the monitor, and their names as
// words of text. A front end (the window, tavro-cli, a web page) turns its own
// input into a Key and hands it to KeypadMonitor::press; this header is all it
// needs of the key path. No Qt; uses nothing but the standard library.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class Key : std::uint8_t {
    // The sixteen hexadecimal keys, in the order of their values (D0 is 0, F is 15).
    D0,
    D1,
    D2,
    D3,
    D4,
    D5,
    D6,
    D7,
    D8,
    D9,
    A,
    B,
    C,
    D,
    E,
    F,
    // The command and option keys.
    S,
    G,
    M,
    P,
    Cr,
    Esc,
    Prev, // the previous-address key
};

// One of the sixteen hexadecimal keys.
constexpr bool isHexKey(Key k) { return k <= Key::F; }

// The key's word: "0" to "9", "A" to "F", "S", "G", "M", "P", "CR", "ESC" or "PREV".
std::string_view wordOfKey(Key k);
// The key a word names, in upper or lower case; nothing for any other word.
std::optional<Key> keyFromWord(std::string_view word);
