// The kit's command ids and the tables that bind them: the keypad grid,
// accelerator table 129, menu 131, and the one table that maps a command to
// the monitor operation it performs.
#pragma once

#include <Qt>

#include <span>

class KeypadMonitor;

// Command ids of the keypad, the menu and the accelerators.
enum CommandId : int {
    ID_KEY_CR = 32771,
    ID_KEY_S = 32772,
    ID_KEY_ESC = 32773, // also the control id of the ESC button
    ID_KEY_PREVIOUS = 32774,
    ID_KEY_1 = 32775,
    ID_KEY_2 = 32776,
    ID_KEY_3 = 32777,
    ID_KEY_4 = 32778,
    ID_KEY_5 = 32779,
    ID_KEY_6 = 32780,
    ID_KEY_7 = 32781,
    ID_KEY_8 = 32782,
    ID_KEY_9 = 32783,
    ID_KEY_0 = 32784,
    ID_KEY_A = 32785,
    ID_KEY_B = 32786,
    ID_KEY_C = 32787,
    ID_KEY_D = 32788,
    ID_KEY_E = 32789,
    ID_KEY_F = 32790,
    ID_KEY_G = 32791,
    ID_REGISTERS_KEY = 32795, // Ctrl+R
    ID_FILE_EXIT = 32796,
    ID_VIEW_REGISTERS = 32797,
    ID_HELP_ABOUT = 32799,
    ID_KEY_M = 32800,
    ID_KEY_P = 32801,
    ID_HELP_CONTENTS = 57666,
};

// Control ids of the window.
enum ControlId : int {
    IDC_DISPLAY = 1000,
    IDC_CTL = 1023,
    IDC_SHF = 1028,
};

// One key of the keypad, in template order (which is the tab order).
// Positions and sizes are in dialog units.
struct KeypadKey {
    const char *text;
    int controlId;
    int x, y;
    int command; // 0: a toggle key without a command
    bool toggle;
};
inline constexpr int KEY_WIDTH = 24;
inline constexpr int KEY_HEIGHT = 16;
std::span<const KeypadKey> keypadKeys();

// One entry of accelerator table 129: matches a key press with exactly
// these modifiers.
struct Accelerator {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int command;
};
std::span<const Accelerator> acceleratorTable();
// The command of the entry of `table` that a key press matches, or 0.
int matchAccelerator(std::span<const Accelerator> table, int key, Qt::KeyboardModifiers modifiers);

// One item of menu 131. An item without text is a separator.
struct MenuItem {
    const char *menu;
    const char *text; // the shortcut, if any, follows a tab
    int command;
};
std::span<const MenuItem> menuItems();

// The monitor operation of a keypad command.
using MonitorOperation = void (*)(KeypadMonitor &);
struct MonitorCommand {
    int command;
    MonitorOperation operation;
};
std::span<const MonitorCommand> monitorCommands();
// The operation of `command`, or nullptr when it is not a keypad command.
MonitorOperation monitorOperation(int command);
