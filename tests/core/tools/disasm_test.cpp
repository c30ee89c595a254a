// The disassembler against a listing of every opcode written out by hand,
// listings of memory ranges, and the flags column of the opcode descriptions
// against what the kit's handlers really change.
#include "support/tmpdir.h"

#include "core/cpu/opcodes.h"
#include "core/tools/disasm.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

namespace {

// Each opcode followed by the bytes C5 2A: "code length text", with a '*'
// after an instruction the kit does not emulate. A byte operand reads 0C5H,
// a word operand 2AC5H (low byte first).
const char *const EVERY_OPCODE = R"(
00 1 NOP
01 3 LXI B,2AC5H
02 1 STAX B
03 1 INX B
04 1 INR B
05 1 DCR B
06 2 MVI B,0C5H
07 1 RLC
08 1 DB 08H *
09 1 DAD B
0A 1 LDAX B
0B 1 DCX B
0C 1 INR C
0D 1 DCR C
0E 2 MVI C,0C5H
0F 1 RRC
10 1 DB 10H *
11 3 LXI D,2AC5H
12 1 STAX D
13 1 INX D
14 1 INR D
15 1 DCR D
16 2 MVI D,0C5H
17 1 RAL
18 1 DB 18H *
19 1 DAD D
1A 1 LDAX D
1B 1 DCX D
1C 1 INR E
1D 1 DCR E
1E 2 MVI E,0C5H
1F 1 RAR
20 1 RIM *
21 3 LXI H,2AC5H
22 3 SHLD 2AC5H
23 1 INX H
24 1 INR H
25 1 DCR H
26 2 MVI H,0C5H
27 1 DAA
28 1 DB 28H *
29 1 DAD H
2A 3 LHLD 2AC5H
2B 1 DCX H
2C 1 INR L
2D 1 DCR L
2E 2 MVI L,0C5H
2F 1 CMA
30 1 SIM *
31 3 LXI SP,2AC5H
32 3 STA 2AC5H
33 1 INX SP
34 1 INR M
35 1 DCR M
36 2 MVI M,0C5H
37 1 STC
38 1 DB 38H *
39 1 DAD SP
3A 3 LDA 2AC5H
3B 1 DCX SP
3C 1 INR A
3D 1 DCR A
3E 2 MVI A,0C5H
3F 1 CMC
40 1 MOV B,B
41 1 MOV B,C
42 1 MOV B,D
43 1 MOV B,E
44 1 MOV B,H
45 1 MOV B,L
46 1 MOV B,M
47 1 MOV B,A
48 1 MOV C,B
49 1 MOV C,C
4A 1 MOV C,D
4B 1 MOV C,E
4C 1 MOV C,H
4D 1 MOV C,L
4E 1 MOV C,M
4F 1 MOV C,A
50 1 MOV D,B
51 1 MOV D,C
52 1 MOV D,D
53 1 MOV D,E
54 1 MOV D,H
55 1 MOV D,L
56 1 MOV D,M
57 1 MOV D,A
58 1 MOV E,B
59 1 MOV E,C
5A 1 MOV E,D
5B 1 MOV E,E
5C 1 MOV E,H
5D 1 MOV E,L
5E 1 MOV E,M
5F 1 MOV E,A
60 1 MOV H,B
61 1 MOV H,C
62 1 MOV H,D
63 1 MOV H,E
64 1 MOV H,H
65 1 MOV H,L
66 1 MOV H,M
67 1 MOV H,A
68 1 MOV L,B
69 1 MOV L,C
6A 1 MOV L,D
6B 1 MOV L,E
6C 1 MOV L,H
6D 1 MOV L,L
6E 1 MOV L,M
6F 1 MOV L,A
70 1 MOV M,B
71 1 MOV M,C
72 1 MOV M,D
73 1 MOV M,E
74 1 MOV M,H
75 1 MOV M,L
76 1 HLT *
77 1 MOV M,A
78 1 MOV A,B
79 1 MOV A,C
7A 1 MOV A,D
7B 1 MOV A,E
7C 1 MOV A,H
7D 1 MOV A,L
7E 1 MOV A,M
7F 1 MOV A,A
80 1 ADD B
81 1 ADD C
82 1 ADD D
83 1 ADD E
84 1 ADD H
85 1 ADD L
86 1 ADD M
87 1 ADD A
88 1 ADC B
89 1 ADC C
8A 1 ADC D
8B 1 ADC E
8C 1 ADC H
8D 1 ADC L
8E 1 ADC M
8F 1 ADC A
90 1 SUB B
91 1 SUB C
92 1 SUB D
93 1 SUB E
94 1 SUB H
95 1 SUB L
96 1 SUB M
97 1 SUB A
98 1 SBB B
99 1 SBB C
9A 1 SBB D
9B 1 SBB E
9C 1 SBB H
9D 1 SBB L
9E 1 SBB M
9F 1 SBB A
A0 1 ANA B
A1 1 ANA C
A2 1 ANA D
A3 1 ANA E
A4 1 ANA H
A5 1 ANA L
A6 1 ANA M
A7 1 ANA A
A8 1 XRA B
A9 1 XRA C
AA 1 XRA D
AB 1 XRA E
AC 1 XRA H
AD 1 XRA L
AE 1 XRA M
AF 1 XRA A
B0 1 ORA B
B1 1 ORA C
B2 1 ORA D
B3 1 ORA E
B4 1 ORA H
B5 1 ORA L
B6 1 ORA M
B7 1 ORA A
B8 1 CMP B
B9 1 CMP C
BA 1 CMP D
BB 1 CMP E
BC 1 CMP H
BD 1 CMP L
BE 1 CMP M
BF 1 CMP A
C0 1 RNZ
C1 1 POP B
C2 3 JNZ 2AC5H
C3 3 JMP 2AC5H
C4 3 CNZ 2AC5H
C5 1 PUSH B
C6 2 ADI 0C5H
C7 1 RST 0 *
C8 1 RZ
C9 1 RET
CA 3 JZ 2AC5H
CB 1 DB 0CBH *
CC 3 CZ 2AC5H
CD 3 CALL 2AC5H
CE 2 ACI 0C5H
CF 1 RST 1 *
D0 1 RNC
D1 1 POP D
D2 3 JNC 2AC5H
D3 2 OUT 0C5H *
D4 3 CNC 2AC5H
D5 1 PUSH D
D6 2 SUI 0C5H
D7 1 RST 2 *
D8 1 RC
D9 1 DB 0D9H *
DA 3 JC 2AC5H
DB 2 IN 0C5H *
DC 3 CC 2AC5H
DD 1 DB 0DDH *
DE 2 SBI 0C5H
DF 1 RST 3 *
E0 1 RPO
E1 1 POP H
E2 3 JPO 2AC5H
E3 1 XTHL
E4 3 CPO 2AC5H
E5 1 PUSH H
E6 2 ANI 0C5H
E7 1 RST 4 *
E8 1 RPE
E9 1 PCHL
EA 3 JPE 2AC5H
EB 1 XCHG
EC 3 CPE 2AC5H
ED 1 DB 0EDH *
EE 2 XRI 0C5H
EF 1 RST 5 *
F0 1 RP
F1 1 POP PSW
F2 3 JP 2AC5H
F3 1 DI *
F4 3 CP 2AC5H
F5 1 PUSH PSW
F6 2 ORI 0C5H
F7 1 RST 6 *
F8 1 RM
F9 1 SPHL
FA 3 JM 2AC5H
FB 1 EI *
FC 3 CM 2AC5H
FD 1 DB 0FDH *
FE 2 CPI 0C5H
FF 1 RST 7 *
)";

// One row of the listing after parsing. The text no longer carries the '*', which is kept as
// emulated == false.
struct expected {
    int op;
    int length;
    std::string text;
    bool emulated;
};

// Splits the listing by fixed columns: the opcode in columns 0 and 1, the length in column 3, the
// text from column 5. "01 3 LXI B,2AC5H" gives op 1, length 3 and "LXI B,2AC5H". A row that shifts
// these columns is misread.
std::vector<expected> everyopcode()
{
    std::vector<expected> rows;
    std::istringstream in(EVERY_OPCODE);
    std::string line;
    while (std::getline(in, line)) {
        // The raw string begins with a line feed, so the first line read is empty; std::stoi would
        // throw on it.
        if (line.empty())
            continue;
        expected e;
        e.op = std::stoi(line.substr(0, 2), nullptr, 16);
        e.length = line[3] - '0';
        e.text = line.substr(5);
        e.emulated = e.text.back() != '*';
        // Drops the '*' and the space before it: "HLT *" has 5 characters and becomes "HLT".
        if (!e.emulated)
            e.text.resize(e.text.size() - 2);
        rows.push_back(e);
    }
    return rows;
}

TEST(Disassembler, EveryOpcodeAsInTheHandWrittenListing)
{
    const std::vector<expected> rows = everyopcode();
    // The loop below indexes rows by opcode, so a short listing has to stop the test here.
    ASSERT_EQ(rows.size(), 256u);
    std::vector<std::uint8_t> memory(MEMSIZE);
    for (int op = 0; op < 256; ++op) {
        ASSERT_EQ(rows[op].op, op) << "the listing is out of order";
        // The two bytes after the opcode are the same for every opcode. With opcode 01 the memory
        // holds 01 C5 2A and must read as LXI B,2AC5H; a one-byte instruction must ignore them and
        // report length 1.
        memory[0x4000] = static_cast<std::uint8_t>(op);
        memory[0x4001] = 0xC5;
        memory[0x4002] = 0x2A;
        const disassembly d = disassemble(memory.data(), 0x4000);
        EXPECT_EQ(d.text, rows[op].text) << std::hex << op;
        EXPECT_EQ(d.length, rows[op].length) << std::hex << op;
        EXPECT_EQ(d.emulated, rows[op].emulated) << std::hex << op;
    }
}

TEST(Disassembler, OperandsPastTheTopOfMemoryComeFromTheBottom)
{
    std::vector<std::uint8_t> memory(MEMSIZE);
    // The jump's low byte 34 lies at FFFF and its high byte 12 at 0000, after the address has
    // wrapped, which together make 1234H.
    memory[0xFFFE] = 0xC3; // JMP
    memory[0xFFFF] = 0x34;
    memory[0x0000] = 0x12;
    memory[0x0001] = 0x3E; // MVI A at the very top
    EXPECT_EQ(disassemble(memory.data(), 0xFFFE).text, "JMP 1234H");
    // Now the opcode itself is the last byte of memory and its only operand byte comes from 0000.
    memory[0xFFFF] = 0x3E;
    memory[0x0000] = 0x07;
    EXPECT_EQ(disassemble(memory.data(), 0xFFFF).text, "MVI A,07H");
}

TEST(Disassembler, IntelHexNeedsALeadingZeroBeforeALetter)
{
    // The digit count pads the number and does not include the extra zero: 07 keeps two digits,
    // while C000 with 4 digits becomes the five of 0C000H. The pair 9F and A0 sits on either side
    // of the rule, since only the second starts with a letter.
    const struct {
        unsigned value;
        int digits;
        const char *text;
    } cases[] = {{0x07, 2, "07H"},     {0x9F, 2, "9FH"},     {0xA0, 2, "0A0H"},    {0xFF, 2, "0FFH"},
                 {0x4050, 4, "4050H"}, {0x0000, 4, "0000H"}, {0xC000, 4, "0C000H"}};
    for (const auto &c : cases)
        EXPECT_EQ(intelhex(c.value, c.digits), c.text);
}

TEST(Disassembler, OperandFormsAndFlagNamesOfTheReference)
{
    // These forms name the kind of operand instead of a value: data for a byte, data16 for a word,
    // addr for an address, port for a port number. Registers and the RST number are part of the
    // opcode and stay as they are. An undefined opcode such as 08 has no form and gives an empty
    // string.
    EXPECT_EQ(operandform(0x3E), "MVI A,data");
    EXPECT_EQ(operandform(0x31), "LXI SP,data16");
    EXPECT_EQ(operandform(0x3A), "LDA addr");
    EXPECT_EQ(operandform(0xD3), "OUT port");
    EXPECT_EQ(operandform(0x77), "MOV M,A");
    EXPECT_EQ(operandform(0xCF), "RST 1");
    EXPECT_EQ(operandform(0x08), "");
    // The names come in the fixed order S Z AC P CY with single spaces between them, and no flags
    // give an empty string. The column test below compares flags through these names.
    EXPECT_EQ(flagnames(FLAG_ALL), "S Z AC P CY");
    EXPECT_EQ(flagnames(FLAG_S | FLAG_Z | FLAG_AC | FLAG_P), "S Z AC P");
    EXPECT_EQ(flagnames(FLAG_CY), "CY");
    EXPECT_EQ(flagnames(0), "");
}

TEST(Listing, LinesShowAddressBytesTextAndTheNotes)
{
    std::vector<std::uint8_t> memory(MEMSIZE);
    // Six instructions in 12 bytes, from 4000 to 400B. They cover lengths of one, two and three
    // bytes, a port instruction and HLT with the note for no emulation, and RST 1, which has a
    // note of its own.
    const std::uint8_t program[] = {0x3E, 0x07, 0x32, 0x50, 0x40, 0xD3, 0x01, 0x76, 0xC2, 0x05, 0x40, 0xCF};
    std::copy(std::begin(program), std::end(program), memory.begin() + 0x4000);
    // The byte column is always as wide as three bytes, so the instruction texts line up whatever
    // the length. A note follows the text after two spaces and a semicolon.
    const std::vector<std::string> want = {
        "4000  3E 07     MVI A,07H",
        "4002  32 50 40  STA 4050H",
        "4005  D3 01     OUT 01H  ; not emulated",
        "4007  76        HLT  ; not emulated",
        "4008  C2 05 40  JNZ 4005H",
        "400B  CF        RST 1  ; stops the run on this kit",
    };
    // The end address is inclusive: the RST 1 at 400B is listed although it starts exactly there.
    EXPECT_EQ(listing(memory.data(), 0x4000, 0x400B), want);
    // The last instruction starts at the end address and reaches past it.
    EXPECT_EQ(listing(memory.data(), 0x4000, 0x4008), std::vector<std::string>(want.begin(), want.end() - 1));
    // Equal start and end still give one whole line, here both bytes of the MVI. A start above the
    // end gives no lines.
    EXPECT_EQ(listing(memory.data(), 0x4000, 0x4000),
              std::vector<std::string>(want.begin(), want.begin() + 1));
    EXPECT_TRUE(listing(memory.data(), 0x4001, 0x4000).empty());
}

TEST(Listing, StopsAtTheTopOfMemory)
{
    std::vector<std::uint8_t> memory(MEMSIZE);
    memory[0xFFFD] = 0x21; // LXI H reads its last byte from 0000
    // After the LXI at FFFD the next address would be 10000, past the end. Kept in 16 bits it
    // would wrap to 0000, which is still below FFFF, and the listing would begin again from the
    // bottom.
    const std::vector<std::string> lines = listing(memory.data(), 0xFFFB, 0xFFFF);
    const std::vector<std::string> want = {"FFFB  00        NOP", "FFFC  00        NOP",
                                           "FFFD  21 00 00  LXI H,0000H"};
    EXPECT_EQ(lines, want);
    EXPECT_EQ(listing(memory.data(), 0xFFFF, 0xFFFF), std::vector<std::string>{"FFFF  00        NOP"});
}

// The flags column says what the kit's handler can change: run every
// emulated handler from many random states; a flag outside the column must
// never change, and each flag in it must change in some state. SBB A is the
// one exception: it computes CY as the borrow it subtracts, so CY is written
// but always keeps its value.
class OpcodeFlags : public MachineTest {};

TEST_F(OpcodeFlags, ColumnMatchesWhatEachHandlerChanges)
{
    // The fixed seed makes every run go through the same states, so a failure can be repeated.
    std::mt19937 random(85);
    const auto byte = [&] { return static_cast<std::uint8_t>(random()); };
    for (int op = 0; op < 256; ++op) {
        if (!emulated(static_cast<std::uint8_t>(op)))
            continue;
        // Gathers, over all trials of one opcode, each flag that was seen to change at least once.
        std::uint8_t changed = 0;
        for (int trial = 0; trial < 400; ++trial) {
            // Refreshing every 97th byte changes about 676 places per trial, far cheaper than
            // filling all 64 KiB 400 times for each opcode. The bytes a handler is most likely to
            // read are set one by one below.
            for (std::uint32_t a = 0; a < MEMSIZE; a += 97)
                t->memory[a] = byte();
            t->A = byte(), t->B = byte(), t->C = byte(), t->D = byte(), t->E = byte();
            t->H = byte(), t->L = byte();
            t->SP = static_cast<std::uint16_t>(random());
            t->PC = 0x4000;
            // The flags start at random too, because a flag that a handler always sets shows a
            // change only when it was clear before.
            unpackflags(*t, byte());
            // The instruction goes in after the filler, which could otherwise overwrite it. The
            // handler is picked by op and not from memory, so a stack or HL byte that happens to
            // land on 4000 does not change which one runs.
            t->memory[0x4000] = static_cast<std::uint8_t>(op);
            t->memory[0x4001] = byte();
            t->memory[0x4002] = byte();
            // Fresh bytes at the top of the stack matter for POP PSW, which loads the flags from
            // there. The mask takes SP = FFFF round to 0000 for the second byte.
            t->memory[t->SP] = byte();
            t->memory[(t->SP + 1) & 0xFFFF] = byte();
            // Instructions that work on M, such as ADD M or INR M, take their operand from this
            // address.
            t->memory[hladdr(*t)] = byte();
            const std::uint8_t before = packflags(*t);
            t->ophandlers[op](*t);
            // The exclusive or leaves a bit set where the flags differ before and after the
            // handler, and the or keeps it for the later trials.
            changed = static_cast<std::uint8_t>(changed | (before ^ packflags(*t)));
        }
        // SBB A computes A - A - CY: with CY = 1 it borrows and CY stays 1, with CY = 0 it does
        // not and CY stays 0. No trial can show the change, so the flag is added by hand.
        if (op == 0x9F)
            changed |= FLAG_CY;
        // Equal names check both directions at once: a flag changed but not in the column fails,
        // and so does one in the column that never changed. Names also make the failure readable.
        EXPECT_EQ(flagnames(changed), flagnames(opcodeinfos[op].flags)) << "opcode " << std::hex << op;
    }
}

} // namespace
