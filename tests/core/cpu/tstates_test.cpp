// T-states counted by the drivers: one program per instruction family and
// per conditional branch taken and not taken, with the totals worked out by
// hand from the 8085's figures; a real delay loop; the display entries, the
// stop opcode and instructions that are not emulated.
#include "isa_fixture.h"

#include "core/cpu/tstates.h"

#include <string>

namespace {

struct tcase {
    const char *name;
    std::vector<std::uint8_t> program; // at 4000, ending at a stop opcode
    const char *before;
    std::uint64_t instructions;
    std::uint64_t tstates;
};

class TStates : public IsaTest {
protected:
    void run(const tcase &c)
    {
        SCOPED_TRACE(c.name);
        setstate(c.before, c.program);
        t->stats = {};
        ASSERT_EQ(runtask(*t, display), RUN_STOPPED);
        EXPECT_EQ(t->stats.instructions, c.instructions);
        EXPECT_EQ(t->stats.tstates, c.tstates);
        EXPECT_EQ(t->stats.unemulated, 0u);
    }
};

// Each family in one program; the stop opcode at the end is never executed.
const tcase families[] = {
    {"4 each: MOV r,r XCHG ALU r INR DCR DAA CMA STC CMC rotates NOP",
     {0x78, 0xEB, 0x80, 0x88, 0x90, 0x98, 0xA0, 0xA8, 0xB0, 0xB8, 0x04,
      0x05, 0x27, 0x2F, 0x37, 0x3F, 0x07, 0x0F, 0x17, 0x1F, 0x00, 0xCF},
     "",
     21,
     21 * 4},
    {"6 each: INX DCX SPHL, then PCHL to the stop opcode",
     {0x03, 0x1B, 0xF9, 0xE9, 0x00, 0xCF},
     "HL=4005",
     4,
     4 * 6},
    {"7 each: MOV r,M MOV M,r MVI r LDAX STAX, the ALU with M and immediate",
     {0x7E, 0x70, 0x0E, 0x01, 0x0A, 0x12, 0x86, 0x8E, 0x96, 0x9E, 0xA6, 0xAE, 0xB6, 0xBE, 0xC6, 0x01,
      0xCE, 0x01, 0xD6, 0x01, 0xDE, 0x01, 0xE6, 0x01, 0xEE, 0x01, 0xF6, 0x01, 0xFE, 0x01, 0xCF},
     "BC=3000 DE=3001 HL=3002",
     21,
     21 * 7},
    // 4000 MVI M,11; 4002 LXI B,1234; 4005 INR M; 4006 DCR M; 4007 DAD B;
    // 4008 JMP 400B; 400B POP B, POP D, POP H, POP PSW; 400F RET to 4010.
    {"10 each: MVI M LXI INR M DCR M DAD JMP, POP of all four pairs, RET",
     {0x36, 0x11, 0x01, 0x34, 0x12, 0x34, 0x35, 0x09, 0xC3, 0x0B, 0x40, 0xC1, 0xD1, 0xE1, 0xF1, 0xC9, 0xCF},
     "HL=3000 SP=2000 [2008]=10,40",
     11,
     11 * 10},
    {"12 each: PUSH of all four pairs", {0xC5, 0xD5, 0xE5, 0xF5, 0xCF}, "", 4, 4 * 12},
    {"13 each: LDA STA", {0x3A, 0x00, 0x30, 0x32, 0x01, 0x30, 0xCF}, "", 2, 2 * 13},
    {"16 each: LHLD SHLD XTHL", {0x2A, 0x00, 0x30, 0x22, 0x02, 0x30, 0xE3, 0xCF}, "", 3, 3 * 16},
    // 4000 CALL 4004; 4003 stop; 4004 RET.
    {"CALL 18 and RET 10", {0xCD, 0x04, 0x40, 0xCF, 0xC9}, "", 2, 18 + 10},
};

TEST_F(TStates, EveryFamilyCountsItsFigure)
{
    for (const tcase &c : families)
        run(c);
}

// For each of the eight conditions a flag setting that satisfies it and one
// that does not; bit 3 of the condition code says which value satisfies.
struct condition {
    const char *name;
    const char *holds;
    const char *fails;
};
const condition conditions[8] = {
    {"NZ", "Z=0", "Z=1"}, {"Z", "Z=1", "Z=0"},  {"NC", "CY=0", "CY=1"}, {"C", "CY=1", "CY=0"},
    {"PO", "P=0", "P=1"}, {"PE", "P=1", "P=0"}, {"P", "S=0", "S=1"},    {"M", "S=1", "S=0"},
};

TEST_F(TStates, ConditionalsTakenAndNotTaken)
{
    for (std::uint8_t cc = 0; cc < 8; ++cc) {
        const auto shift = static_cast<std::uint8_t>(cc << 3);
        const std::string name = conditions[cc].name;
        const std::string stack = std::string(" SP=2000 [2000]=10,40 [4010]=CF");
        for (const bool taken : {true, false}) {
            const std::string flags = taken ? conditions[cc].holds : conditions[cc].fails;
            const char *how = taken ? " taken" : " not taken";
            // Jcc 4010 at 4000, the stop opcode at 4003 and at 4010.
            run({("J" + name + how).c_str(),
                 {static_cast<std::uint8_t>(0xC2 | shift), 0x10, 0x40, 0xCF},
                 (flags + stack).c_str(),
                 1,
                 taken ? 10u : 7u});
            // Ccc 4010: a taken call stops at 4010 before returning.
            run({("C" + name + how).c_str(),
                 {static_cast<std::uint8_t>(0xC4 | shift), 0x10, 0x40, 0xCF},
                 (flags + stack).c_str(),
                 1,
                 taken ? 18u : 9u});
            // Rcc: a taken return goes to 4010 from the stack.
            run({("R" + name + how).c_str(),
                 {static_cast<std::uint8_t>(0xC0 | shift), 0xCF},
                 (flags + stack).c_str(),
                 1,
                 taken ? 12u : 6u});
        }
    }
}

TEST_F(TStates, DelayLoopTakesWhatItsArithmeticSays)
{
    // LXI B,n takes 10. Each of the n passes runs DCX B (6), MOV A,B (4) and
    // ORA C (4); JNZ is taken n-1 times (10) and falls through once (7):
    //   T = 10 + 14n + 10(n-1) + 7 = 24n + 7,   instructions = 1 + 4n.
    // n = 128: 3,079 T-states, 1,002.278 µs at 3.072 MHz, the classic 1 ms.
    // n = 65,535: 1,572,847 T-states.
    for (const std::uint64_t n : {1u, 128u, 65535u}) {
        const auto lo = static_cast<std::uint8_t>(n), hi = static_cast<std::uint8_t>(n >> 8);
        run({"delay loop",
             {0x01, lo, hi, 0x0B, 0x78, 0xB1, 0xC2, 0x03, 0x40, 0xCF},
             "",
             1 + 4 * n,
             24 * n + 7});
    }
}

using Counting = IsaTest;

TEST_F(Counting, StepsAddTheSameFiguresAsARun)
{
    // MVI A,1; DCR A; JNZ 4000 (not taken); CALL 4010; at 4010 RZ (taken).
    const std::vector<std::uint8_t> program = {0x3E, 0x01, 0x3D, 0xC2, 0x00, 0x40, 0xCD, 0x10, 0x40, 0xCF};
    setstate("SP=2000 [4010]=C8", program);
    t->stats = {};
    const std::uint64_t each[] = {7, 4, 7, 18, 12};
    std::uint64_t total = 0;
    for (const std::uint64_t figure : each) {
        ASSERT_EQ(steptask(*t, display), STEP_EXECUTED);
        total += figure;
        EXPECT_EQ(t->stats.tstates, total);
    }
    EXPECT_EQ(t->stats.instructions, 5u);
    EXPECT_EQ(t->PC, 0x4009);
    // The stop opcode is not executed by a step either.
    EXPECT_EQ(steptask(*t, display), STEP_AT_STOP);
    EXPECT_EQ(t->stats.instructions, 5u);
    EXPECT_EQ(t->stats.tstates, total);
}

TEST_F(Counting, DisplayEntriesCostOnlyTheirReturn)
{
    // CALL 04EA, MVI A,41, CALL 2078, JMP 081C: the entries run the RET the
    // kit puts there, and the return-to-monitor entry executes nothing.
    setstate("SP=2000", {0xCD, 0xEA, 0x04, 0x3E, 0x41, 0xCD, 0x78, 0x20, 0xC3, 0x1C, 0x08});
    t->stats = {};
    ASSERT_EQ(runtask(*t, display), RUN_RETURNED);
    EXPECT_EQ(display.text, "A");
    EXPECT_EQ(t->stats.instructions, 6u);
    EXPECT_EQ(t->stats.tstates, 18u + 10 + 7 + 18 + 10 + 10);

    // Stepped, the entry's RET is one instruction of 10.
    setstate("SP=2000 PC=04EA [2000]=00,40");
    t->stats = {};
    ASSERT_EQ(steptask(*t, display), STEP_EXECUTED);
    EXPECT_EQ(t->PC, 0x4000);
    EXPECT_EQ(t->stats.tstates, 10u);
    setstate("PC=081C");
    t->stats = {};
    EXPECT_EQ(steptask(*t, display), STEP_RETURNED);
    EXPECT_EQ(t->stats.instructions, 0u);
    EXPECT_EQ(t->stats.tstates, 0u);
}

TEST_F(Counting, UnemulatedInstructionsCountTheirFetchAndAreNoted)
{
    // NOP, HLT at 4001, OUT at 4002 (its operand byte 00 runs as a NOP),
    // RST 5 at 4004, then the stop opcode.
    setstate("", {0x00, 0x76, 0xD3, 0x00, 0xEF, 0xCF});
    t->stats = {};
    ASSERT_EQ(runtask(*t, display), RUN_STOPPED);
    EXPECT_EQ(t->stats.instructions, 5u);
    EXPECT_EQ(t->stats.tstates, 5u * 4);
    EXPECT_EQ(t->stats.unemulated, 3u);
    EXPECT_EQ(t->stats.firstUnemulatedAt, 0x4001);
    EXPECT_EQ(t->stats.firstUnemulatedOp, 0x76);

    // An opcode whose handler has been unbound also counts its fetch only.
    setstate("", {0x3A, 0x00, 0x30, 0xCF}); // LDA, 13 when bound
    clearhandlers(*t);
    t->stats = {};
    ASSERT_EQ(runtask(*t, display), RUN_STOPPED);
    EXPECT_EQ(t->stats.instructions, 3u);
    EXPECT_EQ(t->stats.tstates, 3u * 4);
    EXPECT_EQ(t->stats.firstUnemulatedOp, 0x3A);
}

TEST_F(Counting, BudgetAndStopOpcodeEndARunWithItsCountsSoFar)
{
    // An endless JMP 4000 under a budget of 1,000 instructions.
    setstate("", {0xC3, 0x00, 0x40});
    t->stats = {};
    runcontrol control;
    control.limit = 1000;
    ASSERT_EQ(runtask(*t, display, &control), RUN_INTERRUPTED);
    EXPECT_EQ(t->stats.instructions, 1000u);
    EXPECT_EQ(t->stats.tstates, 1000u * 10);

    // A run that starts on the stop opcode executes and counts nothing, and
    // the drivers add to what is there rather than start again.
    setstate("", {0xCF});
    ASSERT_EQ(runtask(*t, display), RUN_STOPPED);
    EXPECT_EQ(t->stats.instructions, 1000u);
    EXPECT_EQ(t->stats.tstates, 1000u * 10);
}

TEST(TStatesTable, OpcodesWithoutEmulationTakeTheirFetch)
{
    // The table serves the opcode reference too, so it must agree with the
    // opcodes the kit leaves unemulated.
    for (int op = 0; op < 256; ++op) {
        if (opcodes[op].handler == doUNEMULATED) {
            EXPECT_EQ(TSTATES[op].base, UNEMULATED_TSTATES) << "opcode " << std::hex << op;
        }
    }
}

} // namespace
