// The words of a line by kind, as an editor colours them.
#include "asm/editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each word as its text and a letter for its kind, in order: "MVI:m A:r".
std::string words(std::string_view line)
{
    std::string out;
    for (const AsmWord &w : asmlinewords(line)) {
        static constexpr char KIND[] = {'m', 'r', 'd', 'o', 'n', 's', 'c', 'l'};
        if (!out.empty())
            out += ' ';
        out +=
            std::string(line.substr(static_cast<std::size_t>(w.offset), static_cast<std::size_t>(w.length)));
        out += ':';
        out += KIND[static_cast<int>(w.kind)];
    }
    return out;
}

} // namespace

TEST(AsmWords, EachWordHasItsKind)
{
    const struct {
        std::string_view line, expected;
    } cases[] = {
        {"LOOP:   mvi  a,0A0H   ; count", "LOOP:l mvi:m a:r 0A0H:n ; count:c"},
        {"        LXI  SP,STACK", "LXI:m SP:r STACK:l"},
        {"        PUSH PSW", "PUSH:m PSW:r"},
        {"MSG:    DB   'IT''S; ok',0DH", "MSG:l DB:d 'IT''S; ok':s 0DH:n"},
        {"N       EQU  HIGH($+2) AND 0FH", "N:l EQU:d HIGH:o $:n 2:n AND:o 0FH:n"},
        {"; only a comment", "; only a comment:c"},
        {"", ""},
        // A character that does not belong ends the words before the comment.
        {"        MVI  A\xEF\xBC\x8C"
         "5 ; full-width comma",
         "MVI:m A:r ; full-width comma:c"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(words(c.line), c.expected) << c.line;
}
