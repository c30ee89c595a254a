// The window's command ids and the tables that bind keys and commands: the
// control ids of the keypad's buttons (whose grid, captions and texts are
// monitor/keypad.h's), the keyboard keys of the kit as Qt sends them, the
// window's own accelerators (table 129) and menu 131. Used by the main
// window, the application and the window's tests.
#pragma once

#include "monitor/key.h"
#include "monitor/keypad.h"

#include <Qt>

#include <optional>
#include <span>

// Command ids of the window's own commands: the menu and the accelerators
// that are no key of the kit.
enum CommandId : int {
    ID_REGISTERS_KEY = 32795, // Ctrl+R
    ID_FILE_EXIT = 32796,
    ID_VIEW_REGISTERS = 32797,
    ID_HELP_ABOUT = 32799,
    ID_VIEW_DEBUGGER = 32840,
    ID_VIEW_ZOOM_IN = 32841,
    ID_VIEW_ZOOM_OUT = 32842,
    ID_VIEW_ACTUAL_SIZE = 32843,
    ID_HELP_OPCODES = 32844,
    ID_MENU_KEYBOARD = 32845,       // F10: the menu bar takes the keyboard
    ID_VIEW_DEBUGGER_FLOAT = 32846, // View > Floating Debugger (checkable)
    ID_HELP_CONTENTS = 57666,
    ID_VIEW_CLOCK = 32810,       // View > Clock Frequency...
    ID_VIEW_KIT_SPEED = 32811,   // View > Kit Speed (checkable)
    ID_FILE_LOAD = 32812,        // File > Load Program... (Ctrl+O)
    ID_FILE_SAVE = 32813,        // File > Save Program... (Ctrl+S)
    ID_FILE_EXAMPLE = 32820,     // File > Examples: ID_FILE_EXAMPLE + the index in kitExamples(),
    ID_FILE_EXAMPLE_END = 32840, // up to here (not included)
    // Tools > Check Against Cases...
    ID_TOOLS_CHECK_CASES = 32860,
    // The assembler panel's.
    ID_FILE_NEW_SOURCE = 32870,     // File > New Source
    ID_FILE_OPEN_SOURCE = 32871,    // File > Open Source...
    ID_FILE_SAVE_SOURCE = 32872,    // File > Save Source (Ctrl+Shift+S)
    ID_FILE_SAVE_SOURCE_AS = 32873, // File > Save Source As...
    ID_FILE_ASSEMBLE = 32874,       // File > Assemble (F7)
    ID_VIEW_ASSEMBLER = 32875,      // View > Assembler (F8)
    ID_DEBUG_RUN = 32900,           // Debug > Run from PC (F5)
    ID_DEBUG_STEP = 32901,          // Debug > Step (F11)
    ID_DEBUG_BREAKPOINT = 32902,    // Debug > Toggle Breakpoint (Ctrl+B)
    ID_DEBUG_RESET = 32903,         // Debug > Reset Registers
    ID_VIEW_TRACE_LOG = 32904,      // View > Trace Log
    ID_DEBUG_STEP_BACK = 32905,     // Debug > Step Back (Shift+F11)
    ID_DEBUG_BACK_TO_BREAK = 32906, // Debug > Back to Breakpoint
    ID_DEBUG_HISTORY_SIZE = 32907,  // Debug > History Size...
    ID_FILE_RECENT = 32910,         // File > Recent Programs: ID_FILE_RECENT + the file's place,
    ID_FILE_RECENT_END = 32920,     // up to here (not included)
};

// Control ids of the window: the keypad buttons and the two boxes (each
// button's object name is "key" and its id).
enum ControlId : int {
    IDC_KEY_1 = 1003,
    IDC_KEY_2 = 1004,
    IDC_KEY_3 = 1005,
    IDC_KEY_4 = 1006,
    IDC_KEY_5 = 1007,
    IDC_KEY_6 = 1008,
    IDC_KEY_7 = 1009,
    IDC_KEY_8 = 1010,
    IDC_KEY_9 = 1011,
    IDC_KEY_0 = 1012,
    IDC_KEY_A = 1013,
    IDC_KEY_B = 1014,
    IDC_KEY_C = 1015,
    IDC_KEY_D = 1016,
    IDC_KEY_E = 1017,
    IDC_KEY_F = 1018,
    IDC_KEY_CR = 1019,
    IDC_KEY_S = 1021,
    IDC_KEY_G = 1022,
    IDC_CTL = 1023,
    IDC_KEY_M = 1025,
    IDC_KEY_P = 1026,
    IDC_SHF = 1028,
    IDC_KEY_ESC = 32773,
};

// The control id of a keypad button (its object name is "key" and the id).
int controlIdOf(const KeypadButton &button);

// The kit's key that a Qt key press with exactly `modifiers` presses, as
// the keypad's keyboard map gives it (keyOfKeyboard); none for any other.
std::optional<Key> kitKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

// One entry of accelerator table 129: a key press with exactly these
// modifiers raises one of the window's own commands.
struct Accelerator {
    Qt::Key qtKey;
    Qt::KeyboardModifiers modifiers;
    int command;
};
std::span<const Accelerator> acceleratorTable();
// The entry of `table` that a key press matches, or null.
const Accelerator *matchAccelerator(std::span<const Accelerator> table, int qtKey,
                                    Qt::KeyboardModifiers modifiers);

// One item of menu 131. An item without text is a separator.
struct MenuItem {
    const char *menu;
    const char *text; // the shortcut, if any, follows a tab
    int command;
};
std::span<const MenuItem> menuItems();
