// Data-transfer instructions, one step each through the opcode table.
#include "isa_fixture.h"

namespace {

using IsaTransfer = IsaTest;

// Each row holds a name, the instruction's bytes, the state set before the step and the state
// expected after it, with all numbers in hex. `HL=2050 [2050]=12` sets a register pair and the
// byte at that address, and `[8000]=34,12` puts 34 at 8000 and 12 at 8001. The MOV A,M row sets no
// PC and expects 4001, so a program starts at 4000 unless its row moves it. Word operands come low
// byte first: 01 02 after LXI D gives DE=0201.
const isacase transfers[] = {
    {"MOV A,M reads H:L", {0x7E}, "HL=2050 [2050]=12", "A=12 PC=4001"},
    {"MOV M,A writes H:L", {0x77}, "A=34 HL=2050 F=D5", "[2050]=34 M=34 PC=4001"},
    {"MOV H,M reads the old H:L and writes no memory", {0x66}, "HL=2050 [2050]=12 [1250]=77", "H=12 PC=4001"},
    {"MOV L,B changes L only", {0x68}, "B=99 HL=2050 [2050]=12", "L=99 PC=4001"},
    {"MOV B,B changes nothing", {0x40}, "B=5A F=D5", "PC=4001"},
    {"MOV E,D", {0x5A}, "D=C3", "E=C3 PC=4001"},
    {"MVI M writes H:L", {0x36, 0x3C}, "HL=2050", "[2050]=3C M=3C PC=4002"},
    {"MVI H changes H only", {0x26, 0x12}, "HL=2050 [2050]=99", "H=12 PC=4002"},
    {"MVI A at FFFF takes its operand from 0000", {0x3E, 0x55}, "PC=FFFF", "A=55 PC=0001"},
    {"LXI B", {0x01, 0xCD, 0xAB}, "", "BC=ABCD PC=4003"},
    {"LXI D", {0x11, 0x01, 0x02}, "", "DE=0201 PC=4003"},
    {"LXI H puts the first byte in L", {0x21, 0x34, 0x12}, "", "HL=1234 PC=4003"},
    {"LXI SP", {0x31, 0x34, 0x12}, "", "SP=1234 PC=4003"},
    {"LXI H across FFFF", {0x21, 0x34, 0x12}, "PC=FFFE", "HL=1234 PC=0001"},
    {"LDA", {0x3A, 0x00, 0x80}, "[8000]=5A", "A=5A PC=4003"},
    {"STA", {0x32, 0xFF, 0xFF}, "A=77", "[FFFF]=77 PC=4003"},
    {"LHLD 8000", {0x2A, 0x00, 0x80}, "[8000]=34,12", "HL=1234 PC=4003"},
    {"LHLD FFFF takes H from 0000", {0x2A, 0xFF, 0xFF}, "[FFFF]=CD [0000]=AB", "HL=ABCD PC=4003"},
    {"SHLD 9000", {0x22, 0x00, 0x90}, "HL=1234", "[9000]=34,12 PC=4003"},
    {"SHLD FFFF puts H at 0000", {0x22, 0xFF, 0xFF}, "HL=ABCD", "[FFFF]=CD [0000]=AB PC=4003"},
    {"LDAX B uses B as the high byte", {0x0A}, "BC=2000 [2000]=42 [0020]=99", "A=42 PC=4001"},
    {"LDAX D", {0x1A}, "DE=3001 [3001]=43", "A=43 PC=4001"},
    {"STAX B", {0x02}, "A=99 BC=2000", "[2000]=99 PC=4001"},
    {"STAX D", {0x12}, "A=98 DE=8001", "[8001]=98 PC=4001"},
    {"XCHG", {0xEB}, "DE=1234 HL=5678 F=D5", "DE=5678 HL=1234 PC=4001"},
};

// Rows that set F=D5 start with all five flags on, so that a flag lost in the move has a 1 to
// lose.
TEST_F(IsaTransfer, MovesDataAndNoFlag)
{
    for (const auto &c : transfers)
        runcase(c);
}

} // namespace
