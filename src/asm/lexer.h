// The assembler's tokens: a source line cut into names, numbers, strings
// and operators up to its comment, each with its place in the line; and the
// message for a character that does not belong there, which names a
// look-alike pasted from a PDF (a full-width comma, a curly quote, an en
// dash) together with the character it looks like. For the assembler's own
// files only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TokenKind : std::uint8_t {
    Name,   // LOOP, MOV, A, AND
    Number, // 4000H, 12, 1010B (checked when cut)
    String, // 'IT''S', with its quotes
    Dollar, // $
    Punct,  // one of + - * / ( ) , :
};

struct Token {
    TokenKind kind = TokenKind::Name;
    int offset = 0; // bytes into the line
    int length = 0; // bytes
    std::string_view text;
    bool is(char c) const { return kind == TokenKind::Punct && text[0] == c; }
};

// A fault at a place of the line.
struct LineFault {
    int offset = 0;
    int length = 0;
    std::string message;
};

// Appends the tokens of `line` (without its line end) up to its comment to
// `tokens`. False, with `fault` at the first character or number that does
// not belong.
bool lexline(std::string_view line, std::vector<Token> &tokens, LineFault &fault);

// The value of a number as written ("0A0H", "1010B", "17Q", "12"), or false
// with `message` saying what is wrong with it. Only numbers that lexline has
// accepted are passed here by the assembler.
bool numbervalue(std::string_view text, std::int64_t &value, std::string &message);

// The characters of a string token: the quotes taken off, '' made one quote.
std::string stringvalue(std::string_view token);

// The column of byte `offset` of `line`, counting characters from 1 (a byte
// that is not UTF-8 counts as one character).
int columnat(std::string_view line, int offset);

// The upper-case copy of an ASCII name.
std::string uppercase(std::string_view s);

// The lines of `source` without their line ends (LF or CR LF), after a
// UTF-8 byte order mark if there is one: the source as the assembler reads
// it, line 1 first.
std::vector<std::string_view> sourcelines(std::string_view source);
