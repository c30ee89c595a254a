/*
 * Turns captions and Qt key presses into control ids, keys of the kit and window commands by
 * looking them up in constant tables. A key press can be tried in two ways: as a key of the kit,
 * where key and modifiers are first translated to the keyboard map's own terms, or as an
 * accelerator, where both are compared as Qt gives them. The tables last as long as the program,
 * so the spans handed out over them stay valid.
 */
#include "ui/commands.h"

#include <array>
#include <string_view>

namespace {

// The control id of each keypad button, by its caption.
constexpr struct {
    // Compared whole with the button's caption, so a caption changed in the keypad's grid needs
    // the same change here.
    std::string_view caption;
    int id;
} CONTROL_IDS[] = {
    {"0", IDC_KEY_0}, {"1", IDC_KEY_1},   {"2", IDC_KEY_2}, {"3", IDC_KEY_3},     {"4", IDC_KEY_4},
    {"5", IDC_KEY_5}, {"6", IDC_KEY_6},   {"7", IDC_KEY_7}, {"8", IDC_KEY_8},     {"9", IDC_KEY_9},
    {"A", IDC_KEY_A}, {"B", IDC_KEY_B},   {"C", IDC_KEY_C}, {"D", IDC_KEY_D},     {"E", IDC_KEY_E},
    {"F", IDC_KEY_F}, {"CR", IDC_KEY_CR}, {"S", IDC_KEY_S}, {"G", IDC_KEY_G},     {"CTL", IDC_CTL},
    {"M", IDC_KEY_M}, {"P", IDC_KEY_P},   {"SHF", IDC_SHF}, {"ESC", IDC_KEY_ESC},
};

constexpr Qt::KeyboardModifiers NONE = Qt::NoModifier;
constexpr Qt::KeyboardModifiers CTRL = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers SHIFT = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers PAD = Qt::KeypadModifier;

// Modifiers are compared exactly, so a combination that should work needs an entry of its own:
// Ctrl and the keypad's + arrives with the keypad flag and would not match the plain Ctrl entry.
constexpr std::array<Accelerator, 23> ACCELERATORS{{
    {Qt::Key_R, CTRL, ID_REGISTERS_KEY},
    {Qt::Key_F1, NONE, ID_HELP_CONTENTS},
    {Qt::Key_F9, NONE, ID_VIEW_DEBUGGER},
    {Qt::Key_F10, NONE, ID_MENU_KEYBOARD},
    // Ctrl and + is Ctrl+= or Ctrl+Shift+= on most keyboards, and Ctrl and
    // the keypad's + and - and 0 zoom as well.
    {Qt::Key_Plus, CTRL, ID_VIEW_ZOOM_IN},
    {Qt::Key_Plus, CTRL | SHIFT, ID_VIEW_ZOOM_IN},
    {Qt::Key_Equal, CTRL, ID_VIEW_ZOOM_IN},
    {Qt::Key_Plus, CTRL | PAD, ID_VIEW_ZOOM_IN},
    {Qt::Key_Minus, CTRL, ID_VIEW_ZOOM_OUT},
    {Qt::Key_Minus, CTRL | PAD, ID_VIEW_ZOOM_OUT},
    {Qt::Key_0, CTRL, ID_VIEW_ACTUAL_SIZE},
    {Qt::Key_0, CTRL | PAD, ID_VIEW_ACTUAL_SIZE},
    {Qt::Key_O, CTRL, ID_FILE_LOAD},
    {Qt::Key_S, CTRL, ID_FILE_SAVE},
    {Qt::Key_S, CTRL | SHIFT, ID_FILE_SAVE_SOURCE},
    {Qt::Key_F7, NONE, ID_FILE_ASSEMBLE},
    {Qt::Key_F8, NONE, ID_VIEW_ASSEMBLER},
    {Qt::Key_F5, NONE, ID_DEBUG_RUN},
    {Qt::Key_F11, NONE, ID_DEBUG_STEP},
    {Qt::Key_F11, SHIFT, ID_DEBUG_STEP_BACK},
    {Qt::Key_B, CTRL, ID_DEBUG_BREAKPOINT},
}};

// The text after a tab binds nothing in this table; the window's keys are bound in ACCELERATORS,
// so a changed shortcut must be changed in both. Ctrl+R raises ID_REGISTERS_KEY there, while the
// menu item raises ID_VIEW_REGISTERS.
constexpr std::array<MenuItem, 35> MENU{{
    {"&File", "&Load Program...\tCtrl+O", ID_FILE_LOAD},
    {"&File", "&Save Program...\tCtrl+S", ID_FILE_SAVE},
    {"&File", nullptr, 0},
    {"&File", "&New Source", ID_FILE_NEW_SOURCE},
    {"&File", "&Open Source...", ID_FILE_OPEN_SOURCE},
    {"&File", "Sa&ve Source\tCtrl+Shift+S", ID_FILE_SAVE_SOURCE}, // File > Recent Sources goes before this
    {"&File", "Save Source &As...", ID_FILE_SAVE_SOURCE_AS},
    {"&File", "Assem&ble\tF7", ID_FILE_ASSEMBLE},
    {"&File", nullptr, 0}, // File > Examples goes before this separator
    {"&File", "E&xit\tAlt+F4", ID_FILE_EXIT},
    {"&View", "&Registers\tCtrl+R", ID_VIEW_REGISTERS},
    {"&View", "&Debugger\tF9", ID_VIEW_DEBUGGER},
    {"&View", "&Floating Debugger", ID_VIEW_DEBUGGER_FLOAT},
    {"&View", "Asse&mbler\tF8", ID_VIEW_ASSEMBLER},
    {"&View", "&Trace Log", ID_VIEW_TRACE_LOG},
    {"&View", nullptr, 0},
    {"&View", "&Clock Frequency...", ID_VIEW_CLOCK},
    {"&View", "&Kit Speed", ID_VIEW_KIT_SPEED},
    {"&View", nullptr, 0},
    {"&View", "Zoom &In\tCtrl++", ID_VIEW_ZOOM_IN},
    {"&View", "Zoom O&ut\tCtrl+-", ID_VIEW_ZOOM_OUT},
    {"&View", "&Actual Size\tCtrl+0", ID_VIEW_ACTUAL_SIZE},
    {"&Debug", "&Run from PC\tF5", ID_DEBUG_RUN},
    {"&Debug", "&Step\tF11", ID_DEBUG_STEP},
    {"&Debug", "Step Bac&k\tShift+F11", ID_DEBUG_STEP_BACK},
    {"&Debug", "Back &to Breakpoint", ID_DEBUG_BACK_TO_BREAK},
    {"&Debug", "&History Size...", ID_DEBUG_HISTORY_SIZE},
    {"&Debug", nullptr, 0},
    {"&Debug", "Toggle &Breakpoint\tCtrl+B", ID_DEBUG_BREAKPOINT},
    {"&Debug", nullptr, 0},
    {"&Debug", "Reset Re&gisters", ID_DEBUG_RESET},
    {"&Help", "Con&tents\tF1", ID_HELP_CONTENTS},
    {"&Help", "O&pcode Table", ID_HELP_OPCODES},
    {"&Help", nullptr, 0},
    {"&Help", "Ab&out", ID_HELP_ABOUT},
}};

// The name the keypad's keyboard map gives a Qt key: a digit or letter as
// itself, Return and the keypad's Enter (which some keyboards send without
// the keypad flag) as "Enter", Esc as "Escape"; empty for any other key.
std::string_view keyboardName(int qtKey)
{
    // The result is a view into these literals, which outlive the call.
    static constexpr std::string_view DIGITS = "0123456789";
    static constexpr std::string_view LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Qt numbers the digits and the letters in unbroken runs, so the distance from the first is
    // the index: Key_7 - Key_0 = 7 gives "7". Shift does not change a letter's key code; it shows
    // in the modifiers only.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return DIGITS.substr(static_cast<std::size_t>(qtKey - Qt::Key_0), 1);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return LETTERS.substr(static_cast<std::size_t>(qtKey - Qt::Key_A), 1);
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter)
        return "Enter";
    if (qtKey == Qt::Key_Escape)
        return "Escape";
    return {};
}

// The modifiers held, in the keypad's keyboard map's bits; nothing when
// one is held that the map has no bit for (a group switch), which matches
// no key of the kit.
std::optional<unsigned> modifierBits(Qt::KeyboardModifiers modifiers)
{
    constexpr struct {
        Qt::KeyboardModifier qt;
        KeyboardModifier kit;
    } BITS[] = {{Qt::ControlModifier, CtrlModifier},
                {Qt::ShiftModifier, ShiftModifier},
                {Qt::AltModifier, AltModifier},
                {Qt::MetaModifier, MetaModifier},
                {Qt::KeypadModifier, KeypadModifier}};
    unsigned bits = NoModifier;
    for (const auto &b : BITS)
        if (modifiers.testFlag(b.qt)) {
            bits |= b.kit;
            // Each flag translated is taken out of this copy, so whatever remains at the end has
            // no counterpart. Ctrl with Shift leaves nothing and returns both bits.
            modifiers &= ~b.qt;
        }
    if (modifiers != Qt::NoModifier)
        return std::nullopt;
    return bits;
}

} // namespace

// Example n has the id 32820 + n and the range ends at 32840, so 20 examples fit; a 21st would get
// 32840, which is ID_VIEW_DEBUGGER.
static_assert(ID_FILE_EXAMPLE + KIT_EXAMPLE_COUNT <= ID_FILE_EXAMPLE_END,
              "the examples' ids run into the next command's");

int controlIdOf(const KeypadButton &button)
{
    for (const auto &c : CONTROL_IDS)
        if (c.caption == button.caption)
            return c.id;
    // No control has the id 0, so it stands for a caption the table lacks.
    return 0;
}

std::optional<Key> kitKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const std::string_view name = keyboardName(qtKey);
    const std::optional<unsigned> bits = modifierBits(modifiers);
    // `!bits` is true only when there is no value at all: with no modifier held, bits still holds
    // NoModifier and the key is looked up.
    if (name.empty() || !bits)
        return std::nullopt;
    return keyOfKeyboard(name, *bits);
}

std::span<const Accelerator> acceleratorTable() { return ACCELERATORS; }
std::span<const MenuItem> menuItems() { return MENU; }

const Accelerator *matchAccelerator(std::span<const Accelerator> table, int qtKey,
                                    Qt::KeyboardModifiers modifiers)
{
    // The first match wins, so a second entry for the same key press would never be reached.
    for (const Accelerator &a : table)
        if (a.qtKey == qtKey && a.modifiers == modifiers)
            return &a;
    return nullptr;
}
