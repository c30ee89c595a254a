// Expressions: numbers in every base, character constants, $, every
// operator in Intel's order of precedence, forward references, and the
// 16-bit range of values and operands.
#include "asm/asm.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The value of `expression` as an EQU name's, assembled after an ORG 4000H
// and before a label LATER at 4010H (for $ and forward references).
std::int32_t value(const std::string &expression, std::string &errors)
{
    const std::string source = " ORG 4000H\n NOP\nV EQU " + expression + "\n ORG 4010H\nLATER: NOP\n";
    const AsmResult r = assemble(source);
    errors = asmdiagnostics(r, "expr.asm", source);
    for (const AsmSymbol &s : r.symbols)
        if (s.name == "V")
            return s.value;
    return -999999;
}

TEST(Expressions, EveryOperatorInIntelsOrderOfPrecedence)
{
    const struct {
        const char *expression;
        std::int32_t value;
    } cases[] = {
        // Numbers and characters.
        {"4000H", 0x4000},
        {"0A0h", 0xA0},
        {"1010B", 10},
        {"17O", 15},
        {"17q", 15},
        {"99D", 99},
        {"99", 99},
        {"'A'", 0x41},
        {"''''", 0x27},
        {"'AB'", 0x4142},
        {"'9'+1", 0x3A},
        // $ is the address of the line's first byte; LATER comes further down.
        {"$", 0x4001},
        {"$+2", 0x4003},
        {"LATER", 0x4010},
        {"LATER-$", 0x0F},
        {"later + 1", 0x4011},
        // * / MOD SHL SHR before + and -, left to right.
        {"1+2*3", 7},
        {"(1+2)*3", 9},
        {"10-2-3", 5},
        {"100/7", 14},
        {"100 MOD 7", 2},
        {"2+100 MOD 7", 4},
        {"1 SHL 4 + 1", 17},
        {"8000H SHR 15", 1},
        {"(-1) SHR 8", 0xFF},
        {"256/2/2", 64},
        // HIGH and LOW bind tighter than the arithmetic.
        {"HIGH 1234H", 0x12},
        {"LOW 1234H", 0x34},
        {"HIGH 1234H+1", 0x13},
        {"HIGH (1234H+100H)", 0x13},
        {"LOW 1234H*2", 0x68},
        {"HIGH LATER", 0x40},
        // A sign binds as + and -: - 1 SHR 1 is -(1 SHR 1), not (-1) SHR 1.
        {"-5", -5},
        {"- 1 SHR 1", 0},
        {"--5", 5},
        {"3*-2", -6},
        // NOT below + and -, AND below NOT, OR and XOR last, left to right.
        {"NOT 0", -1},
        {"NOT 1+1", -3},
        {"NOT 0 AND 0FH", 0x0F},
        {"NOT 80H AND 0FFH", 0x7F},
        {"1 OR 2 AND 0", 1},
        {"3 OR 1 XOR 1", 2},
        {"0F0H XOR 0FFH", 0x0F},
        {"(1 OR 2) AND 6", 2},
        // The ends of what 16 bits hold with or without a sign.
        {"-8000H-8000H", -65536},
        {"0FFFFH", 65535},
    };
    for (const auto &c : cases) {
        std::string errors;
        EXPECT_EQ(value(c.expression, errors), c.value) << c.expression << "\n" << errors;
        EXPECT_EQ(errors, "") << c.expression;
    }
}

TEST(Expressions, EquNamesMayReferToNamesFurtherDownInAnyOrder)
{
    const AsmResult r = assemble("A1 EQU B1+1\nB1 EQU C1*2\n ORG 4000H\n NOP\nC1: LXI H,A1\n");
    ASSERT_TRUE(r.ok()) << asmdiagnostics(r, "fwd.asm", "");
    EXPECT_EQ(r.image.bytes[0x4002], 0x03); // A1 = 4001H * 2 + 1 = 8003H
    EXPECT_EQ(r.image.bytes[0x4003], 0x80);
}

TEST(Expressions, SetNamesChangeWhereTheyAreSetAndEachUseSeesTheValueAboveIt)
{
    const AsmResult r = assemble("N SET 1\n DB N\nN SET N+1\n DB N\nN: SET N*10\n DB N\n");
    ASSERT_TRUE(r.ok()) << asmdiagnostics(r, "set.asm", "");
    EXPECT_EQ(r.image.bytes[0], 1);
    EXPECT_EQ(r.image.bytes[1], 2);
    EXPECT_EQ(r.image.bytes[2], 20);
    ASSERT_EQ(r.symbols.size(), 1u);
    EXPECT_EQ(r.symbols[0].value, 20) << "the last value";
}

TEST(Expressions, OperandsTakeWhat16BitsHoldWithOrWithoutASign)
{
    const struct {
        const char *line;
        std::vector<std::uint8_t> bytes; // empty: an error
    } cases[] = {
        {"MVI A,255", {0x3E, 0xFF}},
        {"MVI A,-1", {0x3E, 0xFF}},
        {"MVI A,-256", {0x3E, 0x00}},
        {"MVI A,256", {}},
        {"MVI A,-257", {}},
        {"MVI A,NOT 0", {0x3E, 0xFF}},
        {"LXI H,-1", {0x21, 0xFF, 0xFF}},
        {"LXI H,0FFFFH", {0x21, 0xFF, 0xFF}},
        {"LXI H,-8000H-8000H", {0x21, 0x00, 0x00}},
        {"LXI H,0FFFFH+1", {}},
        {"LXI H,-32768*2-1", {}},
        {"DW 1234H,-2", {0x34, 0x12, 0xFE, 0xFF}},
        {"DB 'IT''S',0DH,0", {'I', 'T', '\'', 'S', 0x0D, 0x00}},
        {"DB -128,'A'+1", {0x80, 0x42}},
        {"OUT 0FFH", {0xD3, 0xFF}},
        {"IN 100H", {}},
    };
    for (const auto &c : cases) {
        const AsmResult r = assemble(std::string(" ") + c.line + "\n");
        ASSERT_EQ(r.ok(), !c.bytes.empty()) << c.line << "\n" << asmdiagnostics(r, "range.asm", c.line);
        std::vector<std::uint8_t> got(r.image.bytes.begin(), r.image.bytes.begin() + r.image.count);
        EXPECT_EQ(got, c.bytes) << c.line;
    }
}

} // namespace
