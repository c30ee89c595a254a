// Block move, fill, compare and compare with a byte.
#include "keypad.h"

#include <functional>

namespace {

// memory[a] = a pattern that differs between neighbouring addresses.
std::uint8_t pattern(std::uint32_t a) { return static_cast<std::uint8_t>(a * 7 + (a >> 8)); }

// Each helper types one whole command starting with ESC, so a test can call them one after another
// without first returning to the command prompt. After the command letter and CR, another CR takes
// the form with two blocks, while S CR takes the form with a byte.
class Block : public KeypadTest {
protected:
    void fillPattern()
    {
        // The counter is 32 bits wide because a 16-bit one would wrap from FFFF to 0000 and never
        // reach MEMSIZE.
        for (std::uint32_t a = 0; a < MEMSIZE; ++a)
            t->memory[a] = pattern(a);
    }
    void move(const std::string &start, const std::string &end, const std::string &dest)
    {
        press("ESC M CR CR " + start + " CR " + end + " CR " + dest + " CR");
    }
    void fill(const std::string &byte, const std::string &first, const std::string &last)
    {
        press("ESC M CR S CR " + byte + " CR " + first + " CR " + last + " CR");
    }
    void compare(const std::string &start, const std::string &end, const std::string &dest)
    {
        press("ESC C CR CR " + start + " CR " + end + " CR " + dest + " CR");
    }
    void compareByte(const std::string &byte, const std::string &first, const std::string &last)
    {
        press("ESC C CR S CR " + byte + " CR " + first + " CR " + last + " CR");
    }
};

TEST_F(Block, PromptsComeInOrder)
{
    press("ESC M CR CR 2000 CR");
    EXPECT_EQ(m.displayText(), "END");
    press("2004 CR");
    EXPECT_EQ(m.displayText(), "DSTN");
    // Fill asks for its first address under DSTN and then for its last under END, the reverse of
    // the order in a block move.
    press("ESC M CR S CR 55 CR");
    EXPECT_EQ(m.displayText(), "DSTN");
    press("3000 CR");
    EXPECT_EQ(m.displayText(), "END");
    press("ESC C CR CR 1234 CR 5678 CR");
    EXPECT_EQ(m.displayText(), "DSTN");
    press("ESC C CR S CR 00 CR 1234 CR");
    EXPECT_EQ(m.displayText(), "END");
}

TEST_F(Block, LastPromptWaitsForFourDigits)
{
    struct Case {
        const char *prefix;
        MonitorState state;
    };
    // Each prefix stops at the command's last address prompt, where an accepted CR would start the
    // work.
    for (const Case &c :
         {Case{"ESC M CR CR 2000 CR 2004 CR", MoveDest}, Case{"ESC M CR S CR 55 CR 3000 CR", FillLast},
          Case{"ESC C CR CR 2000 CR 2004 CR", CmpDest}, Case{"ESC C CR S CR 55 CR 3000 CR", CmpDataLast}}) {
        fillPattern();
        press(c.prefix);
        // Three digits are one too few, so CR must leave both the state and the typed 300 as they
        // are.
        press("3 0 0 CR");
        EXPECT_EQ(m.currentState(), c.state) << c.prefix;
        EXPECT_EQ(m.displayText(), "300") << c.prefix;
        for (std::uint32_t a = 0; a < MEMSIZE; ++a)
            ASSERT_EQ(t->memory[a], pattern(a)) << c.prefix << " changed memory at " << a;
    }
}

// In the first case 2002 is both source and destination. A plain ascending copy would overwrite
// its 2E with the 20 from 2000 and later carry that 20 on to 2004, where 2E belongs. The second
// case overlaps the other way, so no single copying direction passes both.
TEST_F(Block, MoveCopiesTheSourceUpOrDownEvenWhenOverlapping)
{
    struct Case {
        const char *start, *end, *dest;
        std::uint32_t s, e, d;
    };
    for (const Case &c : {
             Case{"2000", "2004", "2002", 0x2000, 0x2004, 0x2002}, // overlapping, upward
             Case{"2002", "2006", "2000", 0x2002, 0x2006, 0x2000}, // overlapping, downward
             Case{"1000", "10FF", "8000", 0x1000, 0x10FF, 0x8000}, // apart
             Case{"0000", "0000", "FFFF", 0x0000, 0x0000, 0xFFFF}, // one byte
         }) {
        fillPattern();
        move(c.start, c.end, c.dest);
        EXPECT_EQ(m.displayText(), "DONE");
        EXPECT_EQ(m.currentState(), Done);
        for (std::uint32_t a = 0; a < MEMSIZE; ++a) {
            const bool inDest = a >= c.d && a <= c.d + (c.e - c.s);
            // The expected byte comes from the pattern, not from memory, because an overlapping
            // move may already have overwritten the source. Both ends count: 2000-2004 to 2002
            // fills 2002 to 2006.
            const std::uint8_t want = inDest ? pattern(c.s + (a - c.d)) : pattern(a);
            ASSERT_EQ(t->memory[a], want) << c.start << "-" << c.end << " to " << c.dest << ", address " << a;
        }
        press("CR");
        EXPECT_EQ(m.displayText(), "COMAND=");
    }
}

TEST_F(Block, EmptyOrSelfMoveChangesNothing)
{
    // In order: one byte moved onto itself, an end below the start, and a block whose destination
    // is its own start. All three must still finish with DONE.
    for (const char *keys : {"ESC M CR CR 2000 CR 2000 CR 2000 CR", "ESC M CR CR 2004 CR 2000 CR 3000 CR",
                             "ESC M CR CR 2000 CR 2004 CR 2000 CR"}) {
        fillPattern();
        press(keys);
        EXPECT_EQ(m.displayText(), "DONE") << keys;
        for (std::uint32_t a = 0; a < MEMSIZE; ++a)
            ASSERT_EQ(t->memory[a], pattern(a)) << keys << ", address " << a;
    }
}

TEST_F(Block, MoveDestinationWrapsPastFFFF)
{
    // 0x1000-0xFFFF to 0x3000: the destination runs on through 0x0000 to
    // 0x2FFF and so over the start of the source, which still arrives whole.
    fillPattern();
    move("1000", "FFFF", "3000");
    EXPECT_EQ(m.displayText(), "DONE");
    // The last offset is EFFF, and 3000 + EFFF = 11FFF, which the mask turns into 1FFF. The 4K
    // from 2000 to 2FFF is therefore the only part the move leaves alone.
    for (std::uint32_t i = 0; i <= 0xFFFF - 0x1000; ++i)
        ASSERT_EQ(t->memory[(0x3000 + i) & 0xFFFF], pattern(0x1000 + i)) << "source offset " << i;
    for (std::uint32_t a = 0x2000; a < 0x3000; ++a)
        ASSERT_EQ(t->memory[a], pattern(a)) << "untouched address " << a;
}

TEST_F(Block, FillWritesEveryAddressOfTheRange)
{
    struct Case {
        const char *byte, *first, *last;
        std::uint32_t f, l;
        std::uint8_t value;
    };
    // The last case types a first address above the last. Its f = 1 and l = 0 match no address, so
    // the whole pattern must survive. The case ending at FFFF must stop there: 0001 still has to
    // hold its 07.
    for (const Case &c :
         {Case{"A5", "2000", "20FF", 0x2000, 0x20FF, 0xA5}, Case{"7E", "3000", "3000", 0x3000, 0x3000, 0x7E},
          Case{"00", "FFF0", "FFFF", 0xFFF0, 0xFFFF, 0x00}, Case{"11", "3001", "3000", 1, 0, 0}}) {
        fillPattern();
        fill(c.byte, c.first, c.last);
        EXPECT_EQ(m.displayText(), "DONE");
        for (std::uint32_t a = 0; a < MEMSIZE; ++a) {
            const std::uint8_t want = a >= c.f && a <= c.l ? c.value : pattern(a);
            ASSERT_EQ(t->memory[a], want) << c.byte << " " << c.first << "-" << c.last << ", address " << a;
        }
    }
}

TEST_F(Block, FillByteTakesTwoDigits)
{
    // CR after a single digit is ignored, but the 4 stays typed. The 2 completes 42 and the 9 is
    // dropped, so the next CR accepts 42.
    press("ESC M CR S CR 4 CR");
    EXPECT_EQ(m.currentState(), FillByte);
    press("2 9 CR 2000 CR 2001 CR");
    EXPECT_EQ(m.displayText(), "DONE");
    EXPECT_EQ(t->memory[0x2000], 0x42);
    EXPECT_EQ(t->memory[0x2001], 0x42);
}

TEST_F(Block, CompareShowsTheFirstDifferenceOrDone)
{
    poke(0x2000, {1, 2, 3, 4});
    poke(0x3000, {1, 2, 9, 4});
    // Offset 2 differs, 03 against 09. The display gives the address and byte of the first block,
    // not those of the second.
    compare("2000", "2003", "3000");
    EXPECT_EQ(m.displayText(), "2002  03");
    EXPECT_EQ(m.currentState(), Done);
    EXPECT_EQ(host.shown.end()[-2], "") << "the display is emptied while comparing";
    press("CR");
    EXPECT_EQ(m.displayText(), "COMAND=");

    compare("2000", "2001", "3000");
    EXPECT_EQ(m.displayText(), "DONE");
    // 2003 holds 04 and 3000 holds 01, so DONE can only mean that no byte was compared.
    compare("2003", "2000", "3000");
    EXPECT_EQ(m.displayText(), "DONE") << "an empty range";
}

TEST_F(Block, OneByteCompareComparesItsByte)
{
    poke(0x2000, {0x5A});
    poke(0x3000, {0x5B});
    // Equal start and end mean a range of one byte, not an empty one, so a difference there must
    // be found.
    compare("2000", "2000", "3000");
    EXPECT_EQ(m.displayText(), "2000  5A");
    poke(0x3000, {0x5A});
    compare("2000", "2000", "3000");
    EXPECT_EQ(m.displayText(), "DONE");
}

TEST_F(Block, SecondCompareBlockWrapsPastFFFF)
{
    poke(0xFFFE, {1, 2});
    poke(0x0000, {3, 4});
    poke(0x1000, {1, 2, 3, 4});
    // The second block runs through FFFE, FFFF, 0000 and 0001, which hold 1, 2, 3, 4 like the
    // first.
    compare("1000", "1003", "FFFE");
    EXPECT_EQ(m.displayText(), "DONE");
    poke(0x0001, {7});
    // The difference lies at 0001, past the wrap, yet it is reported by its partner in the first
    // block, 1003 with 04.
    compare("1000", "1003", "FFFE");
    EXPECT_EQ(m.displayText(), "1003  04");
}

TEST_F(Block, CompareWithByteFindsTheFirstOtherValue)
{
    poke(0x2000, {0xEE, 0xEE, 0xEE, 0x01, 0xEE, 0x02});
    // The 01 at 2003 lies just beyond this range, so reading one byte too many would show up here.
    compareByte("EE", "2000", "2002");
    EXPECT_EQ(m.displayText(), "DONE");
    // Both 2003 and 2005 differ from EE; the search stops at the lower address.
    compareByte("EE", "2000", "2005");
    EXPECT_EQ(m.displayText(), "2003  01");
    EXPECT_EQ(m.currentState(), Done);
    compareByte("01", "2003", "2003");
    EXPECT_EQ(m.displayText(), "DONE");
    // 2005 holds 02, so comparing even the first address would show a difference instead of DONE.
    compareByte("EE", "2005", "2000");
    EXPECT_EQ(m.displayText(), "DONE") << "first above last";
}

} // namespace
