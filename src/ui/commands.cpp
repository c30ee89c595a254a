#include "ui/commands.h"

#include <array>

namespace {

constexpr int COL[] = {67, 93, 119, 145, 171, 197, 223, 249};
constexpr int ROW[] = {81, 102, 123};

// What the keys without a plain caption stand for, for screen readers.
constexpr const char *CR_TEXT = "Carriage return (Enter); with CTL down, the previous address";
constexpr const char *ESC_TEXT = "Escape (Esc): back to COMAND=, or stop a running program";

constexpr std::array<KeypadKey, 24> KEYS{{
    {"CR", IDC_KEY_CR, COL[7], ROW[2], Key::Cr, false, CR_TEXT},
    {"0", IDC_KEY_0, COL[0], ROW[0], Key::D0, false, nullptr},
    {"2", IDC_KEY_2, COL[1], ROW[0], Key::D2, false, nullptr},
    {"4", IDC_KEY_4, COL[2], ROW[0], Key::D4, false, nullptr},
    {"7", IDC_KEY_7, COL[3], ROW[0], Key::D7, false, nullptr},
    {"A", IDC_KEY_A, COL[4], ROW[0], Key::A, false, nullptr},
    {"D", IDC_KEY_D, COL[5], ROW[0], Key::D, false, nullptr},
    {"M", IDC_KEY_M, COL[6], ROW[0], Key::M, false, nullptr},
    {"ESC", IDC_KEY_ESC, COL[7], ROW[0], Key::Esc, false, ESC_TEXT},
    {"1", IDC_KEY_1, COL[0], ROW[1], Key::D1, false, nullptr},
    {"3", IDC_KEY_3, COL[1], ROW[1], Key::D3, false, nullptr},
    {"5", IDC_KEY_5, COL[2], ROW[1], Key::D5, false, nullptr},
    {"8", IDC_KEY_8, COL[3], ROW[1], Key::D8, false, nullptr},
    {"B", IDC_KEY_B, COL[4], ROW[1], Key::B, false, nullptr},
    {"E", IDC_KEY_E, COL[5], ROW[1], Key::E, false, nullptr},
    {"S", IDC_KEY_S, COL[6], ROW[1], Key::S, false, nullptr},
    {"G", IDC_KEY_G, COL[7], ROW[1], Key::G, false, nullptr},
    {"SHF", IDC_SHF, COL[0], ROW[2], std::nullopt, true, "Shift key"},
    {"CTL", IDC_CTL, COL[1], ROW[2], std::nullopt, true, "Control key: the next CR steps back one address"},
    {"6", IDC_KEY_6, COL[2], ROW[2], Key::D6, false, nullptr},
    {"9", IDC_KEY_9, COL[3], ROW[2], Key::D9, false, nullptr},
    {"C", IDC_KEY_C, COL[4], ROW[2], Key::C, false, nullptr},
    {"F", IDC_KEY_F, COL[5], ROW[2], Key::F, false, nullptr},
    {"P", IDC_KEY_P, COL[6], ROW[2], Key::P, false, nullptr},
}};

constexpr Qt::KeyboardModifiers NONE = Qt::NoModifier;
constexpr Qt::KeyboardModifiers CTRL = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers SHIFT = Qt::ShiftModifier;
// The Enter key of the numeric keypad is Enter as well.
constexpr Qt::KeyboardModifiers PAD = Qt::KeypadModifier;

// An entry that presses a key of the kit, and one that raises a command
// of the window.
constexpr Accelerator pressKey(Qt::Key qtKey, Qt::KeyboardModifiers modifiers, Key key)
{
    return {qtKey, modifiers, key, 0};
}
constexpr Accelerator raiseCommand(Qt::Key qtKey, Qt::KeyboardModifiers modifiers, int command)
{
    return {qtKey, modifiers, std::nullopt, command};
}

constexpr std::array<Accelerator, 44> ACCELERATORS{{
    pressKey(Qt::Key_0, NONE, Key::D0),
    pressKey(Qt::Key_1, NONE, Key::D1),
    pressKey(Qt::Key_2, NONE, Key::D2),
    pressKey(Qt::Key_3, NONE, Key::D3),
    pressKey(Qt::Key_4, NONE, Key::D4),
    pressKey(Qt::Key_5, NONE, Key::D5),
    pressKey(Qt::Key_6, NONE, Key::D6),
    pressKey(Qt::Key_7, NONE, Key::D7),
    pressKey(Qt::Key_8, NONE, Key::D8),
    pressKey(Qt::Key_9, NONE, Key::D9),
    pressKey(Qt::Key_A, NONE, Key::A),
    pressKey(Qt::Key_B, NONE, Key::B),
    pressKey(Qt::Key_C, NONE, Key::C),
    pressKey(Qt::Key_D, NONE, Key::D),
    pressKey(Qt::Key_E, NONE, Key::E),
    pressKey(Qt::Key_F, NONE, Key::F),
    pressKey(Qt::Key_G, NONE, Key::G),
    pressKey(Qt::Key_M, NONE, Key::M),
    pressKey(Qt::Key_P, NONE, Key::P),
    pressKey(Qt::Key_S, NONE, Key::S),
    pressKey(Qt::Key_Return, NONE, Key::Cr),
    pressKey(Qt::Key_Enter, PAD, Key::Cr),
    pressKey(Qt::Key_Escape, NONE, Key::Esc),
    pressKey(Qt::Key_Return, CTRL, Key::Prev),
    pressKey(Qt::Key_Enter, CTRL | PAD, Key::Prev),
    raiseCommand(Qt::Key_R, CTRL, ID_REGISTERS_KEY),
    raiseCommand(Qt::Key_F1, NONE, ID_HELP_CONTENTS),
    raiseCommand(Qt::Key_F9, NONE, ID_VIEW_DEBUGGER),
    raiseCommand(Qt::Key_F10, NONE, ID_MENU_KEYBOARD),
    // Ctrl and + is Ctrl+= or Ctrl+Shift+= on most keyboards, and Ctrl and
    // the keypad's + and - and 0 zoom as well.
    raiseCommand(Qt::Key_Plus, CTRL, ID_VIEW_ZOOM_IN),
    raiseCommand(Qt::Key_Plus, CTRL | SHIFT, ID_VIEW_ZOOM_IN),
    raiseCommand(Qt::Key_Equal, CTRL, ID_VIEW_ZOOM_IN),
    raiseCommand(Qt::Key_Plus, CTRL | PAD, ID_VIEW_ZOOM_IN),
    raiseCommand(Qt::Key_Minus, CTRL, ID_VIEW_ZOOM_OUT),
    raiseCommand(Qt::Key_Minus, CTRL | PAD, ID_VIEW_ZOOM_OUT),
    raiseCommand(Qt::Key_0, CTRL, ID_VIEW_ACTUAL_SIZE),
    raiseCommand(Qt::Key_0, CTRL | PAD, ID_VIEW_ACTUAL_SIZE),
    // Some keyboards send Enter without the keypad flag.
    pressKey(Qt::Key_Enter, NONE, Key::Cr),
    pressKey(Qt::Key_Enter, CTRL, Key::Prev),
    raiseCommand(Qt::Key_O, CTRL, ID_FILE_LOAD),
    raiseCommand(Qt::Key_S, CTRL, ID_FILE_SAVE),
    raiseCommand(Qt::Key_F5, NONE, ID_DEBUG_RUN),
    raiseCommand(Qt::Key_F11, NONE, ID_DEBUG_STEP),
    raiseCommand(Qt::Key_B, CTRL, ID_DEBUG_BREAKPOINT),
}};

constexpr std::array<MenuItem, 25> MENU{{
    {"&File", "&Load Program...\tCtrl+O", ID_FILE_LOAD},
    {"&File", "&Save Program...\tCtrl+S", ID_FILE_SAVE},
    {"&File", nullptr, 0}, // File > Examples goes before this separator
    {"&File", "E&xit\tAlt+F4", ID_FILE_EXIT},
    {"&View", "&Registers\tCtrl+R", ID_VIEW_REGISTERS},
    {"&View", "&Debugger\tF9", ID_VIEW_DEBUGGER},
    {"&View", "&Floating Debugger", ID_VIEW_DEBUGGER_FLOAT},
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
    {"&Debug", nullptr, 0},
    {"&Debug", "Toggle &Breakpoint\tCtrl+B", ID_DEBUG_BREAKPOINT},
    {"&Debug", nullptr, 0},
    {"&Debug", "Reset Re&gisters", ID_DEBUG_RESET},
    {"&Help", "Con&tents\tF1", ID_HELP_CONTENTS},
    {"&Help", "O&pcode Table", ID_HELP_OPCODES},
    {"&Help", nullptr, 0},
    {"&Help", "Ab&out", ID_HELP_ABOUT},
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

const Accelerator *matchAccelerator(std::span<const Accelerator> table, int qtKey,
                                    Qt::KeyboardModifiers modifiers)
{
    for (const Accelerator &a : table)
        if (a.qtKey == qtKey && a.modifiers == modifiers)
            return &a;
    return nullptr;
}
