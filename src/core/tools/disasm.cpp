/*
 * Turns 8085 machine code into assembly text in Intel's notation, driven by one constant table
 * that is indexed directly by the opcode byte. A row's operand kind decides both how the operand
 * is written and how long the instruction is, so text and stepping cannot disagree. A listing goes
 * from address to address, has each instruction decoded into text, and adds the raw bytes and a
 * note on what the kit does differently. The same rows also yield the generic operand forms and
 * flag names that the opcode reference prints. No function here keeps state between calls, so they
 * can be called in any order.
 */
#include "core/tools/disasm.h"

#include "core/cpu/entries.h"
#include "core/cpu/opcodes.h"

#include <cstdio>

// ---------------------------------------------------------------------------
// Intel's name, operands and changed flags of every opcode. The ten codes
// Intel leaves undefined have no mnemonic.

const std::array<opcodeinfo, 256> opcodeinfos = {{
    {"NOP", "", OperandKind::None, 0},                                   // 00
    {"LXI", "B", OperandKind::Data16, 0},                                // 01
    {"STAX", "B", OperandKind::None, 0},                                 // 02
    {"INX", "B", OperandKind::None, 0},                                  // 03
    {"INR", "B", OperandKind::None, FLAG_S | FLAG_Z | FLAG_AC | FLAG_P}, // 04
    {"DCR", "B", OperandKind::None, FLAG_S | FLAG_Z | FLAG_AC | FLAG_P}, // 05
    {"MVI", "B", OperandKind::Data8, 0},                                 // 06
    {"RLC", "", OperandKind::None, FLAG_CY},                             // 07
    {nullptr, "", OperandKind::None, 0},                                 // 08
    {"DAD", "B", OperandKind::None, FLAG_CY},                            // 09
    {"LDAX", "B", OperandKind::None, 0},                                 // 0A
    {"DCX", "B", OperandKind::None, 0},                                  // 0B
    {"INR", "C", OperandKind::None, FLAG_S | FLAG_Z | FLAG_AC | FLAG_P}, // 0C
    {"DCR", "C", OperandKind::None, FLAG_S | FLAG_Z | FLAG_AC | FLAG_P}, // 0D
    {"MVI", "C", OperandKind::Data8, 0},                                 // 0E
    {"RRC", "", OperandKind::None, FLAG_CY},                             // 0F
    {nullptr, "", OperandKind::None, 0},                                 // 10
    {"LXI", "D", OperandKind::Data16, 0},                                // 11
    {"STAX", "D", OperandKind::None, 0},                                 // 12
    {"INX", "D", OperandKind::None, 0},                                  // 13
    {"INR", "D", OperandKind::None, FLAG_S | FLAG_Z | FLAG_AC | FLAG_P}, // 14
    {"DCR", "D", OperandKind::None, FLAG_S | FLAG_Z | FLAG_AC | FLAG_P}, // 15
    {"MVI", "D", OperandKind::Data8, 0},                                 // 16
    {"RAL", "", OperandKind::None, FLAG_CY},                             // 17
    {nullptr, "", OperandKind::None, 0},                                 // 18
    {"DAD", "D", OperandKind::None, FLAG_CY},                            // 19
    {"LDAX", "D", OperandKind::None, 0},                                 // 1A
    {"DCX", "D", OperandKind::None, 0},                                  // 1B
    {"INR", "E", OperandKind::None, FLAG_S | FLAG_Z | FLAG_AC | FLAG_P}, // 1C
    {"DCR", "E", OperandKind::None, FLAG_S | FLAG_Z | FLAG_AC | FLAG_P}, // 1D
    {"MVI", "E", OperandKind::Data8, 0},                                 // 1E
    {"RAR", "", OperandKind::None, FLAG_CY},                             // 1F
    {"RIM", "", OperandKind::None, 0},                                   // 20
    {"LXI", "H", OperandKind::Data16, 0},                                // 21
    {"SHLD", "", OperandKind::Addr16, 0},                                // 22
    {"INX", "H", OperandKind::None, 0},                                  // 23
    {"INR", "H", OperandKind::None, FLAG_S | FLAG_Z | FLAG_AC | FLAG_P}, // 24
    {"DCR", "H", OperandKind::None, FLAG_S | FLAG_Z | FLAG_AC | FLAG_P}, // 25
    {"MVI", "H", OperandKind::Data8, 0},                                 // 26
    {"DAA", "", OperandKind::None, FLAG_ALL},                            // 27
    {nullptr, "", OperandKind::None, 0},                                 // 28
    {"DAD", "H", OperandKind::None, FLAG_CY},                            // 29
    {"LHLD", "", OperandKind::Addr16, 0},                                // 2A
    {"DCX", "H", OperandKind::None, 0},                                  // 2B
    {"INR", "L", OperandKind::None, FLAG_S | FLAG_Z | FLAG_AC | FLAG_P}, // 2C
    {"DCR", "L", OperandKind::None, FLAG_S | FLAG_Z | FLAG_AC | FLAG_P}, // 2D
    {"MVI", "L", OperandKind::Data8, 0},                                 // 2E
    {"CMA", "", OperandKind::None, 0},                                   // 2F
    {"SIM", "", OperandKind::None, 0},                                   // 30
    {"LXI", "SP", OperandKind::Data16, 0},                               // 31
    {"STA", "", OperandKind::Addr16, 0},                                 // 32
    {"INX", "SP", OperandKind::None, 0},                                 // 33
    {"INR", "M", OperandKind::None, FLAG_S | FLAG_Z | FLAG_AC | FLAG_P}, // 34
    {"DCR", "M", OperandKind::None, FLAG_S | FLAG_Z | FLAG_AC | FLAG_P}, // 35
    {"MVI", "M", OperandKind::Data8, 0},                                 // 36
    {"STC", "", OperandKind::None, FLAG_CY},                             // 37
    {nullptr, "", OperandKind::None, 0},                                 // 38
    {"DAD", "SP", OperandKind::None, FLAG_CY},                           // 39
    {"LDA", "", OperandKind::Addr16, 0},                                 // 3A
    {"DCX", "SP", OperandKind::None, 0},                                 // 3B
    {"INR", "A", OperandKind::None, FLAG_S | FLAG_Z | FLAG_AC | FLAG_P}, // 3C
    {"DCR", "A", OperandKind::None, FLAG_S | FLAG_Z | FLAG_AC | FLAG_P}, // 3D
    {"MVI", "A", OperandKind::Data8, 0},                                 // 3E
    {"CMC", "", OperandKind::None, FLAG_CY},                             // 3F
    {"MOV", "B,B", OperandKind::None, 0},                                // 40
    {"MOV", "B,C", OperandKind::None, 0},                                // 41
    {"MOV", "B,D", OperandKind::None, 0},                                // 42
    {"MOV", "B,E", OperandKind::None, 0},                                // 43
    {"MOV", "B,H", OperandKind::None, 0},                                // 44
    {"MOV", "B,L", OperandKind::None, 0},                                // 45
    {"MOV", "B,M", OperandKind::None, 0},                                // 46
    {"MOV", "B,A", OperandKind::None, 0},                                // 47
    {"MOV", "C,B", OperandKind::None, 0},                                // 48
    {"MOV", "C,C", OperandKind::None, 0},                                // 49
    {"MOV", "C,D", OperandKind::None, 0},                                // 4A
    {"MOV", "C,E", OperandKind::None, 0},                                // 4B
    {"MOV", "C,H", OperandKind::None, 0},                                // 4C
    {"MOV", "C,L", OperandKind::None, 0},                                // 4D
    {"MOV", "C,M", OperandKind::None, 0},                                // 4E
    {"MOV", "C,A", OperandKind::None, 0},                                // 4F
    {"MOV", "D,B", OperandKind::None, 0},                                // 50
    {"MOV", "D,C", OperandKind::None, 0},                                // 51
    {"MOV", "D,D", OperandKind::None, 0},                                // 52
    {"MOV", "D,E", OperandKind::None, 0},                                // 53
    {"MOV", "D,H", OperandKind::None, 0},                                // 54
    {"MOV", "D,L", OperandKind::None, 0},                                // 55
    {"MOV", "D,M", OperandKind::None, 0},                                // 56
    {"MOV", "D,A", OperandKind::None, 0},                                // 57
    {"MOV", "E,B", OperandKind::None, 0},                                // 58
    {"MOV", "E,C", OperandKind::None, 0},                                // 59
    {"MOV", "E,D", OperandKind::None, 0},                                // 5A
    {"MOV", "E,E", OperandKind::None, 0},                                // 5B
    {"MOV", "E,H", OperandKind::None, 0},                                // 5C
    {"MOV", "E,L", OperandKind::None, 0},                                // 5D
    {"MOV", "E,M", OperandKind::None, 0},                                // 5E
    {"MOV", "E,A", OperandKind::None, 0},                                // 5F
    {"MOV", "H,B", OperandKind::None, 0},                                // 60
    {"MOV", "H,C", OperandKind::None, 0},                                // 61
    {"MOV", "H,D", OperandKind::None, 0},                                // 62
    {"MOV", "H,E", OperandKind::None, 0},                                // 63
    {"MOV", "H,H", OperandKind::None, 0},                                // 64
    {"MOV", "H,L", OperandKind::None, 0},                                // 65
    {"MOV", "H,M", OperandKind::None, 0},                                // 66
    {"MOV", "H,A", OperandKind::None, 0},                                // 67
    {"MOV", "L,B", OperandKind::None, 0},                                // 68
    {"MOV", "L,C", OperandKind::None, 0},                                // 69
    {"MOV", "L,D", OperandKind::None, 0},                                // 6A
    {"MOV", "L,E", OperandKind::None, 0},                                // 6B
    {"MOV", "L,H", OperandKind::None, 0},                                // 6C
    {"MOV", "L,L", OperandKind::None, 0},                                // 6D
    {"MOV", "L,M", OperandKind::None, 0},                                // 6E
    {"MOV", "L,A", OperandKind::None, 0},                                // 6F
    {"MOV", "M,B", OperandKind::None, 0},                                // 70
    {"MOV", "M,C", OperandKind::None, 0},                                // 71
    {"MOV", "M,D", OperandKind::None, 0},                                // 72
    {"MOV", "M,E", OperandKind::None, 0},                                // 73
    {"MOV", "M,H", OperandKind::None, 0},                                // 74
    {"MOV", "M,L", OperandKind::None, 0},                                // 75
    {"HLT", "", OperandKind::None, 0},                                   // 76
    {"MOV", "M,A", OperandKind::None, 0},                                // 77
    {"MOV", "A,B", OperandKind::None, 0},                                // 78
    {"MOV", "A,C", OperandKind::None, 0},                                // 79
    {"MOV", "A,D", OperandKind::None, 0},                                // 7A
    {"MOV", "A,E", OperandKind::None, 0},                                // 7B
    {"MOV", "A,H", OperandKind::None, 0},                                // 7C
    {"MOV", "A,L", OperandKind::None, 0},                                // 7D
    {"MOV", "A,M", OperandKind::None, 0},                                // 7E
    {"MOV", "A,A", OperandKind::None, 0},                                // 7F
    {"ADD", "B", OperandKind::None, FLAG_ALL},                           // 80
    {"ADD", "C", OperandKind::None, FLAG_ALL},                           // 81
    {"ADD", "D", OperandKind::None, FLAG_ALL},                           // 82
    {"ADD", "E", OperandKind::None, FLAG_ALL},                           // 83
    {"ADD", "H", OperandKind::None, FLAG_ALL},                           // 84
    {"ADD", "L", OperandKind::None, FLAG_ALL},                           // 85
    {"ADD", "M", OperandKind::None, FLAG_ALL},                           // 86
    {"ADD", "A", OperandKind::None, FLAG_ALL},                           // 87
    {"ADC", "B", OperandKind::None, FLAG_ALL},                           // 88
    {"ADC", "C", OperandKind::None, FLAG_ALL},                           // 89
    {"ADC", "D", OperandKind::None, FLAG_ALL},                           // 8A
    {"ADC", "E", OperandKind::None, FLAG_ALL},                           // 8B
    {"ADC", "H", OperandKind::None, FLAG_ALL},                           // 8C
    {"ADC", "L", OperandKind::None, FLAG_ALL},                           // 8D
    {"ADC", "M", OperandKind::None, FLAG_ALL},                           // 8E
    {"ADC", "A", OperandKind::None, FLAG_ALL},                           // 8F
    {"SUB", "B", OperandKind::None, FLAG_ALL},                           // 90
    {"SUB", "C", OperandKind::None, FLAG_ALL},                           // 91
    {"SUB", "D", OperandKind::None, FLAG_ALL},                           // 92
    {"SUB", "E", OperandKind::None, FLAG_ALL},                           // 93
    {"SUB", "H", OperandKind::None, FLAG_ALL},                           // 94
    {"SUB", "L", OperandKind::None, FLAG_ALL},                           // 95
    {"SUB", "M", OperandKind::None, FLAG_ALL},                           // 96
    {"SUB", "A", OperandKind::None, FLAG_ALL},                           // 97
    {"SBB", "B", OperandKind::None, FLAG_ALL},                           // 98
    {"SBB", "C", OperandKind::None, FLAG_ALL},                           // 99
    {"SBB", "D", OperandKind::None, FLAG_ALL},                           // 9A
    {"SBB", "E", OperandKind::None, FLAG_ALL},                           // 9B
    {"SBB", "H", OperandKind::None, FLAG_ALL},                           // 9C
    {"SBB", "L", OperandKind::None, FLAG_ALL},                           // 9D
    {"SBB", "M", OperandKind::None, FLAG_ALL},                           // 9E
    {"SBB", "A", OperandKind::None, FLAG_ALL},                           // 9F
    {"ANA", "B", OperandKind::None, FLAG_ALL},                           // A0
    {"ANA", "C", OperandKind::None, FLAG_ALL},                           // A1
    {"ANA", "D", OperandKind::None, FLAG_ALL},                           // A2
    {"ANA", "E", OperandKind::None, FLAG_ALL},                           // A3
    {"ANA", "H", OperandKind::None, FLAG_ALL},                           // A4
    {"ANA", "L", OperandKind::None, FLAG_ALL},                           // A5
    {"ANA", "M", OperandKind::None, FLAG_ALL},                           // A6
    {"ANA", "A", OperandKind::None, FLAG_ALL},                           // A7
    {"XRA", "B", OperandKind::None, FLAG_ALL},                           // A8
    {"XRA", "C", OperandKind::None, FLAG_ALL},                           // A9
    {"XRA", "D", OperandKind::None, FLAG_ALL},                           // AA
    {"XRA", "E", OperandKind::None, FLAG_ALL},                           // AB
    {"XRA", "H", OperandKind::None, FLAG_ALL},                           // AC
    {"XRA", "L", OperandKind::None, FLAG_ALL},                           // AD
    {"XRA", "M", OperandKind::None, FLAG_ALL},                           // AE
    {"XRA", "A", OperandKind::None, FLAG_ALL},                           // AF
    {"ORA", "B", OperandKind::None, FLAG_ALL},                           // B0
    {"ORA", "C", OperandKind::None, FLAG_ALL},                           // B1
    {"ORA", "D", OperandKind::None, FLAG_ALL},                           // B2
    {"ORA", "E", OperandKind::None, FLAG_ALL},                           // B3
    {"ORA", "H", OperandKind::None, FLAG_ALL},                           // B4
    {"ORA", "L", OperandKind::None, FLAG_ALL},                           // B5
    {"ORA", "M", OperandKind::None, FLAG_ALL},                           // B6
    {"ORA", "A", OperandKind::None, FLAG_ALL},                           // B7
    {"CMP", "B", OperandKind::None, FLAG_ALL},                           // B8
    {"CMP", "C", OperandKind::None, FLAG_ALL},                           // B9
    {"CMP", "D", OperandKind::None, FLAG_ALL},                           // BA
    {"CMP", "E", OperandKind::None, FLAG_ALL},                           // BB
    {"CMP", "H", OperandKind::None, FLAG_ALL},                           // BC
    {"CMP", "L", OperandKind::None, FLAG_ALL},                           // BD
    {"CMP", "M", OperandKind::None, FLAG_ALL},                           // BE
    {"CMP", "A", OperandKind::None, FLAG_ALL},                           // BF
    {"RNZ", "", OperandKind::None, 0},                                   // C0
    {"POP", "B", OperandKind::None, 0},                                  // C1
    {"JNZ", "", OperandKind::Addr16, 0},                                 // C2
    {"JMP", "", OperandKind::Addr16, 0},                                 // C3
    {"CNZ", "", OperandKind::Addr16, 0},                                 // C4
    {"PUSH", "B", OperandKind::None, 0},                                 // C5
    {"ADI", "", OperandKind::Data8, FLAG_ALL},                           // C6
    {"RST", "0", OperandKind::None, 0},                                  // C7
    {"RZ", "", OperandKind::None, 0},                                    // C8
    {"RET", "", OperandKind::None, 0},                                   // C9
    {"JZ", "", OperandKind::Addr16, 0},                                  // CA
    {nullptr, "", OperandKind::None, 0},                                 // CB
    {"CZ", "", OperandKind::Addr16, 0},                                  // CC
    {"CALL", "", OperandKind::Addr16, 0},                                // CD
    {"ACI", "", OperandKind::Data8, FLAG_ALL},                           // CE
    {"RST", "1", OperandKind::None, 0},                                  // CF
    {"RNC", "", OperandKind::None, 0},                                   // D0
    {"POP", "D", OperandKind::None, 0},                                  // D1
    {"JNC", "", OperandKind::Addr16, 0},                                 // D2
    {"OUT", "", OperandKind::Port8, 0},                                  // D3
    {"CNC", "", OperandKind::Addr16, 0},                                 // D4
    {"PUSH", "D", OperandKind::None, 0},                                 // D5
    {"SUI", "", OperandKind::Data8, FLAG_ALL},                           // D6
    {"RST", "2", OperandKind::None, 0},                                  // D7
    {"RC", "", OperandKind::None, 0},                                    // D8
    {nullptr, "", OperandKind::None, 0},                                 // D9
    {"JC", "", OperandKind::Addr16, 0},                                  // DA
    {"IN", "", OperandKind::Port8, 0},                                   // DB
    {"CC", "", OperandKind::Addr16, 0},                                  // DC
    {nullptr, "", OperandKind::None, 0},                                 // DD
    {"SBI", "", OperandKind::Data8, FLAG_ALL},                           // DE
    {"RST", "3", OperandKind::None, 0},                                  // DF
    {"RPO", "", OperandKind::None, 0},                                   // E0
    {"POP", "H", OperandKind::None, 0},                                  // E1
    {"JPO", "", OperandKind::Addr16, 0},                                 // E2
    {"XTHL", "", OperandKind::None, 0},                                  // E3
    {"CPO", "", OperandKind::Addr16, 0},                                 // E4
    {"PUSH", "H", OperandKind::None, 0},                                 // E5
    {"ANI", "", OperandKind::Data8, FLAG_ALL},                           // E6
    {"RST", "4", OperandKind::None, 0},                                  // E7
    {"RPE", "", OperandKind::None, 0},                                   // E8
    {"PCHL", "", OperandKind::None, 0},                                  // E9
    {"JPE", "", OperandKind::Addr16, 0},                                 // EA
    {"XCHG", "", OperandKind::None, 0},                                  // EB
    {"CPE", "", OperandKind::Addr16, 0},                                 // EC
    {nullptr, "", OperandKind::None, 0},                                 // ED
    {"XRI", "", OperandKind::Data8, FLAG_ALL},                           // EE
    {"RST", "5", OperandKind::None, 0},                                  // EF
    {"RP", "", OperandKind::None, 0},                                    // F0
    {"POP", "PSW", OperandKind::None, FLAG_ALL},                         // F1
    {"JP", "", OperandKind::Addr16, 0},                                  // F2
    {"DI", "", OperandKind::None, 0},                                    // F3
    {"CP", "", OperandKind::Addr16, 0},                                  // F4
    {"PUSH", "PSW", OperandKind::None, 0},                               // F5
    {"ORI", "", OperandKind::Data8, FLAG_ALL},                           // F6
    {"RST", "6", OperandKind::None, 0},                                  // F7
    {"RM", "", OperandKind::None, 0},                                    // F8
    {"SPHL", "", OperandKind::None, 0},                                  // F9
    {"JM", "", OperandKind::Addr16, 0},                                  // FA
    {"EI", "", OperandKind::None, 0},                                    // FB
    {"CM", "", OperandKind::Addr16, 0},                                  // FC
    {nullptr, "", OperandKind::None, 0},                                 // FD
    {"CPI", "", OperandKind::Data8, FLAG_ALL},                           // FE
    {"RST", "7", OperandKind::None, 0},                                  // FF
}};

// The length is derived from the operand kind and not stored in the table. A wrong kind in a row
// would therefore not only print a wrong operand but also make a listing step to the wrong
// address, and the instructions after it would be decoded out of place. An 8-bit index cannot go
// outside the 256 rows.
int instructionlength(std::uint8_t op)
{
    // There is no default case, so a new operand kind that is not added here would fall out of the
    // switch and count as one byte.
    switch (opcodeinfos[op].operand) {
    case OperandKind::Data8:
    case OperandKind::Port8:
        return 2;
    case OperandKind::Data16:
    case OperandKind::Addr16:
        return 3;
    case OperandKind::None:
        break;
    }
    // Reached by instructions without an operand and by the undefined codes, whose rows also say
    // None. The result is thus never 0, which the loop in listing() needs to move forward.
    return 1;
}

// Hands the question on to the kit's own opcode table, so the answer does not depend on the rows
// above: a code can have a mnemonic there and still not be emulated, as HLT shows in the listing
// example of the header.
bool emulated(std::uint8_t op) { return emulatedop(op); }

// The result is either nullptr or a string literal, which lives as long as the program, so callers
// may keep the pointer and must not free it. They have to test for nullptr before adding it to a
// string.
const char *instructionnote(std::uint8_t op)
{
    // Tested before emulated(), so the stop opcode gets its own note whatever the opcode table
    // reports for it.
    if (op == STOPOPCODE)
        return "stops the run on this kit";
    // An undefined code goes through the same test, so its DB line in a listing can carry a note
    // as well.
    return emulated(op) ? nullptr : "not emulated";
}

namespace {

// The mnemonic and its register operands, followed by the separator the
// instruction's operand needs ("MVI A," or "LDA " or "MOV A,B").
std::string head(const opcodeinfo &info)
{
    // The row must have a mnemonic, because a std::string cannot be built from nullptr. Both
    // callers, operandform() and disassemble(), return early for undefined codes before they come
    // here.
    std::string text = info.mnemonic;
    // A row without register operands holds an empty string and not nullptr, so its first
    // character can be read without a further test.
    const bool registers = info.registers[0] != '\0';
    if (registers)
        text += std::string(" ") + info.registers;
    // The separator depends on whether a register was written already. Row 3E has \"A\" and a data
    // byte, which gives \"MVI A,\"; row 3A has no register, which gives \"LDA \"; row 78 has no
    // operand kind, so \"MOV A,B\" ends without a separator. The caller can append the operand at
    // once.
    if (info.operand != OperandKind::None)
        text += registers ? "," : " ";
    return text;
}

// Supplies the placeholder for the generic form only; disassemble() writes real values instead.
// Data8 and Port8 have the same length and differ just in this word, and so do Data16 and Addr16.
const char *operandname(OperandKind kind)
{
    switch (kind) {
    case OperandKind::Data8:
        return "data";
    case OperandKind::Port8:
        return "port";
    case OperandKind::Data16:
        return "data16";
    case OperandKind::Addr16:
        return "addr";
    case OperandKind::None:
        break;
    }
    // An empty string lets operandform() append the result without a special case, so an
    // instruction such as RET stays as head() made it.
    return "";
}

} // namespace

// Joins head() and the placeholder: 3E gives \"MVI A,\" and \"data\", C2 gives \"JNZ \" and
// \"addr\", and C9 gives \"RET\" with nothing after it.
std::string operandform(std::uint8_t op)
{
    const opcodeinfo &info = opcodeinfos[op];
    // Has to come before head(), which needs a mnemonic. The empty result is also the sign by
    // which opcodetablehtml() recognises an undefined code.
    if (info.mnemonic == nullptr)
        return {};
    return head(info) + operandname(info.operand);
}

// Bits of the mask that belong to none of the five flags are ignored. The mask D4, which the INR
// and DCR rows have, gives \"S Z AC P\"; FLAG_ALL adds \"CY\" at the end.
std::string flagnames(std::uint8_t mask)
{
    // The order of these entries is the order of the names in the result, whatever way the mask
    // was put together. It runs from the highest bit of the flag byte to the lowest.
    static constexpr struct {
        std::uint8_t bit;
        const char *name;
    } FLAGS[] = {{FLAG_S, "S"}, {FLAG_Z, "Z"}, {FLAG_AC, "AC"}, {FLAG_P, "P"}, {FLAG_CY, "CY"}};
    std::string names;
    for (const auto &f : FLAGS) {
        if ((mask & f.bit) == 0)
            continue;
        // The space goes before every name but the first, so the text has no blank at either end
        // and an empty mask stays an empty string.
        if (!names.empty())
            names += ' ';
        names += f.name;
    }
    return names;
}

// Pads with zeros to the given width, then adds the prefix and the H. The width is a minimum and
// not a limit: a value that needs more digits is printed longer, so 123 hexadecimal with a width
// of 2 becomes \"123H\".
std::string intelhex(unsigned value, int digits)
{
    // Room for seven digits and the terminating null, where the documented widths need at most
    // four digits for a value that fits them.
    char text[8];
    // The asterisk in the format takes the field width from the argument before the value, so one
    // format serves bytes and words.
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    const std::string hex = text;
    // The digits A to F come after 9 in ASCII, so this comparison finds a leading letter. An
    // assembler would take a word that begins with a letter for a name, hence the extra 0: C3
    // becomes \"0C3H\", while 3C stays \"3CH\". With the zero the text is one character longer
    // than `digits` and the H would give.
    return (hex[0] > '9' ? "0" : "") + hex + "H";
}

// Decodes whatever byte stands at the address as an opcode; it cannot tell code from data or from
// the middle of an instruction. The caller has to provide all 64 KiB, since any 16-bit address is
// accepted and the operand bytes may wrap round to the start.
disassembly disassemble(const std::uint8_t *memory, std::uint16_t address)
{
    const std::uint8_t op = memory[address];
    const opcodeinfo &info = opcodeinfos[op];
    const int length = instructionlength(op);
    // An undefined code is written as a data byte, so the line still shows the exact value: 08
    // gives \"DB 08H\" and CB gives \"DB 0CBH\". Returning here keeps the missing mnemonic away
    // from head(). The emulated field is still looked up, not assumed to be false.
    if (info.mnemonic == nullptr)
        return {"DB " + intelhex(op, 2), length, emulated(op)};
    // The addition is done in int, so without the cast an instruction at FFFF would index 10000,
    // one past the end of memory. The cast brings it back to 0000, and the third byte then comes
    // from 0001. Both bytes are read for every defined opcode, but only as many as the length asks
    // for reach the text.
    const std::uint8_t low = memory[static_cast<std::uint16_t>(address + 1)];
    const std::uint8_t high = memory[static_cast<std::uint16_t>(address + 2)];
    std::string text = head(info);
    // A one-byte instruction is complete after head(). Two bytes mean a data byte or a port,
    // printed with two digits. With three bytes the low half comes first in memory, so the high
    // byte is shifted up: C2 05 40 gives 40 << 8 | 05, which is 4005, and the text \"JNZ 4005H\".
    if (length == 2)
        text += intelhex(low, 2);
    else if (length == 3)
        text += intelhex(static_cast<unsigned>(high << 8 | low), 4);
    return {text, length, emulated(op)};
}

// Decodes the instruction once and takes from the result both the text and the number of bytes to
// show, so the two columns match. The line has no newline at its end; that is left to the caller.
std::string listingline(const std::uint8_t *memory, std::uint16_t address)
{
    const disassembly d = disassemble(memory, address);
    // The longest instruction needs eight characters, such as \"C2 05 40\", and a terminating
    // null.
    char bytes[16] = {};
    int used = 0;
    // Each pass writes where the last one ended, over its terminating null, and passes on only the
    // space that is left. The first byte has no blank before it, so `used` goes 2, 5, 8 for three
    // bytes. The cast makes the shown bytes wrap past FFFF exactly as the operands do in
    // disassemble().
    for (int i = 0; i < d.length; ++i)
        used += std::snprintf(bytes + used, sizeof bytes - static_cast<std::size_t>(used),
                              i ? " %02X" : "%02X", memory[static_cast<std::uint16_t>(address + i)]);
    // The fixed part takes 16 characters: four for the address, two blanks, eight for the bytes
    // and two more blanks. The instruction text is joined as a std::string afterwards, so its
    // length does not count against this buffer.
    char line[64];
    // The bytes are padded to eight characters, the width of a three-byte instruction, so the
    // mnemonics line up in one column whatever the length.
    std::snprintf(line, sizeof line, "%04X  %-8s  ", address, bytes);
    std::string text = line + d.text;
    // The opcode is read again from memory because the decoded result does not hold it. Most
    // instructions that the kit carries out like an 8085 have a nullptr note and so get no
    // semicolon.
    if (const char *note = instructionnote(memory[address]))
        text += std::string("  ; ") + note;
    return text;
}

// Steps from one instruction to the next by its length, so everything depends on `start` being the
// first byte of an instruction. Starting at 4001 when 3E 07 stands at 4000 would decode the 07 as
// RLC. A start above `end` gives an empty vector.
std::vector<std::string> listing(const std::uint8_t *memory, std::uint16_t start, std::uint16_t end)
{
    std::vector<std::string> lines;
    // Wider than 16 bits on purpose of the loop's end test: after a one-byte instruction at FFFF
    // it becomes 10000, which is greater than any `end`. A 16-bit counter would go back to 0000
    // and, with `end` at FFFF, never leave the loop.
    unsigned at = start;
    // Only the first byte of an instruction is compared with `end`. With 3E 07 at 4000 and both
    // limits at 4000, one line is made that shows both bytes, and the counter goes on to 4002. The
    // test also keeps the counter within 16 bits inside the loop, so the cast loses nothing.
    while (at <= end) {
        lines.push_back(listingline(memory, static_cast<std::uint16_t>(at)));
        // Uses the same function as disassemble(), so the step equals the number of bytes just
        // shown. It is at least 1, also for undefined codes, so the loop always comes to an end.
        at += static_cast<unsigned>(instructionlength(memory[at]));
    }
    return lines;
}
