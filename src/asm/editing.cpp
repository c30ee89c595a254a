// The words of a source line by kind, for an editor's colours, and the
// sentences of source-level breakpoints.
#include "asm/editing.h"

#include "asm/forms.h"
#include "asm/lexer.h"

#include <array>
#include <span>

namespace {

constexpr std::array<std::string_view, 7> DIRECTIVES = {"ORG", "END", "EQU", "SET", "DB", "DW", "DS"};
constexpr std::array<std::string_view, 9> OPERATORS = {"HIGH", "LOW", "MOD", "SHL", "SHR",
                                                       "NOT",  "AND", "OR",  "XOR"};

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

AsmWordKind namekind(std::string_view text)
{
    const std::string upper = uppercase(text);
    if (findmnemonic(upper))
        return AsmWordKind::Mnemonic;
    if (isregister(upper))
        return AsmWordKind::Register;
    if (among(upper, DIRECTIVES))
        return AsmWordKind::Directive;
    if (among(upper, OPERATORS))
        return AsmWordKind::Operator;
    return AsmWordKind::Name;
}

} // namespace

std::vector<AsmWord> asmwords(std::string_view line)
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
