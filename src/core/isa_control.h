// Machine control instructions: NOP, and SIM, which the kit does not carry
// out but steps over with a warning. See isa_common.h for the rule every
// family follows.
#pragma once

#include "core/regfile.h"
#include "diag/diag.h"

// Keeps count of the not-emulated instructions of the activity and where the
// first one was.
inline void noteunemulated(task85 &t, std::uint8_t op)
{
    if (t.stats.unemulated++ == 0) {
        t.stats.firstUnemulatedAt = t.PC;
        t.stats.firstUnemulatedOp = op;
    }
}

inline void doNOP(const regfile &r) { advance(r.t, 1); }

inline void doSIM(const regfile &r)
{
    warnf("SIM not emulated");
    noteunemulated(r.t, r.mem[r.t.PC]);
    advance(r.t, 1);
}

inline void hNOP(task85 &t) { doNOP(regs(t)); }
inline void hSIM(task85 &t) { doSIM(regs(t)); }
