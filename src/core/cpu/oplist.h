// The 256 opcodes as a list the preprocessor can walk: TAVRO_EACH_OPCODE(X)
// expands to X(0x00) X(0x01) ... X(0xFF), each opcode written as a literal.
// The run driver's inlined loop (exec.cpp) makes the 256 cases of its
// switch with it, each case calling that opcode's handler from the opcode
// table, since a template cannot make case labels. Nothing here says what
// an opcode is; for exec.cpp only.
#pragma once

// Each line pastes one more hex digit onto row, so row 0x4 gives X(0x40) through X(0x4F), and the
// paste of 0x4 and A is the single token 0x4A, an ordinary integer literal. An operand of ## is
// not macro-expanded first, so row has to arrive as the bare one-digit prefix, not as the name of
// a constant or in parentheses. The sixteen calls have nothing between them: X has to bring its
// own colons, semicolons and break, or one case would run into the next.
#define TAVRO_OPCODE_ROW(X, row)                                                                             \
    X(row##0)                                                                                                \
    X(row##1)                                                                                                \
    X(row##2)                                                                                                \
    X(row##3)                                                                                                \
    X(row##4)                                                                                                \
    X(row##5)                                                                                                \
    X(row##6)                                                                                                \
    X(row##7)                                                                                                \
    X(row##8)                                                                                                \
    X(row##9)                                                                                                \
    X(row##A)                                                                                                \
    X(row##B)                                                                                                \
    X(row##C)                                                                                                \
    X(row##D)                                                                                                \
    X(row##E)                                                                                                \
    X(row##F)

// X is the name of a function-like macro; it is passed down without parentheses, so it expands
// only inside the rows, once for each opcode. The rows run from 0x0 to 0xF with none repeated, and
// each covers sixteen values, so 16 × 16 = 256 literals cover a byte completely. In a switch, a
// repeated row would fail to compile as duplicate case labels, but a dropped one would compile and
// leave sixteen opcodes without a case. The preprocessor does not expand a macro again within its
// own expansion, so X must not use this list itself.
#define TAVRO_EACH_OPCODE(X)                                                                                 \
    TAVRO_OPCODE_ROW(X, 0x0)                                                                                 \
    TAVRO_OPCODE_ROW(X, 0x1)                                                                                 \
    TAVRO_OPCODE_ROW(X, 0x2)                                                                                 \
    TAVRO_OPCODE_ROW(X, 0x3)                                                                                 \
    TAVRO_OPCODE_ROW(X, 0x4)                                                                                 \
    TAVRO_OPCODE_ROW(X, 0x5)                                                                                 \
    TAVRO_OPCODE_ROW(X, 0x6)                                                                                 \
    TAVRO_OPCODE_ROW(X, 0x7)                                                                                 \
    TAVRO_OPCODE_ROW(X, 0x8)                                                                                 \
    TAVRO_OPCODE_ROW(X, 0x9)                                                                                 \
    TAVRO_OPCODE_ROW(X, 0xA)                                                                                 \
    TAVRO_OPCODE_ROW(X, 0xB)                                                                                 \
    TAVRO_OPCODE_ROW(X, 0xC)                                                                                 \
    TAVRO_OPCODE_ROW(X, 0xD)                                                                                 \
    TAVRO_OPCODE_ROW(X, 0xE)                                                                                 \
    TAVRO_OPCODE_ROW(X, 0xF)
