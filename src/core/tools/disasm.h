// The 8085 disassembler and the description of every opcode: Intel's
// mnemonic and operand form, the length, the flags the kit's handler changes
// and whether the kit emulates it (read from the kit's own opcode table).
// No Qt: tavro-cli's listing, the window's debugger panel and the opcode
// reference of the help page all use it.
//
// This folder (src/core/tools) holds what is made from the opcode table for
// people: this disassembler and the opcode reference of the help page
// (opref.h). The programs that use them keep their own main.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What follows the opcode byte.
enum class OperandKind : std::uint8_t {
    None,
    Data8,  // one byte of data            (MVI A,07H)
    Port8,  // one byte naming a port      (OUT 01H)
    Data16, // two bytes of data, low first (LXI H,4050H)
    Addr16, // two bytes of address, low first (JNZ 4005H)
};

// The flags as bits of the flag byte (PUSH PSW order).
inline constexpr std::uint8_t FLAG_S = 0x80;
inline constexpr std::uint8_t FLAG_Z = 0x40;
inline constexpr std::uint8_t FLAG_AC = 0x10;
inline constexpr std::uint8_t FLAG_P = 0x04;
inline constexpr std::uint8_t FLAG_CY = 0x01;
inline constexpr std::uint8_t FLAG_ALL = FLAG_S | FLAG_Z | FLAG_AC | FLAG_P | FLAG_CY;

struct opcodeinfo {
    const char *mnemonic;  // Intel's mnemonic; nullptr for a code Intel leaves undefined
    const char *registers; // the register operands ("A", "B,C", "SP"), or ""
    OperandKind operand;
    std::uint8_t flags; // the FLAG_ bits the instruction can change
};

// Row i describes opcode i.
extern const std::array<opcodeinfo, 256> opcodeinfos;

// Bytes of the instruction that starts with `op` (1 to 3; 1 for an undefined code).
int instructionlength(std::uint8_t op);

// Whether the kit carries out `op`, as its opcode table says (emulatedop).
bool emulated(std::uint8_t op);

// The instruction's form with its operand named as in Intel's manual:
// "MVI A,data", "LXI B,data16", "JNZ addr", "OUT port"; "" for an undefined code.
std::string operandform(std::uint8_t op);

// The flags of `mask` by name in the order S Z AC P CY, separated by spaces;
// "" for none.
std::string flagnames(std::uint8_t mask);

// A number in Intel's hexadecimal form: "07H", "4050H", and a leading 0
// before a letter ("0C3H", "0FFFFH"). `digits` is 2 or 4.
std::string intelhex(unsigned value, int digits);

struct disassembly {
    std::string text; // "MVI A,07H", "JNZ 4005H"; "DB 08H" for an undefined code
    int length;       // bytes of the instruction
    bool emulated;
};

// The instruction at `address` of the 64 KiB `memory` (operand bytes past
// FFFF are read from 0000 on).
disassembly disassemble(const std::uint8_t *memory, std::uint16_t address);

// What the kit does with `op` where that is not what an 8085 does: "stops
// the run on this kit" for the stop opcode, "not emulated" for an
// instruction the kit does not carry out; nullptr for every other opcode.
const char *instructionnote(std::uint8_t op);

// One line of a listing: address, the instruction's bytes and its text, with
// the instruction's note after a semicolon where it has one:
// "4000  3E 07     MVI A,07H", "4007  76        HLT  ; not emulated".
std::string listingline(const std::uint8_t *memory, std::uint16_t address);

// The listing of the instructions that start from `start` through `end`
// (inclusive; the last one may reach past `end`), stopping at FFFF.
std::vector<std::string> listing(const std::uint8_t *memory, std::uint16_t start, std::uint16_t end);
