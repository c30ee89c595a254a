// Arithmetic and logical instructions: the family routines and the
// per-opcode handlers that the opcode table binds, by the rule stated in
// isa_common.h.
//
// Every routine computes its result and flags from the values before the
// instruction, so a source that is A itself (ADD A, CMP A) works on the old
// A twice and SBB subtracts the carry as it came in.
#pragma once

#include "core/cpu/isa_common.h"

// ---------------------------------------------------------------------------
// Shared arithmetic of the 8-bit families.

// A + v + carry, with every flag the addition writes.
inline void addtoA(const regfile &r, unsigned v, unsigned carry)
{
    const unsigned a = r.A;
    const unsigned sum = a + v + carry;
    r.AC = ((a & 0x0F) + (v & 0x0F) + carry) > 0x0F ? 1 : 0;
    r.CY = sum > 0xFF ? 1 : 0;
    r.A = static_cast<std::uint8_t>(sum);
    setszp(r, r.A);
}

// A − v − borrow, with every flag the subtraction writes. The processor
// subtracts by adding the complement of v and the complement of the borrow,
// and AC is the carry out of bit 3 of that addition: 1 when the low nibble
// did not need to borrow from bit 4. A compare sets the same flags and keeps A.
template <bool keepresult>
inline void subfromA(const regfile &r, unsigned v, unsigned borrow)
{
    const unsigned a = r.A;
    const auto result = static_cast<std::uint8_t>(a - v - borrow);
    r.AC = (a & 0x0F) + (~v & 0x0F) + (1 - borrow) > 0x0F ? 1 : 0;
    r.CY = v + borrow > a ? 1 : 0;
    setszp(r, result);
    if constexpr (keepresult)
        r.A = result;
}

inline void logicflags(const regfile &r, std::uint8_t ac)
{
    setszp(r, r.A);
    r.AC = ac;
    r.CY = 0;
}

// ---------------------------------------------------------------------------
// Family routines on a register or M.

inline void doADD(std::uint8_t &v, const regfile &r)
{
    addtoA(r, v, 0);
    advance(r.t, 1);
}

inline void doADC(std::uint8_t &v, const regfile &r)
{
    addtoA(r, v, r.CY);
    advance(r.t, 1);
}

inline void doSUB(std::uint8_t &v, const regfile &r)
{
    subfromA<true>(r, v, 0);
    advance(r.t, 1);
}

inline void doSBB(std::uint8_t &v, const regfile &r)
{
    subfromA<true>(r, v, r.CY);
    advance(r.t, 1);
}

// AND sets AC, OR and XOR clear it; all three clear CY.
inline void doANA(std::uint8_t &v, const regfile &r)
{
    r.A &= v;
    logicflags(r, 1);
    advance(r.t, 1);
}

inline void doXRA(std::uint8_t &v, const regfile &r)
{
    r.A ^= v;
    logicflags(r, 0);
    advance(r.t, 1);
}

inline void doORA(std::uint8_t &v, const regfile &r)
{
    r.A |= v;
    logicflags(r, 0);
    advance(r.t, 1);
}

// A compare is a subtraction that keeps A: every flag as SUB sets it, so a
// signed test (JM/JP) or a parity test after it sees the difference.
inline void doCMP(std::uint8_t &v, const regfile &r)
{
    subfromA<false>(r, v, 0);
    advance(r.t, 1);
}

// ---------------------------------------------------------------------------
// Immediate forms: the operand is the byte after the opcode.

inline void doADI(const regfile &r)
{
    addtoA(r, oparg(r.t, 1), 0);
    advance(r.t, 2);
}

inline void doACI(const regfile &r)
{
    addtoA(r, oparg(r.t, 1), r.CY);
    advance(r.t, 2);
}

inline void doSUI(const regfile &r)
{
    subfromA<true>(r, oparg(r.t, 1), 0);
    advance(r.t, 2);
}

inline void doSBI(const regfile &r)
{
    subfromA<true>(r, oparg(r.t, 1), r.CY);
    advance(r.t, 2);
}

inline void doANI(const regfile &r)
{
    r.A &= oparg(r.t, 1);
    logicflags(r, 1);
    advance(r.t, 2);
}

inline void doXRI(const regfile &r)
{
    r.A ^= oparg(r.t, 1);
    logicflags(r, 0);
    advance(r.t, 2);
}

inline void doORI(const regfile &r)
{
    r.A |= oparg(r.t, 1);
    logicflags(r, 0);
    advance(r.t, 2);
}

inline void doCPI(const regfile &r)
{
    subfromA<false>(r, oparg(r.t, 1), 0);
    advance(r.t, 2);
}

// ---------------------------------------------------------------------------
// Increment and decrement. CY is never touched; AC is the carry out of
// bit 3 of d + 1 (INR) or of d + FF (DCR), so a decrement sets it unless the
// low nibble borrows.

inline void doINR(std::uint8_t &d, const regfile &r)
{
    const std::uint8_t old = d;
    d = static_cast<std::uint8_t>(old + 1);
    setszp(r, d);
    r.AC = (old & 0x0F) == 0x0F ? 1 : 0;
    advance(r.t, 1);
}

inline void doDCR(std::uint8_t &d, const regfile &r)
{
    const std::uint8_t old = d;
    d = static_cast<std::uint8_t>(old - 1);
    setszp(r, d);
    r.AC = (old & 0x0F) != 0x00 ? 1 : 0;
    advance(r.t, 1);
}

// Pair arithmetic changes no flag, SP included.
inline void doINX(std::uint8_t &high, std::uint8_t &low, const regfile &r)
{
    if (++low == 0)
        ++high;
    advance(r.t, 1);
}

inline void doDCX(std::uint8_t &high, std::uint8_t &low, const regfile &r)
{
    if (low-- == 0)
        --high;
    advance(r.t, 1);
}

inline void doINXSP(std::int32_t &sp, const regfile &r)
{
    sp = (sp + 1) & 0xFFFF;
    advance(r.t, 1);
}

inline void doDCXSP(std::int32_t &sp, const regfile &r)
{
    sp = (sp - 1) & 0xFFFF;
    advance(r.t, 1);
}

// HL += v as a 17-bit sum; only CY changes.
inline void addtoHL(const regfile &r, unsigned v)
{
    const unsigned sum = pairaddr(r.H, r.L) + v;
    r.CY = sum > 0xFFFF ? 1 : 0;
    r.H = static_cast<std::uint8_t>(sum >> 8);
    r.L = static_cast<std::uint8_t>(sum);
}

inline void doDAD(std::uint8_t &high, std::uint8_t &low, const regfile &r)
{
    addtoHL(r, pairaddr(high, low));
    advance(r.t, 1);
}

inline void doDADSP(std::int32_t &sp, const regfile &r)
{
    addtoHL(r, static_cast<unsigned>(sp));
    advance(r.t, 1);
}

// Decimal adjust after a BCD addition. The correction is chosen from A and
// from the AC and CY that the addition left: 0x06 when the low digit
// overflowed (above 9, or AC), 0x60 when the high digit did (CY, above 9,
// or 9 with a low digit about to carry into it).
inline void doDAA(const regfile &r)
{
    const unsigned a = r.A;
    const unsigned lo = a & 0x0F;
    const unsigned hi = a >> 4;
    unsigned correction = 0;
    if (lo > 9 || r.AC != 0)
        correction |= 0x06;
    if (r.CY != 0 || hi > 9 || (hi == 9 && lo > 9))
        correction |= 0x60;
    r.AC = lo + (correction & 0x0F) > 0x0F ? 1 : 0;
    r.CY = (correction & 0x60) != 0 ? 1 : 0;
    r.A = static_cast<std::uint8_t>(a + correction);
    setszp(r, r.A);
    advance(r.t, 1);
}

inline void doCMA(const regfile &r)
{
    r.A = static_cast<std::uint8_t>(~r.A);
    advance(r.t, 1);
}

inline void doSTC(const regfile &r)
{
    r.CY = 1;
    advance(r.t, 1);
}

// The rotates and CMC touch none of S, Z, AC and P.
inline void doRLC(const regfile &r)
{
    r.CY = r.A >> 7;
    r.A = static_cast<std::uint8_t>(r.A << 1 | r.CY);
    advance(r.t, 1);
}

inline void doRRC(const regfile &r)
{
    r.CY = r.A & 1;
    r.A = static_cast<std::uint8_t>(r.A >> 1 | r.CY << 7);
    advance(r.t, 1);
}

inline void doRAL(const regfile &r)
{
    const std::uint8_t out = r.A >> 7;
    r.A = static_cast<std::uint8_t>(r.A << 1 | r.CY);
    r.CY = out;
    advance(r.t, 1);
}

inline void doRAR(const regfile &r)
{
    const std::uint8_t out = r.A & 1;
    r.A = static_cast<std::uint8_t>(r.A >> 1 | r.CY << 7);
    r.CY = out;
    advance(r.t, 1);
}

inline void doCMC(const regfile &r)
{
    r.CY ^= 1;
    advance(r.t, 1);
}

// ---------------------------------------------------------------------------
// Handlers. ADD, ADC, SUB, SBB, CMP, INR and DCR work through M (load and
// store) on every operand; ANA, XRA and ORA only load it for their M rows.

// One handler for every row of a family on a register or M: binds operand
// `s` and calls `routine`, with M loaded (and stored back) as `use` says.
template <void (*routine)(std::uint8_t &, const regfile &), int s, MUse use>
void hREG(task85 &t)
{
    withM<use>(t, [&] { routine(operand<s>(t), regs(t)); });
}

template <int s>
inline constexpr MUse logicM = s == rM ? MUse::LoadOnly : MUse::None;

template <int s>
inline constexpr ophandler hADD = hREG<doADD, s, MUse::LoadStore>;
template <int s>
inline constexpr ophandler hADC = hREG<doADC, s, MUse::LoadStore>;
template <int s>
inline constexpr ophandler hSUB = hREG<doSUB, s, MUse::LoadStore>;
template <int s>
inline constexpr ophandler hSBB = hREG<doSBB, s, MUse::LoadStore>;
template <int s>
inline constexpr ophandler hCMP = hREG<doCMP, s, MUse::LoadStore>;
template <int s>
inline constexpr ophandler hANA = hREG<doANA, s, logicM<s>>;
template <int s>
inline constexpr ophandler hXRA = hREG<doXRA, s, logicM<s>>;
template <int s>
inline constexpr ophandler hORA = hREG<doORA, s, logicM<s>>;
template <int d>
inline constexpr ophandler hINR = hREG<doINR, d, MUse::LoadStore>;
template <int d>
inline constexpr ophandler hDCR = hREG<doDCR, d, MUse::LoadStore>;

inline constexpr ophandler hADI = hRF<doADI>;
inline constexpr ophandler hACI = hRF<doACI>;
inline constexpr ophandler hSUI = hRF<doSUI>;
inline constexpr ophandler hSBI = hRF<doSBI>;
inline constexpr ophandler hANI = hRF<doANI>;
inline constexpr ophandler hXRI = hRF<doXRI>;
inline constexpr ophandler hORI = hRF<doORI>;
inline constexpr ophandler hCPI = hRF<doCPI>;

template <int rp>
inline constexpr ophandler hINX = hPAIR<doINX, doINXSP, rp>;
template <int rp>
inline constexpr ophandler hDCX = hPAIR<doDCX, doDCXSP, rp>;
template <int rp>
inline constexpr ophandler hDAD = hPAIR<doDAD, doDADSP, rp>;

inline constexpr ophandler hDAA = hRF<doDAA>;
inline constexpr ophandler hCMA = hRF<doCMA>;
inline constexpr ophandler hSTC = hRF<doSTC>;
inline constexpr ophandler hRLC = hRF<doRLC>;
inline constexpr ophandler hRRC = hRF<doRRC>;
inline constexpr ophandler hRAL = hRF<doRAL>;
inline constexpr ophandler hRAR = hRF<doRAR>;
inline constexpr ophandler hCMC = hRF<doCMC>;
