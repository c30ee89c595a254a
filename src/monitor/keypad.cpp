/*
 * Holds the keypad's buttons, the keyboard keys that stand for them and the example programs as
 * constant tables, handed out as spans that stay valid for the whole run. Only the keyboard table
 * is also searched here, by name and modifiers together.
 */
#include "monitor/keypad.h"

#include <array>
#include <cctype>

namespace {

constexpr std::string_view CR_TEXT = "Carriage return (Enter); with CTL down, the previous address";
constexpr std::string_view ESC_TEXT = "Escape (Esc): back to COMAND=, or stop a running program";
constexpr std::string_view SHF_TEXT = "Shift key";
constexpr std::string_view CTL_TEXT = "Control key: the next CR steps back one address";

// The order here is separate from the place on the grid: CR comes first but sits at column 7, row
// 2, the last cell. The 24 entries fill the 8 x 3 grid with no cell used twice. SHF and CTL carry
// no Key, which is what makes isBox() true for them.
constexpr std::array<KeypadButton, 24> BUTTONS{{
    {"CR", 7, 2, Key::Cr, CR_TEXT},
    {"0", 0, 0, Key::D0, {}},
    {"2", 1, 0, Key::D2, {}},
    {"4", 2, 0, Key::D4, {}},
    {"7", 3, 0, Key::D7, {}},
    {"A", 4, 0, Key::A, {}},
    {"D", 5, 0, Key::D, {}},
    {"M", 6, 0, Key::M, {}},
    {"ESC", 7, 0, Key::Esc, ESC_TEXT},
    {"1", 0, 1, Key::D1, {}},
    {"3", 1, 1, Key::D3, {}},
    {"5", 2, 1, Key::D5, {}},
    {"8", 3, 1, Key::D8, {}},
    {"B", 4, 1, Key::B, {}},
    {"E", 5, 1, Key::E, {}},
    {"S", 6, 1, Key::S, {}},
    {"G", 7, 1, Key::G, {}},
    {"SHF", 0, 2, std::nullopt, SHF_TEXT},
    {"CTL", 1, 2, std::nullopt, CTL_TEXT},
    {"6", 2, 2, Key::D6, {}},
    {"9", 3, 2, Key::D9, {}},
    {"C", 4, 2, Key::C, {}},
    {"F", 5, 2, Key::F, {}},
    {"P", 6, 2, Key::P, {}},
}};

constexpr unsigned CTRL_PAD = CtrlModifier | KeypadModifier;

// Modifiers are compared whole, so each accepted combination needs its own entry: Enter has four,
// for plain, numeric keypad, Ctrl, and both together (1 | 16 = 17). The digits are listed without
// KeypadModifier, so "5" passed with that bit finds nothing.
constexpr std::array<KeyboardKey, 25> KEYBOARD{{
    {"0", NoModifier, Key::D0},         {"1", NoModifier, Key::D1},       {"2", NoModifier, Key::D2},
    {"3", NoModifier, Key::D3},         {"4", NoModifier, Key::D4},       {"5", NoModifier, Key::D5},
    {"6", NoModifier, Key::D6},         {"7", NoModifier, Key::D7},       {"8", NoModifier, Key::D8},
    {"9", NoModifier, Key::D9},         {"A", NoModifier, Key::A},        {"B", NoModifier, Key::B},
    {"C", NoModifier, Key::C},          {"D", NoModifier, Key::D},        {"E", NoModifier, Key::E},
    {"F", NoModifier, Key::F},          {"G", NoModifier, Key::G},        {"M", NoModifier, Key::M},
    {"P", NoModifier, Key::P},          {"S", NoModifier, Key::S},        {"Enter", NoModifier, Key::Cr},
    {"Enter", KeypadModifier, Key::Cr}, {"Escape", NoModifier, Key::Esc}, {"Enter", CtrlModifier, Key::Prev},
    {"Enter", CTRL_PAD, Key::Prev},
}};

constexpr std::array<KitExample, KIT_EXAMPLE_COUNT> EXAMPLES{{
    {"add-carry", "&8-bit Addition with Carry", 0x4000, "ESC G CR CR 4000 CR",
     "the sum goes to 4102, the carry to 4103"},
    {"block-move", "&Block Transfer", 0x4000, "ESC G CR CR 4000 CR",
     "it copies 4100\u2013410F to 4200\u2013420F"},
    {"bubble-sort", "Bubble &Sort", 0x4000, "ESC G CR CR 4000 CR", "it sorts the 8 bytes at 4101"},
    {"bcd-add", "BCD Addition with &DAA", 0x4000, "ESC G CR CR 4000 CR", "the sum goes to 4104\u20134106"},
    {"message", "&Message on the Display", 0x4000, "ESC G CR CR 4000 CR", "the display shows the message"},
    {"count", "&Count with a Delay", 0x4000, "ESC G CR CR 4000 CR", "the display counts 0 to 9", true},
}};

bool sameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::span<const KeypadButton> keypadButtons() { return BUTTONS; }
std::span<const KeyboardKey> keyboardKeys() { return KEYBOARD; }
std::span<const KitExample> kitExamples() { return EXAMPLES; }

// "a" with no modifiers gives Key::A, but "A" with ShiftModifier gives nothing, so a caller that
// wants shifted letters to work must leave that bit out. "enter" in lower case matches no entry.
std::optional<Key> keyOfKeyboard(std::string_view name, unsigned modifiers)
{
    // A letter matches in either case, a named key only as named.
    for (const KeyboardKey &k : KEYBOARD)
        if (k.modifiers == modifiers && (k.name.size() == 1 ? sameLetters(k.name, name) : k.name == name))
            return k.key;
    return std::nullopt;
}
