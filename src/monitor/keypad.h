// The kit's keypad described once, as data every front end builds from: its
// buttons (caption, place in the grid and in dialog units, the Key each
// presses, the text a screen reader gives where the caption does not say
// it), the keyboard keys that press them (in names of no toolkit: the window
// maps Qt's keys, the page the browser's), and the example programs the kit
// ships (file, title, start, how to run it and what it shows). The page gets
// this at build time through tavro-keypadgen, never as a copy. No Qt.
#pragma once

#include "monitor/key.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// One button of the keypad, in the kit's order, which is the tab order.
struct KeypadButton {
    std::string_view caption;     // "CR", "0", "SHF"
    int column, row;              // in the grid of KEYPAD_COLUMNS x KEYPAD_ROWS
    std::optional<Key> key;       // the key it presses; none for SHF and CTL
    std::string_view description; // for a screen reader, where the caption does not say it; else empty
    // SHF and CTL are boxes that stay down until pressed again.
    bool isBox() const { return !key.has_value(); }
};
std::span<const KeypadButton> keypadButtons();

// The grid in dialog units of the window's font, from the kit's top left:
// where each column and row of buttons starts, and a button's size.
inline constexpr int KEYPAD_COLUMNS = 8;
inline constexpr int KEYPAD_ROWS = 3;
inline constexpr int KEYPAD_COLUMN_X[KEYPAD_COLUMNS] = {67, 93, 119, 145, 171, 197, 223, 249};
inline constexpr int KEYPAD_ROW_Y[KEYPAD_ROWS] = {81, 102, 123};
inline constexpr int KEYPAD_BUTTON_WIDTH = 24;
inline constexpr int KEYPAD_BUTTON_HEIGHT = 16;

// The modifiers held with a keyboard key, as bits; Keypad marks a key of
// the numeric keypad.
enum KeyboardModifier : unsigned {
    NoModifier = 0,
    CtrlModifier = 1,
    ShiftModifier = 2,
    AltModifier = 4,
    MetaModifier = 8,
    KeypadModifier = 16,
};

// A keyboard key that presses a kit key: only with exactly `modifiers` held.
// `name` is "0" to "9", "A" to "Z" (either case typed), "Enter" or "Escape".
struct KeyboardKey {
    std::string_view name;
    unsigned modifiers;
    Key key;
};
std::span<const KeyboardKey> keyboardKeys();
// The kit key that keyboard key `name` with exactly `modifiers` presses:
// plain digits and the kit's letters, Enter (CR, also on the numeric
// keypad), Esc, and Ctrl+Enter (the previous address); nothing for any
// other combination. Letters match in either case.
std::optional<Key> keyOfKeyboard(std::string_view name, unsigned modifiers);

// One example program: res/examples/<file>.hex with its listing <file>.lst.
struct KitExample {
    std::string_view file;
    std::string_view title;  // the menu item, '&' before its mnemonic
    std::uint16_t start;     // where it starts
    std::string_view run;    // the keys that run it, as words ("ESC G CR CR 4000 CR")
    std::string_view result; // where to see what it did (UTF-8)
    // Meant to run at Kit Speed: without it the run is over before the
    // display can show what it does.
    bool kitSpeed = false;
};
// What a front end says of an example meant for Kit Speed while Kit Speed
// is off, beside it and after loading it.
inline constexpr std::string_view KIT_SPEED_NOTE =
    "Meant for Kit Speed: without it the run is over before the display can show it.";
// How many examples the kit ships: a front end numbers them from 0.
inline constexpr std::size_t KIT_EXAMPLE_COUNT = 6;
std::span<const KitExample> kitExamples();
