// Whole programs run to the stop opcode, checked against arithmetic done here.
#include "isa_fixture.h"

#include <string>

namespace {

using IsaPrograms = IsaTest;

// HL = multiplicand × multiplier by shift and add, in a subroutine that
// keeps BC on the stack.
const std::initializer_list<std::uint8_t> multiply = {
    0x31, 0xFF, 0x20, // 4000 LXI SP,20FF
    0x3A, 0x00, 0x30, // 4003 LDA 3000      multiplicand
    0x5F,             // 4006 MOV E,A
    0x16, 0x00,       // 4007 MVI D,00
    0x3A, 0x01, 0x30, // 4009 LDA 3001      multiplier
    0xCD, 0x20, 0x40, // 400C CALL 4020
    0x22, 0x02, 0x30, // 400F SHLD 3002
    0xCF,             // 4012 RST 1
};
const std::initializer_list<std::uint8_t> multiplysub = {
    0xC5,             // 4020 PUSH B
    0x21, 0x00, 0x00, // 4021 LXI H,0000
    0x06, 0x08,       // 4024 MVI B,08
    0x29,             // 4026 DAD H         next bit
    0x17,             // 4027 RAL
    0xD2, 0x2C, 0x40, // 4028 JNC 402C
    0x19,             // 402B DAD D
    0x05,             // 402C DCR B
    0xC2, 0x26, 0x40, // 402D JNZ 4026
    0xC1,             // 4030 POP B
    0xC9,             // 4031 RET
};

TEST_F(IsaPrograms, MultiplyLoopWithCallAndStack)
{
    const int pairs[][2] = {{0, 0}, {1, 255}, {255, 255}, {0x17, 0x2B}, {12, 10}, {128, 2}};
    for (const auto &[x, y] : pairs) {
        SCOPED_TRACE(std::to_string(x) + " x " + std::to_string(y));
        setstate("BC=5AA5");
        poke(0x4000, multiply);
        poke(0x4020, multiplysub);
        poke(0x3000, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)});
        ASSERT_EQ(runtask(*t, display), RUN_STOPPED);
        const int product = x * y;
        EXPECT_EQ(t->memory[0x3002] | t->memory[0x3003] << 8, product);
        EXPECT_EQ(t->H << 8 | t->L, product);
        EXPECT_EQ(t->B << 8 | t->C, 0x5AA5);
        EXPECT_EQ(t->SP, 0x20FF);
        EXPECT_EQ(t->PC, 0x4012);
    }
}

// Four-digit BCD addition: 3000-3001 + 3002-3003 (low byte first) into
// 3004-3005, the carry digit into 3006.
const std::initializer_list<std::uint8_t> bcdadd = {
    0x21, 0x00, 0x30, // 4000 LXI H,3000
    0x3A, 0x02, 0x30, // 4003 LDA 3002
    0x86,             // 4006 ADD M
    0x27,             // 4007 DAA
    0x32, 0x04, 0x30, // 4008 STA 3004
    0x23,             // 400B INX H
    0x3A, 0x03, 0x30, // 400C LDA 3003
    0x8E,             // 400F ADC M
    0x27,             // 4010 DAA
    0x32, 0x05, 0x30, // 4011 STA 3005
    0x3E, 0x00,       // 4014 MVI A,00
    0xCE, 0x00,       // 4016 ACI 00
    0x32, 0x06, 0x30, // 4018 STA 3006
    0xCF,             // 401B RST 1
};

// The BCD bytes of a decimal number, low two digits first.
std::uint8_t bcdbyte(int n, int pairindex)
{
    for (int i = 0; i < pairindex; ++i)
        n /= 100;
    return static_cast<std::uint8_t>((n / 10 % 10) << 4 | n % 10);
}

TEST_F(IsaPrograms, DecimalAdditionWithDaa)
{
    const int sums[][2] = {{1234, 5678}, {9999, 1}, {909, 909},   {9090, 9090},
                           {5050, 5050}, {0, 0},    {8888, 8888}, {4321, 1234}};
    for (const auto &[x, y] : sums) {
        SCOPED_TRACE(std::to_string(x) + " + " + std::to_string(y));
        setstate("");
        poke(0x4000, bcdadd);
        poke(0x3000, {bcdbyte(x, 0), bcdbyte(x, 1), bcdbyte(y, 0), bcdbyte(y, 1)});
        ASSERT_EQ(runtask(*t, display), RUN_STOPPED);
        const int sum = x + y;
        EXPECT_EQ(t->memory[0x3004], bcdbyte(sum, 0));
        EXPECT_EQ(t->memory[0x3005], bcdbyte(sum, 1));
        EXPECT_EQ(t->memory[0x3006], sum / 10000);
    }
}

// Each subtraction's flags saved with PUSH PSW and popped into B:C, then
// stored, so the program reads back the flag bytes that a listing shows:
// S bit 7, Z bit 6, AC bit 4, P bit 2, CY bit 0. AC is set when the low
// nibble did not borrow.
const std::initializer_list<std::uint8_t> subflags = {
    0x31, 0xFF, 0x20, // 4000 LXI SP,20FF
    0x3E, 0x3E,       // 4003 MVI A,3E
    0x97,             // 4005 SUB A        00, no borrow anywhere
    0xF5,             // 4006 PUSH PSW
    0xC1,             // 4007 POP B
    0x79,             // 4008 MOV A,C
    0x32, 0x00, 0x30, // 4009 STA 3000
    0x3E, 0x0C,       // 400C MVI A,0C
    0x06, 0x23,       // 400E MVI B,23
    0x90,             // 4010 SUB B        E9, borrow out of bit 7 only
    0xF5,             // 4011 PUSH PSW
    0xC1,             // 4012 POP B
    0x79,             // 4013 MOV A,C
    0x32, 0x01, 0x30, // 4014 STA 3001
    0x3E, 0x10,       // 4017 MVI A,10
    0xD6, 0x01,       // 4019 SUI 01       0F, the low nibble borrows
    0xF5,             // 401B PUSH PSW
    0xC1,             // 401C POP B
    0x79,             // 401D MOV A,C
    0x32, 0x02, 0x30, // 401E STA 3002
    0x16, 0x20,       // 4021 MVI D,20
    0x15,             // 4023 DCR D        1F, the low nibble borrows
    0x15,             // 4024 DCR D        1E, it does not
    0xF5,             // 4025 PUSH PSW
    0xC1,             // 4026 POP B
    0x79,             // 4027 MOV A,C
    0x32, 0x03, 0x30, // 4028 STA 3003
    0xCF,             // 402B RST 1
};

TEST_F(IsaPrograms, FlagBytesAfterSubtractionAndDecrement)
{
    setstate("");
    poke(0x4000, subflags);
    ASSERT_EQ(runtask(*t, display), RUN_STOPPED);
    EXPECT_EQ(t->memory[0x3000], 0x54); // SUB A:  Z AC P
    EXPECT_EQ(t->memory[0x3001], 0x91); // SUB B:  S AC CY
    EXPECT_EQ(t->memory[0x3002], 0x04); // SUI 01: P
    EXPECT_EQ(t->memory[0x3003], 0x14); // DCR D to 1E: AC P, CY as the SUI left it
}

} // namespace
