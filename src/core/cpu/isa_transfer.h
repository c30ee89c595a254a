// Data-transfer instructions: the family routines and the per-opcode
// handlers that the opcode table binds, by the rule stated in isa_common.h.
// None of them reads or writes a flag.
#pragma once

#include "core/cpu/isa_common.h"

// MOV and MVI treat M like any register; their handlers load M from the
// H:L byte before the call and store it back to that same address after.
inline void doMOV(std::uint8_t &dst, std::uint8_t &src, const regfile &r)
{
    dst = src;
    advance(r.t, 1);
}

inline void doMVI(std::uint8_t &dst, const regfile &r)
{
    dst = oparg(r.t, 1);
    advance(r.t, 2);
}

// Low register from PC+1, then high register from PC+2.
inline void doLXI(std::uint8_t &high, std::uint8_t &low, const regfile &r)
{
    low = oparg(r.t, 1);
    high = oparg(r.t, 2);
    advance(r.t, 3);
}

inline void doLXISP(std::int32_t &sp, const regfile &r)
{
    sp = opword(r.t);
    advance(r.t, 3);
}

inline void doLDAX(std::uint8_t &high, std::uint8_t &low, const regfile &r)
{
    r.A = r.mem[pairaddr(high, low)];
    advance(r.t, 1);
}

inline void doSTAX(std::uint8_t &high, std::uint8_t &low, const regfile &r)
{
    r.mem[pairaddr(high, low)] = r.A;
    advance(r.t, 1);
}

inline void doLDA(const regfile &r)
{
    r.A = r.mem[opword(r.t)];
    advance(r.t, 3);
}

inline void doSTA(const regfile &r)
{
    r.mem[opword(r.t)] = r.A;
    advance(r.t, 3);
}

// L at the address, H at the next one (0xFFFF is followed by 0x0000).
inline void doLHLD(const regfile &r)
{
    const std::uint16_t a = opword(r.t);
    r.L = r.mem[a];
    r.H = r.mem[addr16(a + 1)];
    advance(r.t, 3);
}

inline void doSHLD(const regfile &r)
{
    const std::uint16_t a = opword(r.t);
    r.mem[a] = r.L;
    r.mem[addr16(a + 1)] = r.H;
    advance(r.t, 3);
}

inline void doXCHG(const regfile &r)
{
    const std::uint8_t h = r.H, l = r.L;
    r.H = r.D;
    r.L = r.E;
    r.D = h;
    r.E = l;
    advance(r.t, 1);
}

// ---------------------------------------------------------------------------
// Handlers.

template <int d, int s>
void hMOV(task85 &t)
{
    static_assert(!(d == rM && s == rM), "0x76 is HLT, not MOV M,M");
    withM<MUse::LoadStore>(t, [&] { doMOV(operand<d>(t), operand<s>(t), regs(t)); });
}

template <int d>
void hMVI(task85 &t)
{
    withM<MUse::LoadStore>(t, [&] { doMVI(operand<d>(t), regs(t)); });
}

template <int rp>
inline constexpr ophandler hLXI = hPAIR<doLXI, doLXISP, rp>;

template <int rp>
void hLDAX(task85 &t)
{
    static_assert(rp == pBC || rp == pDE, "LDAX exists on BC and DE only");
    doLDAX(pairhigh<rp>(t), pairlow<rp>(t), regs(t));
}

template <int rp>
void hSTAX(task85 &t)
{
    static_assert(rp == pBC || rp == pDE, "STAX exists on BC and DE only");
    doSTAX(pairhigh<rp>(t), pairlow<rp>(t), regs(t));
}

inline constexpr ophandler hLDA = hRF<doLDA>;
inline constexpr ophandler hSTA = hRF<doSTA>;
inline constexpr ophandler hLHLD = hRF<doLHLD>;
inline constexpr ophandler hSHLD = hRF<doSHLD>;
inline constexpr ophandler hXCHG = hRF<doXCHG>;
