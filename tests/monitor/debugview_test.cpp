// The debugger's view of the machine: every register, pair and flag reads
// and sets the machine as the monitor's register command does, fields take
// only what they can hold, the instructions from PC carry their marks and
// notes, the memory view follows what it is told, and an edit through the
// view reaches the display and the image, while breakpoints end a run.
#include "monitor/debugview.h"
#include "monitor/session.h"
#include "sessiontest.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

const DebugRegister &reg(std::string_view name)
{
    for (const DebugRegister &r : debugRegisters())
        if (r.name == name)
            return r;
    throw std::runtime_error("no register " + std::string(name));
}

TEST(DebugView, RegistersAndPairsSetTheMachine)
{
    task85 t{};
    struct Case {
        const char *name;
        unsigned value;
        // A B C D E H L, PC and SP afterwards
        std::vector<unsigned> after;
    };
    const Case cases[] = {
        {"A", 0x41, {0x41, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"BC", 0x1234, {0x41, 0x12, 0x34, 0, 0, 0, 0, 0, 0}},
        {"E", 0xFF, {0x41, 0x12, 0x34, 0, 0xFF, 0, 0, 0, 0}},
        {"DE", 0xA5B6, {0x41, 0x12, 0x34, 0xA5, 0xB6, 0, 0, 0, 0}},
        {"HL", 0x4100, {0x41, 0x12, 0x34, 0xA5, 0xB6, 0x41, 0x00, 0, 0}},
        {"L", 0x07, {0x41, 0x12, 0x34, 0xA5, 0xB6, 0x41, 0x07, 0, 0}},
        {"PC", 0x4000, {0x41, 0x12, 0x34, 0xA5, 0xB6, 0x41, 0x07, 0x4000, 0}},
        {"SP", 0x20FF, {0x41, 0x12, 0x34, 0xA5, 0xB6, 0x41, 0x07, 0x4000, 0x20FF}},
    };
    for (const Case &c : cases) {
        reg(c.name).set(t, c.value);
        const std::vector<unsigned> now{t.A, t.B, t.C, t.D, t.E, t.H, t.L, addr16(t.PC), addr16(t.SP)};
        EXPECT_EQ(now, c.after) << c.name;
        EXPECT_EQ(reg(c.name).get(t), c.value) << c.name;
    }
    // A pair reads its registers as they are now.
    t.H = 0x20;
    EXPECT_EQ(reg("HL").get(t), 0x2007u);
    // Every field shows as many digits as its register holds.
    for (const DebugRegister &r : debugRegisters())
        EXPECT_EQ(r.digits, r.name.size() == 1 ? 2 : 4) << r.name;

    for (const DebugFlag &f : debugFlags()) {
        t.*f.flag = 1;
        EXPECT_EQ(t.*f.flag, 1) << f.name;
    }
    EXPECT_EQ(debugFlags().size(), 5u);
}

TEST(DebugView, AFieldTakesOnlyHexadecimalDigitsItCanHold)
{
    struct Case {
        const char *text;
        int digits;
        std::optional<unsigned> value;
    };
    const Case cases[] = {
        {"3e", 2, 0x3E},          {"F", 2, 0xF},
        {"100", 2, std::nullopt}, {"", 2, std::nullopt},
        {"4000", 4, 0x4000},      {"g1", 2, std::nullopt},
        {" 41", 2, std::nullopt}, {"ffff", 4, 0xFFFF},
        {"-1", 4, std::nullopt},  {"12345", 4, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseHexField(c.text, c.digits), c.value) << '"' << c.text << "\" in " << c.digits;
}

TEST(DebugView, BreakpointsAreListedAndHandedToTheDriver)
{
    BreakpointSet b;
    EXPECT_EQ(b.driverFlags(), nullptr);
    EXPECT_EQ(breakpointsText(b), "Breakpoints: none");
    b.toggle(0x4012);
    b.toggle(0x0000);
    b.toggle(0xFFFF);
    EXPECT_EQ(breakpointsText(b), "Breakpoints: 0000, 4012, FFFF");
    ASSERT_NE(b.driverFlags(), nullptr);
    EXPECT_EQ(b.driverFlags()[0x4012], 1);
    b.toggle(0x4012);
    EXPECT_FALSE(b.has(0x4012));
    EXPECT_EQ(breakpointsText(b), "Breakpoints: 0000, FFFF");
    b.clear();
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.driverFlags(), nullptr);
}

TEST(DebugView, InstructionsFromPCCarryTheirMarksAndNotes)
{
    FreshTmpdir tmp;
    task85 *t = inittask();
    // FFFE: MVI A,41 (its operand at FFFF), then at 0000 the stop opcode CF
    // and a JMP 4000.
    const std::uint8_t code[] = {0x3E, 0x41, 0xCF, 0xC3, 0x00, 0x40};
    for (std::size_t i = 0; i < sizeof code; ++i)
        t->memory[static_cast<std::uint16_t>(0xFFFE + i)] = code[i];
    t->PC = 0xFFFE;
    BreakpointSet b;
    b.toggle(0x0000);
    const std::vector<InstructionRow> rows = instructionRows(*t, b, 3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].address, 0xFFFE);
    EXPECT_EQ(rows[0].bytes, "3E 41");
    EXPECT_EQ(rows[0].text, "MVI A,41H");
    EXPECT_TRUE(rows[0].atPC);
    EXPECT_FALSE(rows[0].breakpoint);
    EXPECT_EQ(instructionSpoken(rows[0]), "FFFE MVI A,41H, at PC");
    EXPECT_EQ(rows[1].address, 0x0000);
    EXPECT_EQ(rows[1].text, "RST 1  ; stops the run on this kit");
    EXPECT_TRUE(rows[1].breakpoint);
    EXPECT_FALSE(rows[1].atPC);
    EXPECT_EQ(instructionSpoken(rows[1]), "0000 RST 1  ; stops the run on this kit, breakpoint");
    EXPECT_EQ(rows[2].bytes, "C3 00 40");
    EXPECT_EQ(rows[2].text, "JMP 4000H");
    EXPECT_EQ(instructionRows(*t, b).size(), static_cast<std::size_t>(INSTRUCTION_ROWS));
    releasetask(t);
}

TEST(DebugView, TheMemoryViewFollowsWhatItIsToldAndShowsPrintableText)
{
    task85 t{};
    std::vector<std::uint8_t> memory(MEMSIZE);
    t.memory = memory.data();
    t.PC = 0x4000;
    t.SP = 0x20FF;
    t.H = 0x41;
    t.L = 0x02;
    EXPECT_EQ(followedAddress(t, MemoryFollow::PC, 0x1234), 0x4000);
    EXPECT_EQ(followedAddress(t, MemoryFollow::HL, 0x1234), 0x4102);
    EXPECT_EQ(followedAddress(t, MemoryFollow::SP, 0x1234), 0x20FF);
    EXPECT_EQ(followedAddress(t, MemoryFollow::Address, 0x1234), 0x1234);
    const std::string text = "Hi!~\x7f\x1f 0";
    for (std::size_t i = 0; i < text.size(); ++i)
        memory[0xFFF8 + i] = static_cast<std::uint8_t>(text[i]);
    memory[0x0000] = 'Z';
    // A row that runs past FFFF goes on at 0000.
    EXPECT_EQ(memoryAscii(t, 0xFFF8), "Hi!~.. 0Z.......");
}

// What a front end's debugger does with an edit: the machine is changed
// through the view, then the session is told, so the display reads it
// afresh at the next key and the image follows at once; breakpoints set through the view
// end a run.
class DebugSession : public SessionTest {};

TEST_F(DebugSession, AnEditReachesTheDisplayAndTheImage)
{
    type("ESC S CR CR 4 0 0 0 CR");
    ASSERT_EQ(host.lastShown(), "4000  00");
    const int saves = session.saves();
    session.machine()->memory[0x4000] = static_cast<std::uint8_t>(*parseHexField("3e", 2));
    session.machineChanged();
    EXPECT_EQ(session.saves(), saves + 1);
    std::ifstream image(tmp.file("Tavro.mem"), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(image), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bytes.size(), MEMSIZE);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0x4000]), 0x3E);
    // The open memory display reads the byte afresh and does not store its
    // old value back.
    type("CR ESC S CR CR 4 0 0 0 CR");
    EXPECT_EQ(host.lastShown(), "4000  3E");
}

TEST_F(DebugSession, ABreakpointSetThroughTheViewEndsARun)
{
    // 4000: MVI A,41; INR A; INR A; CF.
    type("ESC S CR CR 4 0 0 0 CR 3 E CR 4 1 CR 3 C CR 3 C CR C F CR ESC");
    BreakpointSet b;
    b.toggle(0x4003);
    session.setBreakpoints(b.driverFlags());
    type("G CR CR 4 0 0 0 CR");
    EXPECT_EQ(session.status(),
              "Breakpoint at 4003 \u00B7 2 instructions \u00B7 11 T-states \u00B7 0.000004 s at 3.072 MHz");
    EXPECT_EQ(session.machine()->A, 0x42);
    EXPECT_TRUE(instructionRows(*session.machine(), b)[0].breakpoint);
    b.toggle(0x4003);
    session.setBreakpoints(b.driverFlags());
    type("G CR CR 4 0 0 3 CR");
    EXPECT_EQ(session.status().rfind("Stopped at the stop opcode", 0), 0u) << session.status();
    EXPECT_EQ(session.machine()->A, 0x43);
}

} // namespace
