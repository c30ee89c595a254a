// Key words: names, case, comments and the position of an unknown word.
#include "cli/keyscript.h"

#include <gtest/gtest.h>

namespace {

std::vector<KeyWord> parse(const std::string &text)
{
    std::vector<KeyWord> keys;
    std::string error;
    EXPECT_TRUE(parsekeys(text, "standard input", false, keys, error)) << error;
    return keys;
}

TEST(KeyScript, NamesEveryKeyInAnyCase)
{
    struct Case {
        const char *word;
        KeyName key;
        int code;
    };
    for (const Case &c :
         {Case{"0", KeyName::Hex, '0'}, Case{"9", KeyName::Hex, '9'}, Case{"a", KeyName::Hex, 'A'},
          Case{"F", KeyName::Hex, 'F'}, Case{"c", KeyName::Hex, 'C'}, Case{"s", KeyName::S, 0},
          Case{"G", KeyName::G, 0}, Case{"m", KeyName::M, 0}, Case{"P", KeyName::P, 0},
          Case{"cr", KeyName::Cr, 0}, Case{"Esc", KeyName::Esc, 0}, Case{"prev", KeyName::Prev, 0},
          Case{"CTL", KeyName::Ctl, 0}, Case{"shf", KeyName::Shf, 0}, Case{"Regs", KeyName::Regs, 0}}) {
        KeyWord k{};
        ASSERT_TRUE(keyword(c.word, k)) << c.word;
        EXPECT_EQ(k.key, c.key) << c.word;
        if (c.key == KeyName::Hex) {
            EXPECT_EQ(k.code, c.code) << c.word;
        }
    }
    for (const char *bad : {"G0", "3E", "CRR", "ENTER", "10", "-", "x"}) {
        KeyWord k{};
        EXPECT_FALSE(keyword(bad, k)) << bad;
    }
}

TEST(KeyScript, SkipsWhiteSpaceAndComments)
{
    const std::vector<KeyWord> keys =
        parse("  esc\tS # open SUBSTUT?\n\ncr#no space before the comment\r\n  4 0#0\n");
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0].key, KeyName::Esc);
    EXPECT_EQ(keys[1].key, KeyName::S);
    EXPECT_EQ(keys[2].key, KeyName::Cr);
    EXPECT_EQ(keys[3].code, '4');
    EXPECT_EQ(keys[4].code, '0');
    EXPECT_TRUE(parse("# nothing but a comment").empty());
    EXPECT_TRUE(parse("").empty());
}

TEST(KeyScript, UnknownWordIsNamedWithItsPosition)
{
    struct Case {
        const char *text;
        const char *origin;
        bool oneline;
        const char *error;
    };
    for (const Case &c : {
             Case{"ESC S\n  CR XYZ 1", "standard input", false,
                  "unknown key \"XYZ\" (standard input, line 2, column 6)"},
             Case{"3E", "standard input", false, "unknown key \"3E\" (standard input, line 1, column 1)"},
             Case{"Enter", "argument 3", true, "unknown key \"Enter\" (argument 3)"},
             Case{"CR  bad", "argument 1", true, "unknown key \"bad\" (argument 1, column 5)"},
         }) {
        std::vector<KeyWord> keys;
        std::string error;
        EXPECT_FALSE(parsekeys(c.text, c.origin, c.oneline, keys, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
