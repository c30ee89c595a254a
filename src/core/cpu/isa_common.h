// What every instruction family shares: the register codes of the 8085
// encoding, the operand that a code names, and the three flag functions.
// The isa_*.h headers are for the opcode table (opcodes.h) and the
// instruction tests only.
//
// The rule every family follows (arithmetic, transfer, branch, control): a
// handler (h...) only binds its operands (a register, a pair, SP, M through
// withM) and calls one family routine (do...) with the register file,
// regs(t); the routine alone reads and writes registers, flags, SP, memory
// and PC. So CY, like every flag, is set in one kind of place only: a do...
// routine, through the register file. A routine with no operand to bind is
// bound by hRF below.
#pragma once

#include "core/cpu/regfile.h"
#include "core/cpu/task85.h"

#include <cstdint>

// The 3-bit register field of an opcode (M is the memory byte at H:L).
enum regcode : int { rB = 0, rC = 1, rD = 2, rE = 3, rH = 4, rL = 5, rM = 6, rA = 7 };

// The 2-bit register-pair field (bits 5 and 4).
enum paircode : int { pBC = 0, pDE = 1, pHL = 2, pSP = 3 };

// The byte of the machine state that register code `code` names; code 6 is
// the M pseudo-register, which the handler loads and stores around the call.
template <int code>
inline std::uint8_t &operand(task85 &t)
{
    static_assert(code >= 0 && code <= 7, "register codes are 0 to 7");
    if constexpr (code == rB)
        return t.B;
    else if constexpr (code == rC)
        return t.C;
    else if constexpr (code == rD)
        return t.D;
    else if constexpr (code == rE)
        return t.E;
    else if constexpr (code == rH)
        return t.H;
    else if constexpr (code == rL)
        return t.L;
    else if constexpr (code == rM)
        return t.M;
    else
        return t.A;
}

// High and low register of pair BC, DE or HL.
template <int rp>
inline std::uint8_t &pairhigh(task85 &t)
{
    static_assert(rp >= pBC && rp <= pHL, "SP has no registers");
    return operand<rp * 2>(t);
}
template <int rp>
inline std::uint8_t &pairlow(task85 &t)
{
    static_assert(rp >= pBC && rp <= pHL, "SP has no registers");
    return operand<rp * 2 + 1>(t);
}

constexpr std::uint8_t zeroflag(std::uint8_t v) { return v == 0 ? 1 : 0; }
constexpr std::uint8_t signflag(std::uint8_t v) { return static_cast<std::uint8_t>(v >> 7); }
constexpr std::uint8_t parityflag(std::uint8_t v)
{
    return static_cast<std::uint8_t>(__builtin_parity(v) ^ 1);
}

// S, Z and P from an 8-bit result.
inline void setszp(const regfile &r, std::uint8_t result)
{
    r.S = signflag(result);
    r.Z = zeroflag(result);
    r.P = parityflag(result);
}

// The handler of every row whose routine takes the register file alone.
template <void (*routine)(const regfile &)>
void hRF(task85 &t)
{
    routine(regs(t));
}

// The handler of a register-pair row: `onpair` with the pair's high and low
// registers, or `onsp` with SP for pair code 3.
template <void (*onpair)(std::uint8_t &, std::uint8_t &, const regfile &),
          void (*onsp)(std::int32_t &, const regfile &), int rp>
void hPAIR(task85 &t)
{
    if constexpr (rp == pSP)
        onsp(t.SP, regs(t));
    else
        onpair(pairhigh<rp>(t), pairlow<rp>(t), regs(t));
}
