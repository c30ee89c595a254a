// The register-file block that every family routine takes after its operand
// references: A, B, C, D, E, H, L, M, the machine state (for PC), SP, the
// flags P, CY, S, Z, AC, and the memory. Handlers build it with regs(t); the
// routines are inline so the references cost nothing at run time. For the
// instruction families (isa_*.h) only.
#pragma once

#include "core/cpu/task85.h"

struct regfile {
    std::uint8_t &A, &B, &C, &D, &E, &H, &L, &M;
    task85 &t;
    std::int32_t &SP;
    std::uint8_t &P, &CY, &S, &Z, &AC;
    std::uint8_t *mem;
};

inline regfile regs(task85 &t)
{
    return {t.A, t.B, t.C, t.D, t.E, t.H, t.L, t.M, t, t.SP, t.P, t.CY, t.S, t.Z, t.AC, t.memory};
}

// PC moves on by n bytes, wrapping at 16 bits.
inline void advance(task85 &t, int n) { t.PC = (t.PC + n) & 0xFFFF; }

// The byte at PC+k and the 16-bit operand at PC+1 (low byte first).
inline std::uint8_t oparg(const task85 &t, int k) { return t.memory[(t.PC + k) & 0xFFFF]; }
inline std::uint16_t opword(const task85 &t) { return pairaddr(oparg(t, 2), oparg(t, 1)); }
