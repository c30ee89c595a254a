// Machine control instructions: NOP, and SIM, which the kit does not carry
// out but steps over with a warning. The handlers follow the rule stated in
// isa_common.h.
#pragma once

#include "core/cpu/isa_common.h"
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

inline constexpr ophandler hNOP = hRF<doNOP>;
inline constexpr ophandler hSIM = hRF<doSIM>;
