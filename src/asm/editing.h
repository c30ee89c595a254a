// What an editor of 8085 source needs from the assembler, for every front
// end that has one: the kind of each word of a line, so that mnemonics,
// registers, directives, numbers, strings and comments get their colours
// from the assembler's own names (asmwords); and the sentences of an editor's
// source-level breakpoints. No Qt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class AsmWordKind : std::uint8_t {
    Mnemonic,  // MOV, MVI: an instruction of the opcode table
    Register,  // A, B, SP, PSW
    Directive, // ORG, END, EQU, SET, DB, DW, DS
    Operator,  // HIGH, LOW, MOD, SHL, SHR, NOT, AND, OR, XOR
    Number,    // 4000H, 12, 1010B, $
    String,    // 'IT''S', with its quotes
    Comment,   // from ; to the line's end
    Name,      // a label or another defined name
};

// One word of a line, in bytes from the line's start.
struct AsmWord {
    int offset = 0;
    int length = 0;
    AsmWordKind kind = AsmWordKind::Name;
};

// The words of one source line (without its line end), in order. Text the
// assembler does not take as a word (punctuation, blanks, a character that
// does not belong and what follows it up to the comment) has none.
std::vector<AsmWord> asmlinewords(std::string_view line);

// Where a click in the breakpoint margin of `line` cannot set one:
// "No instruction at or after line 12 to stop at."
std::string asmnobreakline(int line);
// A click in the breakpoint margin before the source has been assembled,
// or after it has changed since.
std::string asmbreakneedsassembly();
