// The debugger's view of the machine, as data every front end shows: the
// registers, pairs and flags with their names for a screen reader and how
// each is read and set, the breakpoints as flags for the execution driver,
// the instructions from PC with their marks, the memory view's followed
// address and ASCII text, and the sentence listing the breakpoints. The web
// page builds its debugger view from this; an edit made through it is a
// change of the machine (KitSession::machineChanged). No Qt.
#pragma once

#include "core/cpu/task85.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A register, pair or word register of the debugger, in the order shown.
struct DebugRegister {
    std::string_view name;        // "A", "BC", "PC"
    std::string_view description; // "Accumulator A", for a screen reader
    int digits;                   // hexadecimal digits: 2 for a register, 4 for a pair, PC and SP
    unsigned (*get)(const task85 &);
    void (*set)(task85 &, unsigned); // a pair sets both its registers
};
std::span<const DebugRegister> debugRegisters();

// A flag of the debugger, in the order shown.
struct DebugFlag {
    std::string_view name;        // "S", "Z", "AC", "P", "CY"
    std::string_view description; // "Sign flag S"
    std::uint8_t task85::*flag;
};
std::span<const DebugFlag> debugFlags();

// The value typed into a field of `digits` hexadecimal digits: one to
// `digits` digits in either case; nothing for any other text.
std::optional<unsigned> parseHexField(std::string_view text, int digits);

// The addresses a run stops at, as the flags the execution driver reads
// (KitSession::setBreakpoints).
class BreakpointSet {
public:
    BreakpointSet();
    bool has(std::uint16_t at) const { return flags[at] != 0; }
    void toggle(std::uint16_t at);
    void clear();
    bool empty() const { return count == 0; }
    std::vector<std::uint16_t> list() const;
    // For the driver: the flags, or null when there is no breakpoint.
    const std::uint8_t *driverFlags() const { return count != 0 ? flags.data() : nullptr; }

private:
    std::vector<std::uint8_t> flags;
    int count = 0;
};

// "Breakpoints: none", "Breakpoints: 4000, 4012".
std::string breakpointsText(const BreakpointSet &breakpoints);

// Instructions shown from PC on.
inline constexpr int INSTRUCTION_ROWS = 8;

// One line of the instructions from PC: as tavro-cli --list prints it, with
// the note of an opcode that does something of its own on this kit.
struct InstructionRow {
    std::uint16_t address;
    std::string bytes; // "3E 41"
    std::string text;  // "MVI A,41H", "RST 1  ; stops the run on this kit"
    bool atPC;         // the first row
    bool breakpoint;
};
std::vector<InstructionRow> instructionRows(const task85 &t, const BreakpointSet &breakpoints,
                                            int rows = INSTRUCTION_ROWS);
// The row for a screen reader: "4000 MVI A,41H, at PC, breakpoint".
std::string instructionSpoken(const InstructionRow &row);

// What the memory view follows: it shows the row of this address.
enum class MemoryFollow { PC, HL, SP, Address };
std::uint16_t followedAddress(const task85 &t, MemoryFollow follow, std::uint16_t fixed);

// Bytes in a row of the memory view.
inline constexpr int MEMORY_ROW_BYTES = 16;
// The ASCII text of the row of bytes from `at`: a dot for a byte that is no
// printable character.
std::string memoryAscii(const task85 &t, std::uint16_t at);
