// The instructions the assembler knows, read from the disassembler's opcode
// table (core/tools/disasm.h): each mnemonic with its register operands and
// the kind of value that follows, and the opcode of each combination. There
// is no list of opcodes here, so the assembler and the disassembler cannot
// disagree. For the assembler's own files only.
#pragma once

#include "core/tools/disasm.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One opcode of a mnemonic: its register operands as the table writes them
// ("B", "SP", "PSW"; for RST the number "0" to "7").
struct AsmForm {
    std::uint8_t opcode = 0;
    std::array<std::string_view, 2> registers{};
};

struct AsmMnemonic {
    std::string_view name; // "MVI"
    int registerCount = 0; // register operands before the value: 0, 1 or 2
    OperandKind operand = OperandKind::None;
    bool numbered = false; // RST: the operand is a number that picks the form
    int length = 1;        // bytes of every form
    std::vector<AsmForm> forms;
    // The register names each register operand takes, in the table's order.
    std::array<std::vector<std::string_view>, 2> allowed;
};

// Every mnemonic of the table, in the order of their first opcode.
std::span<const AsmMnemonic> asmmnemonics();
// The mnemonic named `upper` (upper case), or nullptr.
const AsmMnemonic *findmnemonic(std::string_view upper);
// Whether `upper` is a register name of the table (A, B, C, D, E, H, L, M,
// SP, PSW).
bool isregister(std::string_view upper);
// The register names of the table, in the order they first appear.
std::span<const std::string_view> asmregisters();
// The opcode of `m` with these register operands (upper case), or -1.
int formopcode(const AsmMnemonic &m, std::span<const std::string_view> registers);
// How the instruction is written, for a message: "MVI r,data (r: A, B, C,
// D, E, H, L or M)", "LXI rp,data16 (rp: B, D, H or SP)", "RST n (n: 0 to 7)".
std::string formdescription(const AsmMnemonic &m);
// "A, B, C or D".
std::string alternatives(std::span<const std::string_view> names);
