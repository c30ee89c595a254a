#include "ui/commands.h"

#include "monitor/monitor.h"

#include <array>

namespace {

constexpr int COL[] = {67, 93, 119, 145, 171, 197, 223, 249};
constexpr int ROW[] = {81, 102, 123};

constexpr std::array<KeypadKey, 24> KEYS{{
    {"CR", 1019, COL[7], ROW[2], ID_KEY_CR, false},
    {"0", 1012, COL[0], ROW[0], ID_KEY_0, false},
    {"2", 1004, COL[1], ROW[0], ID_KEY_2, false},
    {"4", 1006, COL[2], ROW[0], ID_KEY_4, false},
    {"7", 1009, COL[3], ROW[0], ID_KEY_7, false},
    {"A", 1013, COL[4], ROW[0], ID_KEY_A, false},
    {"D", 1016, COL[5], ROW[0], ID_KEY_D, false},
    {"M", 1025, COL[6], ROW[0], ID_KEY_M, false},
    {"ESC", ID_KEY_ESC, COL[7], ROW[0], ID_KEY_ESC, false},
    {"1", 1003, COL[0], ROW[1], ID_KEY_1, false},
    {"3", 1005, COL[1], ROW[1], ID_KEY_3, false},
    {"5", 1007, COL[2], ROW[1], ID_KEY_5, false},
    {"8", 1010, COL[3], ROW[1], ID_KEY_8, false},
    {"B", 1014, COL[4], ROW[1], ID_KEY_B, false},
    {"E", 1017, COL[5], ROW[1], ID_KEY_E, false},
    {"S", 1021, COL[6], ROW[1], ID_KEY_S, false},
    {"G", 1022, COL[7], ROW[1], ID_KEY_G, false},
    {"SHF", IDC_SHF, COL[0], ROW[2], 0, true},
    {"CTL", IDC_CTL, COL[1], ROW[2], 0, true},
    {"6", 1008, COL[2], ROW[2], ID_KEY_6, false},
    {"9", 1011, COL[3], ROW[2], ID_KEY_9, false},
    {"C", 1015, COL[4], ROW[2], ID_KEY_C, false},
    {"F", 1018, COL[5], ROW[2], ID_KEY_F, false},
    {"P", 1026, COL[6], ROW[2], ID_KEY_P, false},
}};

constexpr Qt::KeyboardModifiers NONE = Qt::NoModifier;
constexpr Qt::KeyboardModifiers CTRL = Qt::ControlModifier;
// The Enter key of the numeric keypad is Enter as well.
constexpr Qt::KeyboardModifiers PAD = Qt::KeypadModifier;

constexpr std::array<Accelerator, 29> ACCELERATORS{{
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
    // Some keyboards send Enter without the keypad flag.
    {Qt::Key_Enter, NONE, ID_KEY_CR},
    {Qt::Key_Enter, CTRL, ID_KEY_PREVIOUS},
}};

constexpr std::array<MenuItem, 5> MENU{{
    {"&File", "E&xit\tAlt+F4", ID_FILE_EXIT},
    {"&View", "&Registers\tCtrl+R", ID_VIEW_REGISTERS},
    {"&Help", "Con&tents\tF1", ID_HELP_CONTENTS},
    {"&Help", nullptr, 0},
    {"&Help", "Ab&out", ID_HELP_ABOUT},
}};

template <int code>
void hex(KeypadMonitor &m)
{
    m.hexKey(code);
}

constexpr std::array<MonitorCommand, 23> OPERATIONS{{
    {ID_KEY_0, hex<'0'>},
    {ID_KEY_1, hex<'1'>},
    {ID_KEY_2, hex<'2'>},
    {ID_KEY_3, hex<'3'>},
    {ID_KEY_4, hex<'4'>},
    {ID_KEY_5, hex<'5'>},
    {ID_KEY_6, hex<'6'>},
    {ID_KEY_7, hex<'7'>},
    {ID_KEY_8, hex<'8'>},
    {ID_KEY_9, hex<'9'>},
    {ID_KEY_A, hex<'A'>},
    {ID_KEY_B, hex<'B'>},
    {ID_KEY_C, hex<'C'>},
    {ID_KEY_D, hex<'D'>},
    {ID_KEY_E, hex<'E'>},
    {ID_KEY_F, hex<'F'>},
    {ID_KEY_G, [](KeypadMonitor &m) { m.gKey(); }},
    {ID_KEY_M, [](KeypadMonitor &m) { m.mKey(); }},
    {ID_KEY_P, [](KeypadMonitor &m) { m.pKey(); }},
    {ID_KEY_S, [](KeypadMonitor &m) { m.sKey(); }},
    {ID_KEY_CR, [](KeypadMonitor &m) { m.crKey(); }},
    {ID_KEY_ESC, [](KeypadMonitor &m) { m.escKey(); }},
    {ID_KEY_PREVIOUS, [](KeypadMonitor &m) { m.previousKey(); }},
}};

} // namespace

std::span<const KeypadKey> keypadKeys() { return KEYS; }
std::span<const Accelerator> acceleratorTable() { return ACCELERATORS; }
std::span<const MenuItem> menuItems() { return MENU; }
std::span<const MonitorCommand> monitorCommands() { return OPERATIONS; }

int matchAccelerator(std::span<const Accelerator> table, int key, Qt::KeyboardModifiers modifiers)
{
    for (const Accelerator &a : table)
        if (a.key == key && a.modifiers == modifiers)
            return a.command;
    return 0;
}

MonitorOperation monitorOperation(int command)
{
    for (const MonitorCommand &c : OPERATIONS)
        if (c.command == command)
            return c.operation;
    return nullptr;
}
