// The 8085 assembler: a source in Intel's 8080/8085 assembly language made
// into the bytes of a program, with every error and warning at its line and
// column, a listing, and the keys that enter the program on the kit.
//
// This folder (src/asm) uses the core only: the disassembler's opcode table
// (core/tools/disasm.h), so that what is assembled disassembles to the same
// text, and the program image of the kit's program files
// (core/files/progfile.h), so that a loader takes an assembled source as it
// takes an Intel HEX file. No Qt; tavro-asm, and any front end that
// assembles, use it. Nothing in the core or the monitor may use it.
//
// Assembling is all or nothing: a source with an error gives an empty image
// (no bytes, no start), though its lines, symbols and listing are still
// there to show where the errors are.
#pragma once

#include "core/files/progfile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class AsmSeverity : std::uint8_t { Error, Warning };

// One error or warning, at a place of a line.
struct AsmDiagnostic {
    AsmSeverity severity = AsmSeverity::Error;
    int line = 0;        // from 1
    int column = 0;      // from 1, in characters of the line (a tab is one)
    int offset = 0;      // the same place in bytes from the line's start, from 0
    int length = 0;      // bytes of the text it is about (0 at the line's end)
    std::string message; // "LOPP is not defined; did you mean LOOP?"
};

enum class AsmLineKind : std::uint8_t {
    None,        // nothing: blank, comment, a line after END or a line with an error
    Label,       // a label alone on its line, at `address`
    Instruction, // an instruction of `size` bytes at `address`
    Data,        // DB or DW: `size` bytes at `address`
    Reserve,     // DS: `size` bytes reserved at `address`, none written
    Origin,      // ORG: `address` is the new one
    Equate,      // EQU or SET: `value` is the name's value
    End,         // END: `value` is the start address, or -1 when it names none
};

// What one source line became.
struct AsmLine {
    AsmLineKind kind = AsmLineKind::None;
    std::uint16_t address = 0; // the line's $: the address of its first byte
    std::uint32_t size = 0;    // bytes written, or reserved by DS
    std::int32_t value = -1;   // Equate, End
};

enum class AsmSymbolKind : std::uint8_t { Label, Equ, Set };

struct AsmSymbol {
    std::string name; // as written where it is first defined
    AsmSymbolKind kind = AsmSymbolKind::Label;
    std::int32_t value = 0; // a SET name's last value; 10000H for a label just past FFFF
    int line = 0;           // where it is first defined
};

// A run of bytes at consecutive addresses, in the order the source writes
// them: ORG, DS or overlapping code starts a new one.
struct AsmBlock {
    std::uint16_t address = 0;
    std::uint32_t size = 0;
};

struct AsmResult {
    // The program: its bytes, lowest and highest address and the start
    // address END names. Empty when there is an error.
    ProgramImage image;
    // Every error and warning, by line and column.
    std::vector<AsmDiagnostic> diagnostics;
    int errors = 0;
    int warnings = 0;
    // lines[i] is source line i + 1.
    std::vector<AsmLine> lines;
    // Every name defined, sorted by name (letter case aside).
    std::vector<AsmSymbol> symbols;
    // The runs of bytes, in source order; empty when there is an error.
    std::vector<AsmBlock> blocks;
    // Every byte the lines wrote, in source order, also when there are
    // errors: the bytes of lines[i] start at code[codeAt[i]].
    std::vector<std::uint8_t> code;
    std::vector<std::uint32_t> codeAt;

    bool ok() const { return errors == 0; }
};

// Assembles a whole source (UTF-8 text; LF or CRLF line ends; a leading
// byte order mark is skipped).
AsmResult assemble(std::string_view source);

// Whether the file `path` names is assembly source: its extension is .asm,
// in any case.
bool isasmsource(std::string_view path);

// One diagnostic in the form of compilers, so editors can jump to it:
//   prog.asm:12:9: error: MOV copies a register; ...
//           MOV A,05H
//                 ^
// (three lines, each ending in a newline; the caret line keeps the tabs of
// the source line, so the caret stands under the column).
std::string asmdiagnostic(const AsmDiagnostic &d, std::string_view name, std::string_view source);
// Every diagnostic of `result` so, one after the other.
std::string asmdiagnostics(const AsmResult &result, std::string_view name, std::string_view source);

// The listing: for each source line its address, its bytes (long data goes
// on over the lines after it), its number and the line itself, with the
// errors and warnings under their lines; then the symbols, sorted, with
// their values, and the count of errors and warnings.
std::string asmlisting(const AsmResult &result, std::string_view source);

// The kit's keys that enter the program with the substitute-memory command,
// one block after another, as tavro-cli reads them:
//   ESC S CR CR 4000 CR
//   3E CR 41 CR ...  # 4000
//   ESC
// with a last comment that says how to run it when END names a start.
// Empty when there is an error or no byte.
std::string asmkeys(const AsmResult &result);

// "Assembled prog.asm: 23 bytes, 4000–4016, start 4000", or "prog.asm: 2
// errors; the first, at line 12: TEXT" (UTF-8).
std::string asmsummary(std::string_view name, const AsmResult &result);

// The language's reserved words in upper case, for an editor's colours:
// the mnemonics (from the opcode table), the register names, the
// directives and the operators that are words (HIGH, MOD, XOR, ...).
struct AsmWords {
    std::vector<std::string_view> mnemonics, registers, directives, operators;
};
AsmWords asmwords();

// The line (from 1) of the instruction that starts at `address`, or 0.
int asmlineat(const AsmResult &result, std::uint16_t address);
// Where a breakpoint set on `line` (from 1) goes: the address of the
// instruction on it, or on the first line after it that has one; none when
// no instruction follows.
std::optional<std::uint16_t> asmbreakaddress(const AsmResult &result, int line);
