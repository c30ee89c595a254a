// Test support: what a run leaves in the machine record, its tables aside
// (registers, flags, the activity's counts and its first opcode not
// emulated), to compare two machines and print the difference. For tests
// only.
#pragma once

#include "core/cpu/task85.h"

#include <cstdint>
#include <cstdio>
#include <ostream>

struct MachineRecord {
    std::int32_t PC, SP;
    std::uint8_t A, B, C, D, E, H, L, M, P, CY, S, Z, AC;
    std::uint64_t instructions, tstates, unemulated;
    std::int32_t firstat;
    std::uint8_t firstop;
    bool operator==(const MachineRecord &) const = default;
};

inline MachineRecord recordof(const task85 &t)
{
    return {t.PC,
            t.SP,
            t.A,
            t.B,
            t.C,
            t.D,
            t.E,
            t.H,
            t.L,
            t.M,
            t.P,
            t.CY,
            t.S,
            t.Z,
            t.AC,
            t.stats.instructions,
            t.stats.tstates,
            t.stats.unemulated,
            t.stats.unemulated != 0 ? t.stats.firstUnemulatedAt : 0,
            t.stats.unemulated != 0 ? t.stats.firstUnemulatedOp : std::uint8_t{0}};
}

inline std::ostream &operator<<(std::ostream &os, const MachineRecord &r)
{
    char text[200];
    std::snprintf(
        text, sizeof text,
        "PC=%04X SP=%04X A=%02X B=%02X C=%02X D=%02X E=%02X H=%02X L=%02X M=%02X P=%u CY=%u S=%u Z=%u "
        "AC=%u; %llu instructions, %llu T-states, %llu not emulated",
        r.PC, r.SP, r.A, r.B, r.C, r.D, r.E, r.H, r.L, r.M, r.P, r.CY, r.S, r.Z, r.AC,
        static_cast<unsigned long long>(r.instructions), static_cast<unsigned long long>(r.tstates),
        static_cast<unsigned long long>(r.unemulated));
    return os << text;
}
