// One trace line, formatted in place: a fixed template patched from a table
// of hex pairs, then the opcode's name from a cache kept while a log is
// open. Inline, so a traced run formats its lines inside its own loop with
// no call and nothing allocated. Only the trace writer (trace.*) and the
// run driver (exec.cpp) include it.
#pragma once

#include "core/cpu/task85.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace traceline {

struct hexpairs {
    char pair[256][2];
    constexpr hexpairs()
        : pair{}
    {
        constexpr char digits[] = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i) {
            pair[i][0] = digits[i >> 4];
            pair[i][1] = digits[i & 15];
        }
    }
};
inline constexpr hexpairs HEX;

inline constexpr char TEMPLATE[] = "PC:0000 SP:0000  A:00 B:00 C:00 D:00 E:00 H:00 L:00 M:00"
                                   "  CF:0 ZF:0 PF:0  op:00 ";
inline constexpr std::size_t FIXEDLEN = sizeof TEMPLATE - 1;

// The longest line: the fixed part, a name cut at NAMEMAX, the newline.
inline constexpr std::size_t NAMEMAX = 63;
inline constexpr std::size_t LINEMAX = FIXEDLEN + NAMEMAX + 1;

// While a log is open, the names of the opcodes met so far, each ready to
// go into a line with one 16-byte copy instead of a walk along the string.
// Emptied whenever a log opens or closes, so a name changed between runs is
// read afresh; not used while no log is open.
struct cachedname {
    char text[16];
    std::uint8_t len;
    bool known;
};
inline constexpr std::size_t NAMEROOM = sizeof cachedname::text;
extern cachedname names[256];

// What formatting a line may touch: a cached name is copied whole.
inline constexpr std::size_t LINEROOM = LINEMAX + NAMEROOM;

// Puts the name of `op` at `at` when it is not in the cache (caching it
// when it fits and a log is open) and returns where it ends.
char *putnewname(char *at, const task85 &t, std::uint8_t op);

inline void put2(char *at, std::uint8_t v) { std::memcpy(at, HEX.pair[v], 2); }
inline void put4(char *at, std::int32_t v)
{
    put2(at, static_cast<std::uint8_t>(v >> 8));
    put2(at + 2, static_cast<std::uint8_t>(v));
}
inline void put1(char *at, std::uint8_t v) { *at = HEX.pair[v & 15][1]; }

// Puts the name of `op` at `at` (room for NAMEMAX + NAMEROOM bytes), cut
// at NAMEMAX, and returns where it ends.
inline char *putname(char *at, const task85 &t, std::uint8_t op)
{
    const cachedname &c = names[op];
    if (!c.known)
        return putnewname(at, t, op);
    std::memcpy(at, c.text, NAMEROOM);
    return at + c.len;
}

// Where each field's digits go in the fixed part.
inline constexpr std::size_t AT_PC = 3, AT_SP = 11, AT_A = 19, AT_B = 24, AT_C = 29, AT_D = 34, AT_E = 39,
                             AT_H = 44, AT_L = 49, AT_M = 54, AT_CY = 61, AT_Z = 66, AT_P = 71, AT_OP = 77;

// Fills `line` (room for LINEROOM) and returns its length.
inline std::size_t formatline(char *line, const task85 &t)
{
    const std::uint8_t op = t.memory[t.PC];
    std::memcpy(line, TEMPLATE, FIXEDLEN);
    put4(line + AT_PC, t.PC);
    put4(line + AT_SP, t.SP);
    put2(line + AT_A, t.A);
    put2(line + AT_B, t.B);
    put2(line + AT_C, t.C);
    put2(line + AT_D, t.D);
    put2(line + AT_E, t.E);
    put2(line + AT_H, t.H);
    put2(line + AT_L, t.L);
    put2(line + AT_M, t.M);
    put1(line + AT_CY, t.CY);
    put1(line + AT_Z, t.Z);
    put1(line + AT_P, t.P);
    put2(line + AT_OP, op);
    char *at = putname(line + FIXEDLEN, t, op);
    *at++ = '\n';
    return static_cast<std::size_t>(at - line);
}

} // namespace traceline
