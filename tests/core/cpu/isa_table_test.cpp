// The opcode table: every row's text and whether it is emulated, and that
// each emulated row binds the operands its encoding names.
#include "isa_fixture.h"

#include <set>
#include <string>

namespace {

// Indexed by opcode and laid out nine to a line, so a line's first entry is a multiple of nine and
// does not match the hex columns. A string added or dropped shifts all later rows. The operand
// tests below also use it to label their failures.
const char *const texts[256] = {
    "nop",     "lxi B",   "stax B",   "inx B",   "inr B",   "dcr B",   "mvi B",   "rlc",     "INVALID",
    "dad B",   "ldax B",  "dcx B",    "inr C",   "dcr C",   "mvi C",   "rrc",     "INVALID", "lxi D",
    "stax D",  "inx D",   "inr D",    "dcr D",   "mvi D",   "ral",     "INVALID", "dad D",   "ldax D",
    "dcx D",   "inr E",   "dcr E",    "mvi E",   "rar",     "rim",     "lxi H",   "shld",    "inx H",
    "inr H",   "dcr H",   "mvi H",    "daa",     "INVALID", "dad H",   "lhld",    "dcx H",   "inr L",
    "dcr L",   "mvi L",   "cma",      "sim",     "lxi SP",  "sta",     "inx SP",  "inr M",   "dcr M",
    "mvi M",   "stc",     "??",       "dad SP",  "lda",     "dcx SP",  "inr A",   "dcr A",   "mvi A",
    "cmc",     "mov B,B", "mov B,C",  "mov B,D", "mov B,E", "mov B,H", "mov B,L", "mov B,M", "mov B,A",
    "mov C,B", "mov C,C", "mov C,D",  "mov C,E", "mov C,H", "mov C,L", "mov C,M", "mov C,A", "mov D,B",
    "mov D,C", "mov D,D", "mov D,E",  "mov D,H", "mov D,L", "mov D,M", "mov D,A", "mov E,B", "mov E,C",
    "mov E,D", "mov E,E", "mov E,H",  "mov E,L", "mov E,M", "mov E,A", "mov H,B", "mov H,C", "mov H,D",
    "mov H,E", "mov H,H", "mov H,L",  "mov H,M", "mov H,A", "mov L,B", "mov L,C", "mov L,D", "mov L,E",
    "mov L,H", "mov L,L", "mov L,M",  "mov L,A", "mov M,B", "mov M,C", "mov M,D", "mov M,E", "mov M,H",
    "mov M,L", "HLT",     "mov M,A",  "mov A,B", "mov A,C", "mov A,D", "mov A,E", "mov A,H", "mov A,L",
    "mov A,M", "mov A,A", "add B",    "add C",   "add D",   "add E",   "add H",   "add L",   "add M",
    "add A",   "adc B",   "adc C",    "adc D",   "adc E",   "adc H",   "adc L",   "adc M",   "adc A",
    "sub B",   "sub C",   "sub D",    "sub E",   "sub H",   "sub L",   "sub M",   "sub A",   "sbb B",
    "sbb C",   "sbb D",   "sbb E",    "sbb H",   "sbb L",   "sbb M",   "sbb A",   "ana B",   "ana C",
    "ana D",   "ana E",   "ana H",    "ana L",   "ana M",   "ana A",   "xra B",   "xra C",   "xra D",
    "xra E",   "xra H",   "xra L",    "xra M",   "xra A",   "ora B",   "ora C",   "ora D",   "ora E",
    "ora H",   "ora L",   "ora M",    "ora A",   "cmp B",   "cmp C",   "cmp D",   "cmp E",   "cmp H",
    "cmp L",   "cmp M",   "cmp A",    "rnz",     "pop B",   "jnz",     "jmp",     "cnz",     "push B",
    "adi",     "rst 0",   "rz",       "ret",     "jz",      "INVALID", "cz",      "call",    "aci",
    "rst 1",   "rnc",     "pop D",    "jnc",     "out",     "cnc",     "push D",  "sui",     "rst 2",
    "rc",      "INVALID", "jc",       "in",      "cc",      "INVALID", "sbi",     "rst 3",   "rpo",
    "pop H",   "jpo",     "xthl",     "cpo",     "push H",  "ani",     "rst 4",   "rpe",     "pchl",
    "jpe",     "xchg",    "cpe",      "INVALID", "xri",     "rst 5",   "rp",      "pop PSW", "jp",
    "di",      "cp",      "push PSW", "ori",     "rst 6",   "rm",      "sphl",    "jm",      "??",
    "cm",      "??",      "cpi",      "??",
};

// These 24 opcodes must be bound to doUNEMULATED, and the other 232 must not. The undefined
// opcodes are here together with defined ones such as rim, HLT, in, out, di and the eight rst
// forms.
const std::set<int> unemulated = {0x08, 0x10, 0x18, 0x20, 0x28, 0x38, 0x76, 0xC7, 0xCB, 0xCF, 0xD3, 0xD7,
                                  0xD9, 0xDB, 0xDD, 0xDF, 0xE7, 0xED, 0xEF, 0xF3, 0xF7, 0xFB, 0xFD, 0xFF};

// A row says whether it is emulated as well as binding its handler, and
// the run loop inlines the handler of every emulated row: the two agree.
TEST(OpcodeTable, EveryRowHasItsTextAndIsEmulatedOrNotAsListed)
{
    int emulated = 0;
    for (int op = 0; op < 256; ++op) {
        EXPECT_STREQ(opcodes[op].name, texts[op]) << std::hex << op;
        const bool bound = opcodes[op].handler != doUNEMULATED;
        EXPECT_EQ(bound, unemulated.count(op) == 0) << std::hex << op << " " << texts[op];
        // sim (0x30) is the one row where the two answers differ: it has a handler of its own,
        // hSIM, yet emulatedop() must return false for it.
        EXPECT_EQ(emulatedop(static_cast<std::uint8_t>(op)), bound && opcodes[op].handler != hSIM)
            << std::hex << op << " " << texts[op];
        emulated += bound;
    }
    // 256 rows less the 24 listed above. sim counts here because it is bound, even though
    // emulatedop() denies it.
    EXPECT_EQ(emulated, 232);
}

// Each emulated row must have a handler of its own: two rows sharing one
// would mean one of them binds the wrong operands.
TEST(OpcodeTable, EmulatedRowsHaveDistinctHandlers)
{
    std::set<ophandler> seen;
    for (int op = 0; op < 256; ++op)
        if (opcodes[op].handler != doUNEMULATED) {
            // insert() returns false in `second` when the handler is already in the set, so the
            // failure names the later of the two rows. Unemulated rows are skipped because they
            // all share doUNEMULATED.
            EXPECT_TRUE(seen.insert(opcodes[op].handler).second) << std::hex << op;
        }
}

// Every register form, checked against the encoding: operand code s in
// bits 2-0, destination d in bits 5-3, with distinct values in every
// register and in the byte at H:L.
class OperandBinding : public IsaTest {
protected:
    // Indexed by operand code: B C D E H L M A. H and L hold 20 and 50 so that code 6, the memory
    // operand, is the byte at 2050. load() must set these same values, since the expected results
    // are computed from this array.
    static constexpr std::uint8_t start[8] = {0x11, 0x22, 0x33, 0x44, 0x20, 0x50, 0x66, 0x07};
    const char *names[8] = {"B", "C", "D", "E", "H", "L", "[2050]", "A"};

    void load() { setstate("B=11 C=22 D=33 E=44 H=20 L=50 [2050]=66 A=07"); }
    // Reads what an operand code names now. Code 6 looks at the fixed address 2050 rather than at
    // H:L, so it still finds the original byte after H or L changes: mov H,B makes H:L 1150, but
    // value(6) is still 66.
    std::uint8_t value(int code) const
    {
        std::uint8_t *regs[8] = {&t->B, &t->C, &t->D, &t->E, &t->H, &t->L, &t->memory[0x2050], &t->A};
        return *regs[code];
    }
};

TEST_F(OperandBinding, MoveIncrementDecrementAndImmediateLoad)
{
    for (int d = 0; d < 8; ++d) {
        for (int s = 0; s < 8; ++s) {
            const int op = 0x40 + d * 8 + s;
            // With d and s both 6 the pattern would be a move from memory to memory, but that
            // opcode is HLT, which is not emulated.
            if (op == 0x76)
                continue;
            SCOPED_TRACE(texts[op]);
            load();
            t->memory[0x4000] = static_cast<std::uint8_t>(op);
            steptask(*t, display);
            // All eight operands are checked, so a write to the wrong destination shows as well as
            // a wrong source. For mov D,A (0x57) D must become 07 and the rest keep their start
            // values.
            for (int r = 0; r < 8; ++r)
                EXPECT_EQ(value(r), r == d ? start[s] : start[r]) << names[r];
        }
        const struct {
            int op;
            // INR, DCR and MVI of operand d. MVI is written as a delta too, so one check serves
            // all three: for B it is A5 - 11 = 94, and 11 + 94 gives the immediate A5.
            int delta;
        } single[] = {{0x04 + d * 8, 1}, {0x05 + d * 8, -1}, {0x06 + d * 8, 0xA5 - start[d]}};
        for (const auto &[op, delta] : single) {
            SCOPED_TRACE(texts[op]);
            load();
            t->memory[0x4000] = static_cast<std::uint8_t>(op);
            // The immediate byte for MVI; INR and DCR are one byte long and do not read it.
            t->memory[0x4001] = 0xA5;
            steptask(*t, display);
            for (int r = 0; r < 8; ++r)
                EXPECT_EQ(value(r), r == d ? static_cast<std::uint8_t>(start[r] + delta) : start[r])
                    << names[r];
        }
    }
}

TEST_F(OperandBinding, EightBitFamiliesTakeTheirSource)
{
    const int a = start[7];
    for (int s = 0; s < 8; ++s) {
        const int v = start[s];
        // In opcode order: ADD, ADC, SUB, SBB, ANA, XRA, ORA, CMP. Differences may be negative
        // here and are cut to a byte when compared: 07 - 11 becomes F6.
        const int results[8] = {a + v, a + v + 1, a - v, a - v - 1, a & v, a ^ v, a | v, a};
        for (int family = 0; family < 8; ++family) {
            const int op = 0x80 + family * 8 + s;
            SCOPED_TRACE(texts[op]);
            load();
            // Set after load(), which clears it. With carry 1, ADC and SBB give other results than
            // ADD and SUB: for B they are 19 and F5 against 18 and F6.
            t->CY = 1;
            t->memory[0x4000] = static_cast<std::uint8_t>(op);
            steptask(*t, display);
            EXPECT_EQ(t->A, static_cast<std::uint8_t>(results[family]));
            // CMP leaves A alone, so its result shows only in the flags. Z must be 1 just for cmp
            // A, as no other operand starts at 07.
            if (family == 7) {
                EXPECT_EQ(t->Z, v == a ? 1 : 0);
            }
        }
    }
}

TEST_F(OperandBinding, PairForms)
{
    // rp 0, 1, 2 are BC, DE, HL; the pair in each case starts at 0x1122,
    // 0x3344 or 0x2050 as loaded.
    const int pair[3] = {0x1122, 0x3344, 0x2050};
    for (int rp = 0; rp < 3; ++rp) {
        // Pair rp is made of operand codes rp * 2 (high) and rp * 2 + 1 (low). That holds for BC,
        // DE and HL only; the fourth rp code means SP or PSW, which value() does not cover. The
        // lambdas read the machine afresh at each call, so word() gives the state after the latest
        // step.
        const auto hi = [&] { return value(rp * 2); };
        const auto lo = [&] { return value(rp * 2 + 1); };
        const auto word = [&] { return hi() << 8 | lo(); };

        load();
        t->memory[0x4000] = static_cast<std::uint8_t>(0x03 + rp * 16); // INX
        steptask(*t, display);
        EXPECT_EQ(word(), pair[rp] + 1) << texts[0x03 + rp * 16];

        load();
        t->memory[0x4000] = static_cast<std::uint8_t>(0x0B + rp * 16); // DCX
        steptask(*t, display);
        EXPECT_EQ(word(), pair[rp] - 1) << texts[0x0B + rp * 16];

        load();
        t->memory[0x4000] = static_cast<std::uint8_t>(0x09 + rp * 16); // DAD
        steptask(*t, display);
        // DAD puts its sum in HL whichever pair it adds, so HL is read directly instead of through
        // word(). For BC, 2050 + 1122 = 3172.
        EXPECT_EQ(t->H << 8 | t->L, (0x2050 + pair[rp]) & 0xFFFF) << texts[0x09 + rp * 16];

        load();
        // The low byte comes first in the instruction, so CD, AB loads ABCD.
        poke(0x4000, {static_cast<std::uint8_t>(0x01 + rp * 16), 0xCD, 0xAB}); // LXI
        steptask(*t, display);
        EXPECT_EQ(word(), 0xABCD) << texts[0x01 + rp * 16];

        load();
        t->memory[0x4000] = static_cast<std::uint8_t>(0xC5 + rp * 16); // PUSH
        steptask(*t, display);
        // From SP = 20FF the high byte goes to 20FE and the low byte to 20FD.
        EXPECT_EQ(t->memory[0x20FE] << 8 | t->memory[0x20FD], pair[rp]) << texts[0xC5 + rp * 16];
        // The pair still holds the value just pushed, so the stacked bytes are replaced to make a
        // POP that loads nothing fail.
        t->memory[0x20FE] = 0xBE;
        t->memory[0x20FD] = 0xEF;
        // There is no load() before this step: POP needs the SP of 20FD that PUSH left, and it
        // sits at 4001 because the one-byte PUSH moved PC there.
        t->memory[0x4001] = static_cast<std::uint8_t>(0xC1 + rp * 16); // POP
        steptask(*t, display);
        EXPECT_EQ(word(), 0xBEEF) << texts[0xC1 + rp * 16];
    }
}

} // namespace
