// Clock cycles (T-states) of every opcode as the kit counts them: the 8085's
// own figures for each emulated instruction, and 4 (the opcode fetch) for an
// opcode the kit does not emulate. Any layer may use this table: the
// execution drivers count with it, the disassembler and the opcode
// reference show it.
#pragma once

#include <array>
#include <cstdint>

struct opcycles {
    std::uint8_t base;  // T-states when a conditional is not taken; of every other opcode
    std::uint8_t taken; // T-states when a conditional is taken; equal to `base` elsewhere
    constexpr bool conditional() const { return taken != base; }
};

namespace tstatesdetail {

// Row i holds opcodes i*16 to i*16+15. Conditional jumps, calls and returns
// are given here by their not-taken figure; `CONDITIONAL_TAKEN` adds theirs.
// clang-format off
constexpr std::uint8_t BASE[16][16] = {
    //0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
    { 4, 10,  7,  6,  4,  4,  7,  4,  4, 10,  7,  6,  4,  4,  7,  4}, // 0x NOP LXI STAX INX INR DCR MVI RLC; DAD LDAX
    { 4, 10,  7,  6,  4,  4,  7,  4,  4, 10,  7,  6,  4,  4,  7,  4}, // 1x as 0x; RAL, RAR
    { 4, 10, 16,  6,  4,  4,  7,  4,  4, 10, 16,  6,  4,  4,  7,  4}, // 2x RIM, SHLD, DAA, LHLD, CMA
    { 4, 10, 13,  6, 10, 10, 10,  4,  4, 10, 13,  6,  4,  4,  7,  4}, // 3x SIM, STA, INR M DCR M MVI M, STC, LDA, CMC
    { 4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4}, // 4x MOV B,r  MOV C,r
    { 4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4}, // 5x MOV D,r  MOV E,r
    { 4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4}, // 6x MOV H,r  MOV L,r
    { 7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7,  4}, // 7x MOV M,r (76 HLT)  MOV A,r
    { 4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4}, // 8x ADD  ADC
    { 4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4}, // 9x SUB  SBB
    { 4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4}, // Ax ANA  XRA
    { 4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4}, // Bx ORA  CMP
    { 6, 10,  7, 10,  9, 12,  7,  4,  6, 10,  7,  4,  9, 18,  7,  4}, // Cx Rcc POP Jcc JMP Ccc PUSH ADI; RET CALL ACI
    { 6, 10,  7,  4,  9, 12,  7,  4,  6,  4,  7,  4,  9,  4,  7,  4}, // Dx OUT, SUI, IN, SBI
    { 6, 10,  7, 16,  9, 12,  7,  4,  6,  6,  7,  4,  9,  4,  7,  4}, // Ex XTHL, ANI, PCHL, XCHG, XRI
    { 6, 10,  7,  4,  9, 12,  7,  4,  6,  6,  7,  4,  9,  4,  7,  4}, // Fx DI, ORI, SPHL, EI, CPI
};
// clang-format on

// Taken figures of the conditionals: Rcc 12, Jcc 10, Ccc 18, by the low
// three bits of the opcode (0, 2, 4) in rows Cx to Fx.
constexpr std::uint8_t CONDITIONAL_TAKEN[8] = {12, 0, 10, 0, 18, 0, 0, 0};

constexpr std::array<opcycles, 256> build()
{
    std::array<opcycles, 256> table{};
    for (int op = 0; op < 256; ++op) {
        const std::uint8_t base = BASE[op >> 4][op & 15];
        std::uint8_t taken = base;
        if ((op & 0xC0) == 0xC0 && CONDITIONAL_TAKEN[op & 7] != 0)
            taken = CONDITIONAL_TAKEN[op & 7];
        table[static_cast<std::size_t>(op)] = {base, taken};
    }
    return table;
}

} // namespace tstatesdetail

// Row i describes opcode i.
inline constexpr std::array<opcycles, 256> TSTATES = tstatesdetail::build();

// The T-states of an instruction the kit does not emulate: its opcode fetch.
inline constexpr std::uint8_t UNEMULATED_TSTATES = 4;

// The most T-states any one instruction takes.
inline constexpr std::uint8_t MAX_TSTATES = [] {
    std::uint8_t most = 0;
    for (const opcycles &c : TSTATES)
        most = c.taken > most ? c.taken : c.base > most ? c.base : most;
    return most;
}();

// What a taken conditional jump, call or return costs beyond its base; the
// handlers add it, the driver counts the base.
inline constexpr std::uint8_t JCC_TAKEN_EXTRA = TSTATES[0xC2].taken - TSTATES[0xC2].base;
inline constexpr std::uint8_t CCC_TAKEN_EXTRA = TSTATES[0xC4].taken - TSTATES[0xC4].base;
inline constexpr std::uint8_t RCC_TAKEN_EXTRA = TSTATES[0xC0].taken - TSTATES[0xC0].base;

static_assert(TSTATES[0xC3].base == 10 && !TSTATES[0xC3].conditional(), "JMP is not conditional");
static_assert(TSTATES[0xCD].base == 18 && !TSTATES[0xCD].conditional(), "CALL is not conditional");
static_assert(TSTATES[0xC9].base == 10 && !TSTATES[0xC9].conditional(), "RET is not conditional");
static_assert(MAX_TSTATES == 18, "CALL is the longest instruction");
