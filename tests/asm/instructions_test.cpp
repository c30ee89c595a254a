// Every documented instruction through the assembler and back through the
// disassembler: the same bytes and the same text, so the two can never
// disagree; and the warnings for the instructions the kit does not emulate.
#include "asm/asm.h"
#include "core/cpu/entries.h"
#include "core/tools/disasm.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

constexpr std::uint16_t ORIGIN = 0x4000;

// The opcode with operand bytes that tell low from high.
std::array<std::uint8_t, 3> instruction(int op) { return {static_cast<std::uint8_t>(op), 0x34, 0x12}; }

std::string lowercase(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(Instructions, EveryDocumentedOpcodeRoundTripsThroughTheDisassembler)
{
    int documented = 0;
    for (int op = 0; op < 256; ++op) {
        if (opcodeinfos[static_cast<std::size_t>(op)].mnemonic == nullptr)
            continue;
        ++documented;
        const auto bytes = instruction(op);
        const int length = instructionlength(static_cast<std::uint8_t>(op));
        const std::string text = disassemble(bytes.data(), 0).text;
        SCOPED_TRACE(text);
        // In lower case too: mnemonics, registers and numbers are read in
        // any case.
        for (const std::string &line : {text, lowercase(text)}) {
            const AsmResult r = assemble("        ORG 4000H\n        " + line + "\n");
            ASSERT_TRUE(r.ok()) << asmdiagnostics(r, "op.asm", line);
            ASSERT_EQ(r.image.count, static_cast<std::size_t>(length));
            for (int i = 0; i < length; ++i)
                EXPECT_EQ(r.image.bytes[ORIGIN + i], bytes[static_cast<std::size_t>(i)]) << "byte " << i;
            EXPECT_EQ(disassemble(r.image.bytes.data(), ORIGIN).text, text);
            ASSERT_EQ(r.lines.size(), 2u);
            EXPECT_EQ(r.lines[1].kind, AsmLineKind::Instruction);
            EXPECT_EQ(r.lines[1].size, static_cast<std::uint32_t>(length));
        }
    }
    EXPECT_EQ(documented, 246);
}

TEST(Instructions, OnlyThoseTheKitDoesNotEmulateWarnAndTheStopOpcodeDoesNot)
{
    int warned = 0;
    for (int op = 0; op < 256; ++op) {
        if (opcodeinfos[static_cast<std::size_t>(op)].mnemonic == nullptr)
            continue;
        const auto bytes = instruction(op);
        const std::string text = disassemble(bytes.data(), 0).text;
        const AsmResult r = assemble(text + "\n");
        ASSERT_TRUE(r.ok()) << text;
        const bool expected = !emulated(static_cast<std::uint8_t>(op)) && op != STOPOPCODE;
        ASSERT_EQ(r.warnings, expected ? 1 : 0) << text;
        if (!expected)
            continue;
        ++warned;
        const AsmDiagnostic &d = r.diagnostics.at(0);
        EXPECT_EQ(d.severity, AsmSeverity::Warning);
        EXPECT_EQ(d.column, 1);
        // What the kit does with it, and how to end a program instead.
        EXPECT_NE(d.message.find("is not emulated on this kit: a run skips"), std::string::npos) << d.message;
        EXPECT_NE(d.message.find("RST 1 (the stop opcode CF) or JMP 081CH"), std::string::npos) << d.message;
    }
    // HLT, RIM, SIM, IN, OUT, DI, EI and RST 0, 2 to 7.
    EXPECT_EQ(warned, 14);
    const AsmResult hlt = assemble("HLT\n");
    EXPECT_EQ(hlt.diagnostics.at(0).message,
              "HLT is not emulated on this kit: a run skips it with a warning in the log and goes on; end a "
              "program with RST 1 (the stop opcode CF) or JMP 081CH (back to the monitor)");
    const AsmResult out = assemble("OUT 1\n");
    EXPECT_EQ(
        out.diagnostics.at(0).message,
        "OUT is not emulated on this kit: a run skips its opcode with a warning in the log and runs the "
        "next byte as an opcode; end a program with RST 1 (the stop opcode CF) or JMP 081CH (back to the "
        "monitor)");
}

TEST(Instructions, RstTakesAnExpressionThatPicksItsOpcode)
{
    const AsmResult r = assemble("N EQU 3\n RST N+2\n RST 1\n RST 0\n RST LATER\nLATER EQU 7\n");
    ASSERT_TRUE(r.ok()) << asmdiagnostics(r, "rst.asm", "");
    EXPECT_EQ(r.image.bytes[0], 0xEF);
    EXPECT_EQ(r.image.bytes[1], 0xCF);
    EXPECT_EQ(r.image.bytes[2], 0xC7);
    EXPECT_EQ(r.image.bytes[3], 0xFF);
}

} // namespace
