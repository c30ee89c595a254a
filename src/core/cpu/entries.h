// The kit's fixed numbers: the monitor entry addresses a program calls, and
// the opcodes that the drivers and the branch family treat by number. One
// place, so the instruction families need not include the drivers. Any
// layer may use it.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t CLEARENTRY = 0x04EA;  // clear the display
inline constexpr std::uint16_t CHARENTRY = 0x2078;   // show the character in A
inline constexpr std::uint16_t RETURNENTRY = 0x081C; // back to the monitor

inline constexpr std::uint8_t STOPOPCODE = 0xCF; // "rst 1": a run ends here
inline constexpr std::uint8_t HLTOPCODE = 0x76;  // not emulated: a program runs on past it
inline constexpr std::uint8_t JMPOPCODE = 0xC3;
inline constexpr std::uint8_t CALLOPCODE = 0xCD;
inline constexpr std::uint8_t RETOPCODE = 0xC9;
