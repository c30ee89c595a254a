// Jumps, calls, returns and the stack, through the opcode table and drivers.
#include "isa_fixture.h"

#include "core/cpu/entries.h"

#include "diag/diag.h"

#include <cstdio>
#include <string>

namespace {

using IsaBranch = IsaTest;

const isacase flow[] = {
    {"JMP", {0xC3, 0x34, 0x12}, "", "PC=1234"},
    {"JMP at FFFE takes its target from FFFF and 0000", {0xC3, 0x34, 0x12}, "PC=FFFE", "PC=1234"},
    {"CALL pushes the address after it", {0xCD, 0x34, 0x12}, "", "SP=20FD [20FD]=03,40 PC=1234"},
    {"CALL at FFFE returns to 0001", {0xCD, 0x34, 0x12}, "PC=FFFE", "SP=20FD [20FD]=01,00 PC=1234"},
    {"CALL reads its target after pushing onto it",
     {0xCD, 0x34, 0x12},
     "SP=4003",
     "SP=4001 [4001]=03,40 PC=4003"},
    {"RET", {0xC9}, "SP=20FD [20FD]=03,40", "SP=20FF PC=4003"},
    {"RET with SP at FFFF", {0xC9}, "SP=FFFF [FFFF]=34 [0000]=12", "SP=0001 PC=1234"},
    {"PUSH B", {0xC5}, "BC=1234", "SP=20FD [20FD]=34,12 PC=4001"},
    {"PUSH D", {0xD5}, "DE=5678", "SP=20FD [20FD]=78,56 PC=4001"},
    {"PUSH H", {0xE5}, "HL=9ABC", "SP=20FD [20FD]=BC,9A PC=4001"},
    {"PUSH PSW packs the flags below A", {0xF5}, "A=12 S=1 Z=1 CY=1", "SP=20FD [20FD]=C1,12 PC=4001"},
    {"POP B", {0xC1}, "SP=20FD [20FD]=34,12", "BC=1234 SP=20FF PC=4001"},
    {"POP D", {0xD1}, "SP=20FD [20FD]=78,56", "DE=5678 SP=20FF PC=4001"},
    {"POP H", {0xE1}, "SP=20FD [20FD]=BC,9A", "HL=9ABC SP=20FF PC=4001"},
    {"POP B with SP at FFFF wraps", {0xC1}, "SP=FFFF [FFFF]=CD [0000]=AB", "BC=ABCD SP=0001 PC=4001"},
    {"POP PSW sets all five flags", {0xF1}, "SP=20FD [20FD]=FF,34", "A=34 F=FF SP=20FF PC=4001"},
    {"POP PSW ignores bits 5, 3 and 1", {0xF1}, "F=FF SP=20FD [20FD]=2A,00", "A=00 F=00 SP=20FF PC=4001"},
    {"SPHL", {0xF9}, "HL=20FF SP=1000", "SP=20FF PC=4001"},
    {"PCHL", {0xE9}, "HL=4123", "PC=4123"},
    {"XTHL swaps HL with the stack top",
     {0xE3},
     "HL=1234 SP=3000 [3000]=78,56",
     "HL=5678 [3000]=34,12 PC=4001"},
    {"XTHL with SP at FFFF",
     {0xE3},
     "HL=1234 SP=FFFF [FFFF]=78 [0000]=56",
     "HL=5678 [FFFF]=34 [0000]=12 PC=4001"},
};

TEST_F(IsaBranch, FlowAndStack)
{
    for (const auto &c : flow)
        runcase(c);
}

// Every condition, met and not met, with the other flags all 0 and all 1,
// so a test of the wrong flag shows.
TEST_F(IsaBranch, ConditionsOfJumpsCallsAndReturns)
{
    struct condition {
        const char *name;
        std::uint8_t jump, call, ret;
        const char *flag;
        int holdswhen;
    };
    const condition conditions[] = {
        {"NZ", 0xC2, 0xC4, 0xC0, "Z", 0}, {"Z", 0xCA, 0xCC, 0xC8, "Z", 1},  {"NC", 0xD2, 0xD4, 0xD0, "CY", 0},
        {"C", 0xDA, 0xDC, 0xD8, "CY", 1}, {"PO", 0xE2, 0xE4, 0xE0, "P", 0}, {"PE", 0xEA, 0xEC, 0xE8, "P", 1},
        {"P", 0xF2, 0xF4, 0xF0, "S", 0},  {"M", 0xFA, 0xFC, 0xF8, "S", 1},
    };
    for (const auto &c : conditions) {
        for (const char *others : {"F=00", "F=D5"}) {
            for (int value : {0, 1}) {
                const bool holds = value == c.holdswhen;
                const std::string flags = std::string(others) + " " + c.flag + "=" + std::to_string(value);
                const std::string name = std::string(c.name) + " with " + flags;
                const std::string stack = " SP=20FD [20FD]=03,50";
                runcase({("j" + name).c_str(),
                         {c.jump, 0x34, 0x12},
                         flags.c_str(),
                         holds ? "PC=1234" : "PC=4003"});
                runcase({("c" + name).c_str(),
                         {c.call, 0x34, 0x12},
                         flags.c_str(),
                         holds ? "SP=20FD [20FD]=03,40 PC=1234" : "PC=4003"});
                runcase({("r" + name).c_str(),
                         {c.ret},
                         (flags + stack).c_str(),
                         holds ? "SP=20FF PC=5003" : "PC=4001"});
            }
        }
    }
}

// The stack warning goes to standard error only, and the push completes.
TEST_F(IsaBranch, PushAtTheBottomOfMemoryWarnsOnStandardErrorAndWraps)
{
    setstate("BC=1234 SP=0001");
    t->memory[0x4000] = 0xC5;
    snapshot();
    testing::internal::CaptureStderr();
    ASSERT_EQ(steptask(*t, display), STEP_EXECUTED);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "warning: SP=0001\n");
    EXPECT_EQ(logtext().find("warning"), std::string::npos);
    expectchanges("SP=FFFF [0000]=12 [FFFF]=34 PC=4001");

    setstate("SP=0002");
    t->memory[0x4000] = 0xC5;
    testing::internal::CaptureStderr();
    steptask(*t, display);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A call to the character entry is served by the driver: the letter reaches
// the display and the run goes on after the CALL with the stack restored.
TEST_F(IsaBranch, CallToTheCharacterEntryReturnsToTheCaller)
{
    poke(0x4000, {0x3E, 0x41, 0xCD, 0x78, 0x20, 0xC3, 0x1C, 0x08});
    EXPECT_EQ(runtask(*t, display), RUN_RETURNED);
    EXPECT_EQ(display.text, "A");
    EXPECT_EQ(t->SP, 0x20FF);
    EXPECT_EQ(t->PC, RETURNENTRY);
    EXPECT_EQ(t->memory[CHARENTRY], RETOPCODE);
}

// A jump routine bound to something that is not a jump is an internal
// error: the process ends with status 2, after the lines written so far.
TEST_F(IsaBranch, JumpRoutineOnAnotherOpcodeIsFatal)
{
    t->ophandlers[0x00] = opcodes[0xC3].handler;
    poke(0x4000, {0x00, 0x34, 0x12});
    EXPECT_EXIT(runtask(*t, display), testing::ExitedWithCode(2), "");
    const std::string log = logtext();
    EXPECT_EQ(log.substr(log.find('\n') + 1), "00 handled to doJMPS() at 4000 newPC:1234\n\n");
    EXPECT_EQ(log.rfind("PC:4000 SP:20FF ", 0), 0u) << log;
}

} // namespace
