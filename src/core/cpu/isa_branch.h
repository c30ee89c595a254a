// Branch, call, return and stack instructions: the family routines and the
// per-opcode handlers that the opcode table binds, by the rule stated in
// isa_common.h.
//
// The stack grows downwards and holds a 16-bit value high byte above low
// byte; every stack address wraps at 16 bits.
#pragma once

#include "core/cpu/entries.h"
#include "core/cpu/isa_common.h"
#include "core/cpu/tstates.h"

// Ends the process: the jump routine was bound to an opcode that is not a jump.
[[noreturn, gnu::cold]] void badjump(std::uint8_t op, std::int32_t pc, std::uint16_t target);

// Tells standard error (never the log) that a push is about to wrap the stack.
[[gnu::cold]] void stackwarning(std::int32_t sp);

// The condition of a conditional jump, call or return, from bits 5-3 of its
// opcode: NZ, Z, NC, C, PO, PE, P, M. Bits 5-4 pick the flag, bit 3 the
// value that satisfies it.
inline bool conditionholds(const regfile &r, std::uint8_t op)
{
    const unsigned cc = (op >> 3) & 7;
    const std::uint8_t flag = cc < 2 ? r.Z : cc < 4 ? r.CY : cc < 6 ? r.P : r.S;
    return flag == (cc & 1);
}

inline void pushbyte(const regfile &r, std::uint8_t v)
{
    r.SP = (r.SP - 1) & 0xFFFF;
    r.mem[r.SP] = v;
}

inline std::uint8_t popbyte(const regfile &r)
{
    const std::uint8_t v = r.mem[r.SP];
    r.SP = (r.SP + 1) & 0xFFFF;
    return v;
}

// JMP and Jcc: the routine reads its opcode at PC and picks the condition.
// The driver counts the base T-states of every opcode; a taken conditional
// jump, call or return adds its extra ones here.
inline void doJMPS(const regfile &r)
{
    task85 &t = r.t;
    const std::uint8_t op = r.mem[t.PC];
    const std::uint16_t target = opword(t);
    bool taken = true;
    if (op != JMPOPCODE) {
        if ((op & 0xC7) != 0xC2)
            badjump(op, t.PC, target);
        taken = conditionholds(r, op);
        if (taken)
            t.stats.tstates += JCC_TAKEN_EXTRA;
    }
    if (taken)
        t.PC = target;
    else
        advance(t, 3);
}

// CALL and Ccc. The target is read after the return address is pushed, so a
// call whose push lands on its own operand bytes jumps where they now point.
inline void doCALLS(const regfile &r)
{
    task85 &t = r.t;
    const std::uint8_t op = r.mem[t.PC];
    if (op != CALLOPCODE) {
        if (!conditionholds(r, op)) {
            advance(t, 3);
            return;
        }
        t.stats.tstates += CCC_TAKEN_EXTRA;
    }
    const std::int32_t ret = (t.PC + 3) & 0xFFFF;
    pushbyte(r, static_cast<std::uint8_t>(ret >> 8));
    pushbyte(r, static_cast<std::uint8_t>(ret));
    t.PC = pairaddr(r.mem[addr16(ret - 1)], r.mem[addr16(ret - 2)]);
}

// RET and Rcc.
inline void doRETS(const regfile &r)
{
    task85 &t = r.t;
    const std::uint8_t op = r.mem[t.PC];
    if (op != RETOPCODE) {
        if (!conditionholds(r, op)) {
            advance(t, 1);
            return;
        }
        t.stats.tstates += RCC_TAKEN_EXTRA;
    }
    const std::uint8_t low = popbyte(r);
    const std::uint8_t high = popbyte(r);
    t.PC = pairaddr(high, low);
}

inline void doPUSH(std::uint8_t &high, std::uint8_t &low, const regfile &r)
{
    if (r.SP < 2)
        stackwarning(r.SP);
    pushbyte(r, high);
    pushbyte(r, low);
    advance(r.t, 1);
}

inline void doPOP(std::uint8_t &high, std::uint8_t &low, const regfile &r)
{
    low = popbyte(r);
    high = popbyte(r);
    advance(r.t, 1);
}

// PSW is A above the flag byte.
inline void doPUSHPSW(const regfile &r)
{
    std::uint8_t f = flagbyte(r);
    doPUSH(r.A, f, r);
}

inline void doPOPPSW(const regfile &r)
{
    std::uint8_t f = 0;
    doPOP(r.A, f, r);
    setflagbyte(r, f);
}

inline void doSPHL(const regfile &r)
{
    r.SP = pairaddr(r.H, r.L);
    advance(r.t, 1);
}

// L swaps with the byte at SP, H with the byte above it.
inline void doXTHL(const regfile &r)
{
    const std::uint16_t lo = addr16(r.SP);
    const std::uint16_t hi = addr16(r.SP + 1);
    const std::uint8_t l = r.L, h = r.H;
    r.L = r.mem[lo];
    r.H = r.mem[hi];
    r.mem[lo] = l;
    r.mem[hi] = h;
    advance(r.t, 1);
}

inline void doPCHL(const regfile &r) { r.t.PC = pairaddr(r.H, r.L); }

// ---------------------------------------------------------------------------
// Handlers. The jump, call and return routines find their condition in the
// opcode, so one template serves each family; the parameter only pins each
// row to an opcode of the right family.

template <int op>
void hJMPS(task85 &t)
{
    static_assert(op == JMPOPCODE || (op & 0xC7) == 0xC2, "not a jump");
    doJMPS(regs(t));
}

template <int op>
void hCALLS(task85 &t)
{
    static_assert(op == CALLOPCODE || (op & 0xC7) == 0xC4, "not a call");
    doCALLS(regs(t));
}

template <int op>
void hRETS(task85 &t)
{
    static_assert(op == RETOPCODE || (op & 0xC7) == 0xC0, "not a return");
    doRETS(regs(t));
}

template <int rp>
void hPUSH(task85 &t)
{
    doPUSH(pairhigh<rp>(t), pairlow<rp>(t), regs(t));
}

template <int rp>
void hPOP(task85 &t)
{
    doPOP(pairhigh<rp>(t), pairlow<rp>(t), regs(t));
}

inline constexpr ophandler hPUSHPSW = hRF<doPUSHPSW>;
inline constexpr ophandler hPOPPSW = hRF<doPOPPSW>;
inline constexpr ophandler hSPHL = hRF<doSPHL>;
inline constexpr ophandler hXTHL = hRF<doXTHL>;
inline constexpr ophandler hPCHL = hRF<doPCHL>;
