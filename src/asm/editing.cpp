// The words of a source line by kind, for an editor's colours, and the
// sentences of source-level breakpoints.
#include "asm/editing.h"

#include "asm/asm.h"
#include "asm/lexer.h"

#include <span>

namespace {

bool among(std::string_view word, std::span<const std::string_view> names)
{
    for (std::string_view n : names)
        if (n == word)
            return true;
    return false;
}

// Where the line's comment starts: the first ; outside a string ('' inside
// a string is a quote, which leaves it a string); the line's length when it
// has none.
std::size_t commentat(std::string_view line)
{
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\'')
            quoted = !quoted;
        else if (line[i] == ';' && !quoted)
            return i;
    }
    return line.size();
}

// The reserved words as the assembler lists them (asmwords in asm/asm.h).
AsmWordKind namekind(std::string_view text)
{
    static const AsmWords reserved = asmwords();
    const std::string upper = uppercase(text);
    if (among(upper, reserved.mnemonics))
        return AsmWordKind::Mnemonic;
    if (among(upper, reserved.registers))
        return AsmWordKind::Register;
    if (among(upper, reserved.directives))
        return AsmWordKind::Directive;
    if (among(upper, reserved.operators))
        return AsmWordKind::Operator;
    return AsmWordKind::Name;
}

} // namespace

std::vector<AsmWord> asmlinewords(std::string_view line)
{
    const std::size_t comment = commentat(line);
    std::vector<Token> tokens;
    LineFault fault;
    // A fault ends the words; the tokens before it are still there.
    (void)lexline(line.substr(0, comment), tokens, fault);
    std::vector<AsmWord> words;
    words.reserve(tokens.size() + 1);
    for (const Token &t : tokens) {
        AsmWordKind kind = AsmWordKind::Name;
        switch (t.kind) {
        case TokenKind::Name:
            kind = namekind(t.text);
            break;
        case TokenKind::Number:
        case TokenKind::Dollar:
            kind = AsmWordKind::Number;
            break;
        case TokenKind::String:
            kind = AsmWordKind::String;
            break;
        case TokenKind::Punct:
            continue;
        }
        words.push_back({t.offset, t.length, kind});
    }
    if (comment < line.size())
        words.push_back(
            {static_cast<int>(comment), static_cast<int>(line.size() - comment), AsmWordKind::Comment});
    return words;
}

std::string asmnobreakline(int line)
{
    return "No instruction at or after line " + std::to_string(line) + " to stop at.";
}

std::string asmbreakneedsassembly()
{
    return "Assemble the source first: a breakpoint goes on the address its line was assembled to.";
}
