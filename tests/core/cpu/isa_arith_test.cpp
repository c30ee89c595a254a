// Arithmetic and logical instructions, one step each through the opcode table.
#include "isa_fixture.h"

#include "core/cpu/isa_common.h"

namespace {

using IsaArith = IsaTest;

const isacase eightbit[] = {
    // Additions: AC is the carry out of bit 3, CY out of bit 7.
    {"ADD B carries out of both nibbles", {0x80}, "A=3A B=C6", "A=00 Z=1 CY=1 AC=1 P=1 PC=4001"},
    {"ADD B with a half carry only", {0x80}, "A=09 B=09 CY=1", "A=12 AC=1 CY=0 P=1 PC=4001"},
    {"ADD A doubles the old A and rewrites every flag",
     {0x87},
     "A=81 S=1 Z=1 AC=1 P=1",
     "A=02 CY=1 S=0 Z=0 AC=0 P=0 PC=4001"},
    {"ADD M adds the byte at H:L", {0x86}, "A=01 HL=2050 [2050]=7F", "A=80 S=1 AC=1 PC=4001"},
    {"ADC adds the incoming carry", {0x88}, "A=FE B=01 CY=1", "A=00 Z=1 CY=1 AC=1 P=1 PC=4001"},
    {"ADC without a carry", {0x88}, "A=10 B=20", "A=30 P=1 PC=4001"},
    {"ADI takes the byte after the opcode", {0xC6, 0x01}, "A=7F", "A=80 S=1 AC=1 PC=4002"},
    {"ACI adds operand and carry", {0xCE, 0x0F}, "A=F0 CY=1", "A=00 Z=1 CY=1 AC=1 P=1 PC=4002"},
    {"ADI at FFFF takes its operand from 0000", {0xC6, 0x05}, "A=01 PC=FFFF", "A=06 P=1 PC=0001"},

    // Subtractions: CY is the borrow. The processor adds the complement, so
    // AC is the carry out of bit 3 of that sum: 1 when the low nibble of A
    // covers the low nibble of v (and the incoming borrow), 0 when it borrows.
    {"SUB A (A=3E) clears A and CY, sets AC", {0x97}, "A=3E CY=1", "A=00 Z=1 P=1 CY=0 AC=1 PC=4001"},
    {"SUB B 0C - 23 borrows out of bit 7 but not bit 4", {0x90}, "A=0C B=23", "A=E9 CY=1 S=1 AC=1 PC=4001"},
    {"SUB borrows from the high nibble", {0x90}, "A=10 B=01 AC=1", "A=0F AC=0 P=1 PC=4001"},
    {"SUB below zero", {0x90}, "A=02 B=03 AC=1", "A=FF CY=1 AC=0 S=1 P=1 PC=4001"},
    {"SUB M", {0x96}, "A=50 HL=3000 [3000]=50", "A=00 Z=1 P=1 AC=1 PC=4001"},
    {"SUB low nibbles equal", {0x90}, "A=35 B=05", "A=30 P=1 AC=1 PC=4001"},
    {"SUB low nibble of A one above", {0x90}, "A=36 B=05", "A=31 AC=1 PC=4001"},
    {"SUB low nibble of A one below", {0x90}, "A=34 B=05 AC=1", "A=2F AC=0 PC=4001"},
    {"SUI", {0xD6, 0x40}, "A=30", "A=F0 CY=1 S=1 P=1 AC=1 PC=4002"},
    {"SUI low nibble of A one below", {0xD6, 0x0F}, "A=4E AC=1", "A=3F AC=0 P=1 PC=4002"},
    {"SBB subtracts the incoming carry", {0x98}, "A=05 B=02 CY=1", "A=02 CY=0 AC=1 PC=4001"},
    {"SBB 00 - 00 - carry", {0x98}, "A=00 B=00 CY=1 AC=1", "A=FF CY=1 AC=0 S=1 P=1 PC=4001"},
    {"SBB A with carry works on the old A", {0x9F}, "A=37 CY=1 AC=1", "A=FF CY=1 AC=0 S=1 P=1 PC=4001"},
    {"SBB A without carry", {0x9F}, "A=37", "A=00 Z=1 P=1 AC=1 PC=4001"},
    // Nibble boundaries of SBB: A's low nibble equal to, one above and one
    // below v's, without and with the incoming borrow.
    {"SBB nibbles equal, no borrow", {0x98}, "A=35 B=05", "A=30 P=1 AC=1 PC=4001"},
    {"SBB nibble one above, no borrow", {0x98}, "A=36 B=05", "A=31 AC=1 PC=4001"},
    {"SBB nibble one below, no borrow", {0x98}, "A=34 B=05 AC=1", "A=2F AC=0 PC=4001"},
    {"SBB nibbles equal, borrow", {0x98}, "A=35 B=05 CY=1 AC=1", "A=2F CY=0 AC=0 PC=4001"},
    {"SBB nibble one above, borrow", {0x98}, "A=36 B=05 CY=1", "A=30 CY=0 P=1 AC=1 PC=4001"},
    {"SBB nibble one below, borrow", {0x98}, "A=34 B=05 CY=1 AC=1", "A=2E CY=0 AC=0 P=1 PC=4001"},
    {"SBB nibble F of v plus borrow", {0x98}, "A=FF B=0F CY=1 AC=1", "A=EF CY=0 S=1 AC=0 PC=4001"},
    // The same boundaries through the immediate form.
    {"SBI nibbles equal, no borrow", {0xDE, 0x05}, "A=35", "A=30 P=1 AC=1 PC=4002"},
    {"SBI nibble one above, no borrow", {0xDE, 0x05}, "A=36", "A=31 AC=1 PC=4002"},
    {"SBI nibble one below, no borrow", {0xDE, 0x05}, "A=34 AC=1", "A=2F AC=0 PC=4002"},
    {"SBI nibbles equal, borrow", {0xDE, 0x05}, "A=35 CY=1 AC=1", "A=2F CY=0 AC=0 PC=4002"},
    {"SBI nibble one above, borrow", {0xDE, 0x05}, "A=36 CY=1", "A=30 CY=0 P=1 AC=1 PC=4002"},
    {"SBI nibble one below, borrow", {0xDE, 0x05}, "A=34 CY=1 AC=1", "A=2E CY=0 AC=0 P=1 PC=4002"},
    {"SBI with carry", {0xDE, 0x01}, "A=10 CY=1 AC=1", "A=0E AC=0 CY=0 PC=4002"},

    // Logic: ANA sets AC, XRA and ORA clear it; all clear CY.
    {"ANA sets AC and clears CY", {0xA0}, "A=F0 B=3C CY=1", "A=30 P=1 AC=1 CY=0 PC=4001"},
    {"ANA to zero", {0xA0}, "A=0F B=F0", "A=00 Z=1 P=1 AC=1 PC=4001"},
    {"ANA M", {0xA6}, "A=FF HL=2000 [2000]=81", "A=81 S=1 P=1 AC=1 PC=4001"},
    {"ANI", {0xE6, 0x80}, "A=C3 CY=1", "A=80 S=1 AC=1 CY=0 PC=4002"},
    {"XRA A clears A", {0xAF}, "A=5C CY=1 AC=1", "A=00 Z=1 P=1 AC=0 CY=0 PC=4001"},
    {"XRA B", {0xA8}, "A=FF B=0F AC=1", "A=F0 S=1 P=1 AC=0 PC=4001"},
    {"XRA M", {0xAE}, "A=FF HL=2000 [2000]=0F", "A=F0 S=1 P=1 PC=4001"},
    {"XRI", {0xEE, 0x01}, "A=00 CY=1", "A=01 CY=0 PC=4002"},
    {"ORA clears AC and CY", {0xB0}, "A=01 B=02 AC=1 CY=1", "A=03 P=1 AC=0 CY=0 PC=4001"},
    {"ORA A tests A", {0xB7}, "A=00 CY=1", "Z=1 P=1 CY=0 PC=4001"},
    {"ORA M", {0xB6}, "A=00 HL=2000 [2000]=07", "A=07 PC=4001"},
    {"ORI", {0xF6, 0x80}, "A=01", "A=81 S=1 P=1 PC=4002"},

    // Compares set every flag as SUB would, AC included, and keep A.
    {"CMP equal", {0xB8}, "A=42 B=42 CY=1", "Z=1 CY=0 P=1 AC=1 PC=4001"},
    {"CMP below", {0xB8}, "A=01 B=02 AC=1", "CY=1 AC=0 S=1 P=1 PC=4001"},
    {"CMP above with a negative difference sets S",
     {0xB8},
     "A=90 B=10 Z=1 P=1 CY=1",
     "S=1 Z=0 P=0 CY=0 AC=1 PC=4001"},
    {"CMP above with a positive difference clears S", {0xB8}, "A=30 B=10 S=1", "S=0 AC=1 PC=4001"},
    {"CMP low nibble of A one below", {0xB8}, "A=34 B=05 AC=1", "AC=0 PC=4001"},
    {"CMP A", {0xBF}, "A=77 CY=1 S=1", "Z=1 CY=0 S=0 P=1 AC=1 PC=4001"},
    {"CMP M", {0xBE}, "A=10 HL=2050 [2050]=20", "CY=1 S=1 P=1 AC=1 PC=4001"},
    {"CPI below", {0xFE, 0x05}, "A=03 AC=1", "CY=1 AC=0 S=1 PC=4002"},
    {"CPI equal", {0xFE, 0x80}, "A=80 S=1", "Z=1 S=0 P=1 AC=1 PC=4002"},
};

TEST_F(IsaArith, EightBitFamiliesComputeResultAndFlags)
{
    for (const auto &c : eightbit)
        runcase(c);
}

const isacase incdec[] = {
    {"INR FF wraps, CY untouched", {0x04}, "B=FF CY=1", "B=00 Z=1 AC=1 P=1 PC=4001"},
    {"INR A 7F", {0x3C}, "A=7F", "A=80 S=1 AC=1 PC=4001"},
    {"INR D without half carry clears AC", {0x14}, "D=20 AC=1", "D=21 AC=0 P=1 PC=4001"},
    // DCR adds FF: AC is the carry out of bit 3, 0 only when the low nibble
    // was 0 and had to borrow.
    {"DCR 00 wraps, CY untouched", {0x05}, "B=00 Z=1 CY=1 AC=1", "B=FF S=1 Z=0 AC=0 P=1 PC=4001"},
    {"DCR A 10 borrows from the high nibble", {0x3D}, "A=10 AC=1", "A=0F AC=0 P=1 PC=4001"},
    {"DCR C without borrow sets AC", {0x0D}, "C=05", "C=04 AC=1 PC=4001"},
    {"DCR E 01 to zero", {0x1D}, "E=01", "E=00 Z=1 P=1 AC=1 PC=4001"},
    {"DCR D 31", {0x15}, "D=31", "D=30 P=1 AC=1 PC=4001"},
    {"INR M changes the byte at H:L", {0x34}, "HL=2050 [2050]=41", "[2050]=42 M=42 P=1 PC=4001"},
    {"DCR M changes the byte at H:L", {0x35}, "HL=2050 [2050]=01", "[2050]=00 M=00 Z=1 P=1 AC=1 PC=4001"},
    {"INR L changes L and no memory byte", {0x2C}, "HL=2010 [2010]=99", "L=11 P=1 PC=4001"},
    {"DCR H changes H and no memory byte", {0x25}, "HL=2050 [2050]=12 AC=1", "H=1F AC=0 PC=4001"},
};

TEST_F(IsaArith, IncrementAndDecrementKeepTheCarry)
{
    for (const auto &c : incdec)
        runcase(c);
}

const isacase pairs[] = {
    {"INX B carries into B", {0x03}, "BC=12FF", "BC=1300 PC=4001"},
    {"INX D", {0x13}, "DE=00FE", "DE=00FF PC=4001"},
    {"INX H wraps and keeps every flag", {0x23}, "HL=FFFF F=D5", "HL=0000 PC=4001"},
    {"DCX B borrows from B", {0x0B}, "BC=1300", "BC=12FF PC=4001"},
    {"DCX D", {0x1B}, "DE=0100", "DE=00FF PC=4001"},
    {"DCX H wraps", {0x2B}, "HL=0000 F=D5", "HL=FFFF PC=4001"},
    // Stack pointer arithmetic leaves a carry that the program still needs.
    {"INX SP wraps and sets no flag", {0x33}, "SP=FFFF", "SP=0000 PC=4001"},
    {"INX SP keeps a carry", {0x33}, "SP=1234 CY=1", "SP=1235 PC=4001"},
    {"DCX SP wraps and sets no flag", {0x3B}, "SP=0000", "SP=FFFF PC=4001"},
    {"DCX SP keeps a carry", {0x3B}, "SP=2000 CY=1", "SP=1FFF PC=4001"},
    {"DAD B overflows into CY, Z untouched", {0x09}, "HL=8000 BC=8000 Z=1", "HL=0000 CY=1 PC=4001"},
    {"DAD D clears CY", {0x19}, "HL=1234 DE=1111 CY=1 F=D5", "HL=2345 CY=0 PC=4001"},
    {"DAD H doubles HL", {0x29}, "HL=8421", "HL=0842 CY=1 PC=4001"},
    {"DAD SP overflow", {0x39}, "HL=0001 SP=FFFF", "HL=0000 CY=1 PC=4001"},
    {"DAD SP", {0x39}, "HL=1000 SP=20FF CY=1", "HL=30FF CY=0 PC=4001"},
};

TEST_F(IsaArith, PairArithmetic)
{
    for (const auto &c : pairs)
        runcase(c);
}

// DAA corrects with the AC and CY that the preceding addition left.
const isacase decimal[] = {
    {"9A", {0x27}, "A=9A", "A=00 Z=1 AC=1 CY=1 P=1 PC=4001"},
    {"9F", {0x27}, "A=9F", "A=05 AC=1 CY=1 P=1 PC=4001"},
    {"A5", {0x27}, "A=A5", "A=05 AC=0 CY=1 P=1 PC=4001"},
    {"99 needs no correction", {0x27}, "A=99", "S=1 P=1 PC=4001"},
    {"9B: low digit carries into a high 9", {0x27}, "A=9B", "A=01 AC=1 CY=1 PC=4001"},
    {"after 09 + 09 (12, AC)", {0x27}, "A=12 AC=1", "A=18 AC=0 P=1 PC=4001"},
    {"after 90 + 90 (20, CY)", {0x27}, "A=20 CY=1", "A=80 CY=1 S=1 PC=4001"},
    {"after 99 + 99 (32, AC and CY)", {0x27}, "A=32 AC=1 CY=1", "A=98 AC=0 CY=1 S=1 PC=4001"},
    {"after 08 + 08 (10, AC)", {0x27}, "A=10 AC=1", "A=16 AC=0 P=0 PC=4001"},
};

TEST_F(IsaArith, DecimalAdjustUsesIncomingCarries)
{
    for (const auto &c : decimal)
        runcase(c);
}

// Rotates, CMA, STC and CMC touch at most A and CY; S Z AC P stay as set.
const isacase rotates[] = {
    {"RLC 80", {0x07}, "A=80 F=54", "A=01 CY=1 PC=4001"},
    {"RLC 01 clears CY", {0x07}, "A=01 CY=1", "A=02 CY=0 PC=4001"},
    {"RRC 01", {0x0F}, "A=01 F=D4", "A=80 CY=1 PC=4001"},
    {"RRC 02 clears CY", {0x0F}, "A=02 CY=1", "A=01 CY=0 PC=4001"},
    {"RAL 80 without carry leaves Z alone", {0x17}, "A=80", "A=00 CY=1 PC=4001"},
    {"RAL carries in", {0x17}, "A=01 CY=1", "A=03 CY=0 PC=4001"},
    {"RAR 01 with carry", {0x1F}, "A=01 CY=1", "A=80 CY=1 PC=4001"},
    {"RAR 80 without carry", {0x1F}, "A=80 F=D4", "A=40 PC=4001"},
    {"CMA", {0x2F}, "A=51 F=D5", "A=AE PC=4001"},
    {"STC", {0x37}, "F=D4", "CY=1 PC=4001"},
    {"CMC sets", {0x3F}, "F=D4", "CY=1 PC=4001"},
    {"CMC clears", {0x3F}, "CY=1", "CY=0 PC=4001"},
};

TEST_F(IsaArith, RotatesAndCarryInstructions)
{
    for (const auto &c : rotates)
        runcase(c);
}

// The handlers of the register forms load and store M; ANA, XRA and ORA on
// a register leave it alone, and their M forms only load it.
TEST_F(IsaArith, WhichHandlersRefreshM)
{
    const isacase cases[] = {
        {"ADD B refreshes M", {0x80}, "A=01 B=01 HL=2050 [2050]=77 M=00", "A=02 M=77 PC=4001"},
        {"INR B refreshes M", {0x04}, "HL=2050 [2050]=77 M=00", "B=01 M=77 PC=4001"},
        {"ANA B leaves M", {0xA0}, "A=03 B=01 HL=2050 [2050]=77 M=00", "A=01 AC=1 PC=4001"},
        {"ORI leaves M", {0xF6, 0x01}, "HL=2050 [2050]=77 M=00", "A=01 PC=4002"},
        {"ORA M loads M", {0xB6}, "HL=2050 [2050]=07 M=00", "A=07 M=07 PC=4001"},
        {"INX H leaves M", {0x23}, "HL=2050 [2050]=77,55 M=00", "HL=2051 PC=4001"},
    };
    for (const auto &c : cases)
        runcase(c);
}

TEST(FlagFunctions, MatchTheirDefinitionsForEveryByte)
{
    for (int v = 0; v < 256; ++v) {
        int ones = 0;
        for (int bit = 0; bit < 8; ++bit)
            ones += (v >> bit) & 1;
        const auto b = static_cast<std::uint8_t>(v);
        EXPECT_EQ(parityflag(b), ones % 2 == 0 ? 1 : 0) << v;
        EXPECT_EQ(signflag(b), v >= 0x80 ? 1 : 0) << v;
        EXPECT_EQ(zeroflag(b), v == 0 ? 1 : 0) << v;
    }
}

} // namespace
