#include "ui/commands.h"

#include <array>

namespace {

constexpr int COL[] = {67, 93, 119, 145, 171, 197, 223, 249};
constexpr int ROW[] = {81, 102, 123};

constexpr std::array<KeypadKey, 24> KEYS{{
    {"CR", IDC_KEY_CR, COL[7], ROW[2], ID_KEY_CR, false},
    {"0", IDC_KEY_0, COL[0], ROW[0], ID_KEY_0, false},
    {"2", IDC_KEY_2, COL[1], ROW[0], ID_KEY_2, false},
    {"4", IDC_KEY_4, COL[2], ROW[0], ID_KEY_4, false},
    {"7", IDC_KEY_7, COL[3], ROW[0], ID_KEY_7, false},
    {"A", IDC_KEY_A, COL[4], ROW[0], ID_KEY_A, false},
    {"D", IDC_KEY_D, COL[5], ROW[0], ID_KEY_D, false},
    {"M", IDC_KEY_M, COL[6], ROW[0], ID_KEY_M, false},
    {"ESC", ID_KEY_ESC, COL[7], ROW[0], ID_KEY_ESC, false},
    {"1", IDC_KEY_1, COL[0], ROW[1], ID_KEY_1, false},
    {"3", IDC_KEY_3, COL[1], ROW[1], ID_KEY_3, false},
    {"5", IDC_KEY_5, COL[2], ROW[1], ID_KEY_5, false},
    {"8", IDC_KEY_8, COL[3], ROW[1], ID_KEY_8, false},
    {"B", IDC_KEY_B, COL[4], ROW[1], ID_KEY_B, false},
    {"E", IDC_KEY_E, COL[5], ROW[1], ID_KEY_E, false},
    {"S", IDC_KEY_S, COL[6], ROW[1], ID_KEY_S, false},
    {"G", IDC_KEY_G, COL[7], ROW[1], ID_KEY_G, false},
    {"SHF", IDC_SHF, COL[0], ROW[2], 0, true},
    {"CTL", IDC_CTL, COL[1], ROW[2], 0, true},
    {"6", IDC_KEY_6, COL[2], ROW[2], ID_KEY_6, false},
    {"9", IDC_KEY_9, COL[3], ROW[2], ID_KEY_9, false},
    {"C", IDC_KEY_C, COL[4], ROW[2], ID_KEY_C, false},
    {"F", IDC_KEY_F, COL[5], ROW[2], ID_KEY_F, false},
    {"P", IDC_KEY_P, COL[6], ROW[2], ID_KEY_P, false},
}};

constexpr Qt::KeyboardModifiers NONE = Qt::NoModifier;
constexpr Qt::KeyboardModifiers CTRL = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers SHIFT = Qt::ShiftModifier;
// The Enter key of the numeric keypad is Enter as well.
constexpr Qt::KeyboardModifiers PAD = Qt::KeypadModifier;

constexpr std::array<Accelerator, 41> ACCELERATORS{{
    {Qt::Key_0, NONE, ID_KEY_0},
    {Qt::Key_1, NONE, ID_KEY_1},
    {Qt::Key_2, NONE, ID_KEY_2},
    {Qt::Key_3, NONE, ID_KEY_3},
    {Qt::Key_4, NONE, ID_KEY_4},
    {Qt::Key_5, NONE, ID_KEY_5},
    {Qt::Key_6, NONE, ID_KEY_6},
    {Qt::Key_7, NONE, ID_KEY_7},
    {Qt::Key_8, NONE, ID_KEY_8},
    {Qt::Key_9, NONE, ID_KEY_9},
    {Qt::Key_A, NONE, ID_KEY_A},
    {Qt::Key_B, NONE, ID_KEY_B},
    {Qt::Key_C, NONE, ID_KEY_C},
    {Qt::Key_D, NONE, ID_KEY_D},
    {Qt::Key_E, NONE, ID_KEY_E},
    {Qt::Key_F, NONE, ID_KEY_F},
    {Qt::Key_G, NONE, ID_KEY_G},
    {Qt::Key_M, NONE, ID_KEY_M},
    {Qt::Key_P, NONE, ID_KEY_P},
    {Qt::Key_S, NONE, ID_KEY_S},
    {Qt::Key_Return, NONE, ID_KEY_CR},
    {Qt::Key_Enter, PAD, ID_KEY_CR},
    {Qt::Key_Escape, NONE, ID_KEY_ESC},
    {Qt::Key_Return, CTRL, ID_KEY_PREVIOUS},
    {Qt::Key_Enter, CTRL | PAD, ID_KEY_PREVIOUS},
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
    // Some keyboards send Enter without the keypad flag.
    {Qt::Key_Enter, NONE, ID_KEY_CR},
    {Qt::Key_Enter, CTRL, ID_KEY_PREVIOUS},
    {Qt::Key_O, CTRL, ID_FILE_LOAD},
    {Qt::Key_S, CTRL, ID_FILE_SAVE},
}};

constexpr std::array<MenuItem, 18> MENU{{
    {"&File", "&Load Program...\tCtrl+O", ID_FILE_LOAD},
    {"&File", "&Save Program...\tCtrl+S", ID_FILE_SAVE},
    {"&File", nullptr, 0}, // File > Examples goes before this separator
    {"&File", "E&xit\tAlt+F4", ID_FILE_EXIT},
    {"&View", "&Registers\tCtrl+R", ID_VIEW_REGISTERS},
    {"&View", "&Debugger\tF9", ID_VIEW_DEBUGGER},
    {"&View", "&Floating Debugger", ID_VIEW_DEBUGGER_FLOAT},
    {"&View", nullptr, 0},
    {"&View", "&Clock Frequency...", ID_VIEW_CLOCK},
    {"&View", "&Kit Speed", ID_VIEW_KIT_SPEED},
    {"&View", nullptr, 0},
    {"&View", "Zoom &In\tCtrl++", ID_VIEW_ZOOM_IN},
    {"&View", "Zoom O&ut\tCtrl+-", ID_VIEW_ZOOM_OUT},
    {"&View", "&Actual Size\tCtrl+0", ID_VIEW_ACTUAL_SIZE},
    {"&Help", "Con&tents\tF1", ID_HELP_CONTENTS},
    {"&Help", "O&pcode Table", ID_HELP_OPCODES},
    {"&Help", nullptr, 0},
    {"&Help", "Ab&out", ID_HELP_ABOUT},
}};

// The keypad commands and the keys they press.
struct CommandKey {
    int command;
    Key key;
};

constexpr std::array<CommandKey, 23> COMMAND_KEYS{{
    {ID_KEY_0, Key::D0},  {ID_KEY_1, Key::D1},    {ID_KEY_2, Key::D2},          {ID_KEY_3, Key::D3},
    {ID_KEY_4, Key::D4},  {ID_KEY_5, Key::D5},    {ID_KEY_6, Key::D6},          {ID_KEY_7, Key::D7},
    {ID_KEY_8, Key::D8},  {ID_KEY_9, Key::D9},    {ID_KEY_A, Key::A},           {ID_KEY_B, Key::B},
    {ID_KEY_C, Key::C},   {ID_KEY_D, Key::D},     {ID_KEY_E, Key::E},           {ID_KEY_F, Key::F},
    {ID_KEY_G, Key::G},   {ID_KEY_M, Key::M},     {ID_KEY_P, Key::P},           {ID_KEY_S, Key::S},
    {ID_KEY_CR, Key::Cr}, {ID_KEY_ESC, Key::Esc}, {ID_KEY_PREVIOUS, Key::Prev},
}};

} // namespace

std::span<const KeypadKey> keypadKeys() { return KEYS; }
std::span<const Accelerator> acceleratorTable() { return ACCELERATORS; }
std::span<const MenuItem> menuItems() { return MENU; }

namespace {
constexpr std::array<ExampleProgram, 6> EXAMPLES{{
    {"add-carry", "&8-bit Addition with Carry", "the sum goes to 4102, the carry to 4103"},
    {"block-move", "&Block Transfer", "it copies 4100\u2013410F to 4200\u2013420F"},
    {"bubble-sort", "Bubble &Sort", "it sorts the 8 bytes at 4101"},
    {"bcd-add", "BCD Addition with &DAA", "the sum goes to 4104\u20134106"},
    {"message", "&Message on the Display", "the display shows the message"},
    {"count", "&Count with a Delay", "the display counts 0 to 9"},
}};
} // namespace

static_assert(ID_FILE_EXAMPLE + EXAMPLES.size() <= ID_FILE_EXAMPLE_END,
              "the examples' ids run into the next command's");

std::span<const ExampleProgram> examplePrograms() { return EXAMPLES; }

int matchAccelerator(std::span<const Accelerator> table, int key, Qt::KeyboardModifiers modifiers)
{
    for (const Accelerator &a : table)
        if (a.key == key && a.modifiers == modifiers)
            return a.command;
    return 0;
}

std::optional<Key> keyOfCommand(int command)
{
    for (const CommandKey &c : COMMAND_KEYS)
        if (c.command == command)
            return c.key;
    return std::nullopt;
}
