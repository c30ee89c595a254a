// Key words: names, case, comments and the position of an unknown word.
#include "cli/keyscript.h"

#include <gtest/gtest.h>

namespace {

// Reads a text that must parse and returns its words. A refusal is recorded as a test failure with
// the parser's message, but the caller still gets whatever is in `keys`, so callers check the size
// before indexing. An ASSERT could not stand here, since it returns without a value.
std::vector<ScriptWord> parse(const std::string &text)
{
    std::vector<ScriptWord> keys;
    std::string error;
    EXPECT_TRUE(parsekeys(text, "standard input", false, keys, error)) << error;
    return keys;
}

TEST(KeyScript, NamesEveryKeyInAnyCase)
{
    struct Case {
        const char *word;
        WordKind kind;
        Key key;
    };
    // For the last four words D0 is a filler: the key is compared only where the kind is Key.
    for (const Case &c : {Case{"0", WordKind::Key, Key::D0}, Case{"9", WordKind::Key, Key::D9},
                          Case{"a", WordKind::Key, Key::A}, Case{"F", WordKind::Key, Key::F},
                          Case{"c", WordKind::Key, Key::C}, Case{"s", WordKind::Key, Key::S},
                          Case{"G", WordKind::Key, Key::G}, Case{"m", WordKind::Key, Key::M},
                          Case{"P", WordKind::Key, Key::P}, Case{"cr", WordKind::Key, Key::Cr},
                          Case{"Esc", WordKind::Key, Key::Esc}, Case{"prev", WordKind::Key, Key::Prev},
                          Case{"CTL", WordKind::Ctl, Key::D0}, Case{"shf", WordKind::Shf, Key::D0},
                          Case{"Regs", WordKind::Regs, Key::D0}, Case{"Back", WordKind::Back, Key::D0}}) {
        ScriptWord k{};
        ASSERT_TRUE(parseword(c.word, k)) << c.word;
        EXPECT_EQ(k.kind, c.kind) << c.word;
        if (c.kind == WordKind::Key) {
            EXPECT_EQ(k.key, c.key) << c.word;
        }
    }
    // A single word must match a name whole, so "CRR" fails. "3E" and "10" fail here too, though
    // parsekeys accepts such runs of hex digits and splits them.
    for (const char *bad : {"G0", "3E", "CRR", "ENTER", "10", "-", "x", ""}) {
        ScriptWord k{};
        EXPECT_FALSE(parseword(bad, k)) << bad;
    }
}

// Every key has exactly one word, and the word reads back as that key.
TEST(KeyScript, EveryKeyHasAWordThatReadsBack)
{
    // Relies on the key values running without a gap from 0 to Prev; a key placed after Prev would
    // go untested.
    for (int i = 0; i <= static_cast<int>(Key::Prev); ++i) {
        const auto key = static_cast<Key>(i);
        const std::optional<Key> back = keyFromWord(wordOfKey(key));
        // Must stop the test here, as reading an empty optional below is undefined.
        ASSERT_TRUE(back.has_value()) << wordOfKey(key);
        EXPECT_EQ(*back, key) << wordOfKey(key);
    }
}

TEST(KeyScript, SkipsWhiteSpaceAndComments)
{
    // A # ends the word it touches: "cr#no" gives CR, and "0#0" gives one 0, which makes five keys
    // in all.
    const std::vector<ScriptWord> keys =
        parse("  esc\tS # open SUBSTUT?\n\ncr#no space before the comment\r\n  4 0#0\n");
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0].key, Key::Esc);
    EXPECT_EQ(keys[1].key, Key::S);
    EXPECT_EQ(keys[2].key, Key::Cr);
    EXPECT_EQ(keys[3].key, Key::D4);
    EXPECT_EQ(keys[4].key, Key::D0);
    EXPECT_TRUE(parse("# nothing but a comment").empty());
    EXPECT_TRUE(parse("").empty());
}

// A word of hex digits only, as a listing writes addresses and bytes,
// presses its digits in turn; the names of keys keep their meaning.
TEST(KeyScript, HexWordsPressTheirDigitsInTurn)
{
    // "4000" gives four keys, "3e" two, CR one, "Ace" three and "0" one: eleven in all.
    const std::vector<ScriptWord> keys = parse("4000 3e CR Ace\n0");
    std::vector<Key> pressed;
    for (const ScriptWord &k : keys) {
        EXPECT_EQ(k.kind, WordKind::Key);
        pressed.push_back(k.key);
    }
    EXPECT_EQ(pressed, (std::vector<Key>{Key::D4, Key::D0, Key::D0, Key::D0, Key::D3, Key::E, Key::Cr, Key::A,
                                         Key::C, Key::E, Key::D0}));
}

TEST(KeyScript, UnknownWordIsNamedWithItsPosition)
{
    struct Case {
        const char *text;
        const char *origin;
        bool oneline;
        const char *error;
    };
    // Columns count from 1: in "  CR XYZ 1" two blanks, CR and a blank put XYZ at column 6.
    // One-line origins leave out the line number, and a text that is nothing but the unknown word,
    // like "Enter", gets no column either. "4000H" is refused whole, not at its H.
    for (const Case &c : {
             Case{"ESC S\n  CR XYZ 1", "standard input", false,
                  "unknown key \"XYZ\" (standard input, line 2, column 6)"},
             Case{"4000H", "standard input", false,
                  "unknown key \"4000H\" (standard input, line 1, column 1)"},
             Case{"3E 0x3E", "argument 2", true, "unknown key \"0x3E\" (argument 2, column 4)"},
             Case{"Enter", "argument 3", true, "unknown key \"Enter\" (argument 3)"},
             Case{"CR  bag", "argument 1", true, "unknown key \"bag\" (argument 1, column 5)"},
         }) {
        std::vector<ScriptWord> keys;
        std::string error;
        EXPECT_FALSE(parsekeys(c.text, c.origin, c.oneline, keys, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
