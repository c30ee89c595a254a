// Substitute memory and the register cycle.
#include "keypad.h"

namespace {

// Types into the memory display and the register cycle and compares the shown text with what
// reaches the machine. In both, digits shift into the shown value and nothing is stored until CR.
// At memory that CR also moves on to the next address, while a register needs one CR to show it
// and another to store it. Changes made behind the monitor's back are announced through
// machineChanged, so that a stale shown value is not stored over them.
class Memory : public KeypadTest {
protected:
    // Works from any state because it starts with ESC. The address needs all four digits, spaced
    // or as one word, since CR waits for the fourth.
    void open(const char *address)
    {
        press("ESC S CR CR");
        press(address);
        press("CR");
    }
};

TEST_F(Memory, OpenShowsAddressAndByte)
{
    poke(0x2000, {0x3E});
    open("2 0 0 0");
    EXPECT_EQ(m.currentState(), MemData);
    EXPECT_EQ(m.displayText(), "2000  3E");
}

TEST_F(Memory, TheByteFieldKeepsTheLastTwoDigitsAndCrStoresThem)
{
    poke(0x2000, {0x3E, 0x77});
    open("2 0 0 0");
    // Digits enter from the right and push the oldest out: 3E becomes E1, then 12, then 23.
    press("1 2 3");
    EXPECT_EQ(m.displayText(), "2000  23");
    EXPECT_EQ(t->memory[0x2000], 0x3E) << "nothing is stored before CR";
    press("CR");
    EXPECT_EQ(t->memory[0x2000], 0x23);
    EXPECT_EQ(m.displayText(), "2001  77");
    EXPECT_EQ(m.currentState(), MemData);
}

// A program file loaded while the memory display shows a byte: the display
// stays until the next key, which then acts on the new byte.
TEST_F(Memory, ByteChangedFromOutsideIsReadBeforeTheNextKey)
{
    poke(0x2000, {0x00, 0x00});
    for (const char *key : {"CR", "PREV"}) {
        SCOPED_TRACE(key);
        open("2000");
        poke(0x2000, {0x3E, 0x41});
        m.machineChanged();
        EXPECT_EQ(m.displayText(), "2000  00") << "nothing shown before the key";
        press(key);
        EXPECT_EQ(t->memory[0x2000], 0x3E) << "the old byte is not stored back";
        // Back to 00, so the next round opens on a byte that differs from the one poked in
        // afterwards.
        poke(0x2000, {0x00, 0x00});
    }
    open("2000");
    poke(0x2000, {0x3E});
    m.machineChanged();
    // The digit shifts into the new byte, 3E, giving E7; the old 00 would have given 07.
    press("7");
    EXPECT_EQ(m.displayText(), "2000  E7");
    press("ESC");
    poke(0x2000, {0x11});
    m.machineChanged();
    press("S CR CR 2000 CR");
    EXPECT_EQ(m.displayText(), "2000  11") << "elsewhere the change only shows when the byte is opened";
}

TEST_F(Memory, CrWithoutDigitsAdvancesAndKeepsTheByte)
{
    poke(0x2000, {0x3E, 0x01});
    open("2 0 0 0");
    press("CR CR");
    EXPECT_EQ(t->memory[0x2000], 0x3E);
    EXPECT_EQ(t->memory[0x2001], 0x01);
    EXPECT_EQ(m.displayText(), "2002  00");
}

TEST_F(Memory, PreviousKeyDiscardsTheTypedByte)
{
    // Fills 1FFF with 9A and 2000 with 3E; the typed 5 must not reach 2000 when PREV leaves it.
    poke(0x1FFF, {0x9A, 0x3E});
    open("2 0 0 0");
    press("5 PREV");
    EXPECT_EQ(m.displayText(), "1FFF  9A");
    EXPECT_EQ(t->memory[0x2000], 0x3E);
}

TEST_F(Memory, AddressesWrapBothWays)
{
    poke(0xFFFF, {0x00});
    poke(0x0000, {0x12});
    open("F F F F");
    press("A B CR");
    EXPECT_EQ(t->memory[0xFFFF], 0xAB);
    EXPECT_EQ(m.displayText(), "0000  12");
    // Reads AB back from memory, which shows that stepping down from 0000 lands on the byte just
    // stored.
    press("PREV");
    EXPECT_EQ(m.displayText(), "FFFF  AB");
}

TEST_F(Memory, TypingAProgramStoresEveryByte)
{
    open("4 0 0 0");
    press("3E CR 41 CR CD CR 78 CR 20 CR C3 CR 1C CR 08 CR");
    const std::uint8_t expected[] = {0x3E, 0x41, 0xCD, 0x78, 0x20, 0xC3, 0x1C, 0x08};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t->memory[0x4000 + i], expected[i]) << "at " << std::hex << 0x4000 + i;
    EXPECT_EQ(m.displayText(), "4008  00");
}

class Registers : public KeypadTest {
protected:
    // "REGS" on the display, the next CR shows B.
    void enter() { press("ESC S CR S S CR"); }
};

TEST_F(Registers, FirstCrKeepsRegsAndTheSecondShowsB)
{
    enter();
    EXPECT_EQ(m.displayText(), "REGS");
    EXPECT_EQ(m.currentState(), RegShowB);
    // Set after entering but before the CR that shows B, so the value must be read at that CR and
    // not on entering the cycle.
    t->B = 0x5A;
    press("CR");
    EXPECT_EQ(m.displayText(), "5A     B");
    EXPECT_EQ(m.currentState(), RegEditB);
}

TEST_F(Registers, TheCycleRunsBCDEFHLPSAAndStartsAgain)
{
    t->B = 0x0B;
    t->C = 0x0C;
    t->D = 0x0D;
    t->E = 0x0E;
    unpackflags(*t, 0x41); // Z and CY
    t->H = 0x11;
    t->L = 0x22;
    t->PC = 0x1234;
    t->SP = 0xFEDC;
    t->A = 0xAA;
    enter();
    // Ten registers, then B and C once more to show that the cycle closes.
    const char *expected[] = {"0B     B", "0C     C", "0D     D", "0E     E", "41     F", "11     H",
                              "22     L", "1234   P", "FEDC   S", "AA     A", "0B     B", "0C     C"};
    for (const char *text : expected) {
        press("CR");
        EXPECT_EQ(m.displayText(), text);
        press("CR"); // stores what is shown: nothing changes
        EXPECT_EQ(m.displayText(), text) << "a storing CR leaves the display";
    }
    EXPECT_EQ(t->B, 0x0B);
    EXPECT_EQ(packflags(*t), 0x41);
    EXPECT_EQ(t->PC, 0x1234);
    EXPECT_EQ(t->SP, 0xFEDC);
}

TEST_F(Registers, DigitsShiftIntoTheValueField)
{
    t->PC = 0x2000;
    enter();
    press("CR 1 2 3");
    EXPECT_EQ(m.displayText(), "23     B");
    press("CR CR CR CR CR CR CR CR CR CR CR CR CR CR"); // store B, show and store C D E F H L, show P
    ASSERT_EQ(m.currentState(), RegEditP);
    EXPECT_EQ(m.displayText(), "2000   P");
    // The field is four digits wide here: 2000 shifted left loses its 2 and takes in the 1, giving
    // 0001.
    press("1");
    EXPECT_EQ(m.displayText(), "0001   P");
    press("A B C D E");
    EXPECT_EQ(m.displayText(), "BCDE   P");
    press("CR");
    EXPECT_EQ(t->PC, 0xBCDE);
    EXPECT_EQ(t->B, 0x23);
}

TEST_F(Registers, ProgramCounterSetFromOutsideIsNotStoredBack)
{
    t->PC = 0x2000;
    enter();
    // Seven registers from B to L take two CRs each, and the fifteenth shows P without storing it.
    press("CR CR CR CR CR CR CR CR CR CR CR CR CR CR CR");
    ASSERT_EQ(m.currentState(), RegEditP);
    ASSERT_EQ(m.displayText(), "2000   P");
    t->PC = 0x4000; // a start address record
    m.machineChanged();
    press("CR");
    EXPECT_EQ(t->PC, 0x4000);
}

// Only five bits of F have a flag behind them: 80 + 40 + 10 + 04 + 01 = D5, so the other bits of
// FF are gone when F is shown again.
TEST_F(Registers, StoringFFIntoFSetsTheFiveFlagsAndReadsBackD5)
{
    enter();
    press("CR CR CR CR CR CR CR CR CR"); // B C D E stored, F shown
    ASSERT_EQ(m.displayText(), "00     F");
    press("F F CR");
    EXPECT_EQ(t->S, 1);
    EXPECT_EQ(t->Z, 1);
    EXPECT_EQ(t->AC, 1);
    EXPECT_EQ(t->P, 1);
    EXPECT_EQ(t->CY, 1);
    // H, L, P, S and A take ten CRs, B to E eight, and the nineteenth shows F.
    for (int i = 0; i < 19; ++i) // once round the cycle
        press("CR");
    EXPECT_EQ(m.displayText(), "D5     F");
}

TEST_F(Registers, EveryRegisterTakesItsStoredValue)
{
    enter();
    // Each value sits between the CR that shows its register and the CR that stores it.
    press("CR 01 CR CR 02 CR CR 03 CR CR 04 CR CR 00 CR CR 05 CR CR 06 CR CR 1234 CR CR 5678 CR CR 07 CR");
    EXPECT_EQ(t->B, 1);
    EXPECT_EQ(t->C, 2);
    EXPECT_EQ(t->D, 3);
    EXPECT_EQ(t->E, 4);
    EXPECT_EQ(t->H, 5);
    EXPECT_EQ(t->L, 6);
    EXPECT_EQ(t->PC, 0x1234);
    EXPECT_EQ(t->SP, 0x5678);
    EXPECT_EQ(t->A, 7);
    EXPECT_EQ(m.currentState(), RegShowWrap);
    press("CR");
    EXPECT_EQ(m.displayText(), "01     B");
    EXPECT_EQ(m.currentState(), RegEditB);
}

TEST(RegistersText, HasTheSixLinesOfTheRegistersBox)
{
    FreshTmpdir tmp;
    task85 *t = inittask();
    EXPECT_EQ(registersText(*t),
              "A = 00  F = 00\nB = 00  C = 00\nD = 00  E = 00\nH = 00  L = 00\nP = 4000\nS = 20FF");
    t->A = 0xA1;
    unpackflags(*t, 0xD5);
    t->B = 0xB2;
    t->C = 0xC3;
    t->D = 0xD4;
    t->E = 0xE5;
    t->H = 0x16;
    t->L = 0x27;
    t->PC = 0xFFFF;
    t->SP = 0x0001;
    EXPECT_EQ(registersText(*t),
              "A = A1  F = D5\nB = B2  C = C3\nD = D4  E = E5\nH = 16  L = 27\nP = FFFF\nS = 0001");
    // The task comes straight from inittask rather than from a fixture, so the test frees it; the
    // checks above are EXPECTs, which let a failing run get here.
    freetask(t);
}

} // namespace
