// The opcode reference of the help page: an HTML table of all 256 opcodes
// made from the disassembler's descriptions, the kit's opcode table and its
// T-states table, and
// its place in the page. No Qt; used by the help page's build step and its
// tests.
#pragma once

#include <string>

// The table: code, instruction, bytes, T-states, flags changed, emulated or not.
std::string opcodetablehtml();

// The marks in the help page between which the table goes.
inline constexpr const char *OPTABLE_BEGIN = "<!-- opcode table: made at build time -->";
inline constexpr const char *OPTABLE_END = "<!-- end of opcode table -->";

// `page` with whatever stands between the marks replaced by the table.
// False (and `out` untouched) when the marks are missing or out of order.
bool insertopcodetable(const std::string &page, std::string &out);
