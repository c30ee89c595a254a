// The simulated 8085: registers, flags, 64 KiB of memory and the per-opcode
// handler and mnemonic tables, with its life cycle (create, load the memory
// image, save it back, release).
//
// src/core is the kit's machine and what it reads and writes, in four
// folders; plain structs and free functions, no Qt; it uses src/diag only.
// The monitor and the front ends use it; src/diag must not.
// - cpu/: this folder. The machine state, the opcode table and the
//   instruction families, the execution drivers, T-states and the clock.
// - trace/: the trace line, the trace writer and the log file.
// - files/: the memory image, program files, safe files and the kit's lock.
// - tools/: the disassembler and the opcode reference of the help page.
#pragma once

#include <cstdint>
#include <string>

struct task85;

// Executes one whole instruction at PC and leaves PC at the next one.
using ophandler = void (*)(task85 &);

inline constexpr std::uint32_t MEMSIZE = 0x10000;

// What programs have done since the monitor last cleared it (a GO run, or the
// single steps since stepping was chosen). The drivers count instructions and
// T-states; the handlers add the extra T-states of a taken conditional and
// note each instruction the kit does not emulate.
struct activity {
    std::uint64_t instructions;
    std::uint64_t tstates;
    std::uint64_t unemulated;       // not-emulated instructions met (each one logs a warning)
    std::int32_t firstUnemulatedAt; // where the first of them was
    std::uint8_t firstUnemulatedOp;
};

struct task85 {
    std::int32_t PC; // always 0x0000..0xFFFF
    std::int32_t SP; // always 0x0000..0xFFFF
    std::uint8_t A, B, C, D, E, H, L;
    std::uint8_t M;               // working copy of memory[HL] for the handlers that use it
    std::uint8_t P, CY, S, Z, AC; // each 0 or 1
    std::uint8_t *memory;         // owned, MEMSIZE bytes
    ophandler ophandlers[256];
    char **opnames; // owned table of 256 owned strings
    activity stats;
};

// Creates the machine state, loads the memory image (files/image.h) and
// binds every opcode to doUNEMULATED. Never returns without a record (fatal on allocation
// failure).
task85 *inittask();

// Creates a machine state as inittask does, but without the memory image:
// memory reads 0, as it does when there is no image, and no file is named
// or touched. Never returns without a record.
task85 *newtask();

// Puts the machine back as newtask made it: memory all zeros, registers and
// flags as at start-up, the activity cleared. The handler table and the
// mnemonic texts stay.
void resettask(task85 &t);
// Puts the registers and flags back as at start-up (PC 4000, SP 20FF, the
// rest 0); memory and the activity stay.
void resetregisters(task85 &t);

// Writes the memory image, then releases the record. Returns false (with the
// reason in *why and on standard error) when the image could not be saved;
// the record is released either way.
bool freetask(task85 *t, std::string *why = nullptr);

// Releases the record without writing the memory image (for a run that
// only reads it).
void releasetask(task85 *t);

// Address helpers: every address is taken modulo 65,536.
inline std::uint16_t addr16(std::int32_t a) { return static_cast<std::uint16_t>(a); }
inline std::uint16_t pairaddr(std::uint8_t hi, std::uint8_t lo)
{
    return static_cast<std::uint16_t>(hi << 8 | lo);
}
inline std::uint16_t hladdr(const task85 &t) { return pairaddr(t.H, t.L); }

// The flag byte: S bit 7, Z bit 6, AC bit 4, P bit 2, CY bit 0; bits 5, 3
// and 1 read 0. flagbyte and setflagbyte take anything whose members S, Z,
// AC, P and CY are the flags: the machine state or the register file.
template <typename Flags>
constexpr std::uint8_t flagbyte(const Flags &f)
{
    return static_cast<std::uint8_t>(f.S << 7 | f.Z << 6 | f.AC << 4 | f.P << 2 | f.CY);
}
template <typename Flags>
constexpr void setflagbyte(Flags &&f, std::uint8_t v)
{
    f.S = (v >> 7) & 1;
    f.Z = (v >> 6) & 1;
    f.AC = (v >> 4) & 1;
    f.P = (v >> 2) & 1;
    f.CY = v & 1;
}
std::uint8_t packflags(const task85 &t);
void unpackflags(task85 &t, std::uint8_t f);

// The M pseudo-register rule. Load-and-store handlers copy memory[HL] into M
// before their family routine and copy M back to the same address after it;
// load-only handlers (ANA M, XRA M, ORA M) skip the store.
enum class MUse { None, LoadOnly, LoadStore };

template <MUse use, typename Body>
inline void withM(task85 &t, Body &&body)
{
    if constexpr (use == MUse::None) {
        body();
    } else {
        const std::uint16_t at = hladdr(t);
        t.M = t.memory[at];
        body();
        if constexpr (use == MUse::LoadStore)
            t.memory[at] = t.M;
    }
}
