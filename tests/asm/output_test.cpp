// What an assembled source gives besides its bytes: the listing with long
// data, values and diagnostics, the kit's keys block by block, the summary,
// and the lookups between lines and addresses for a debugger.
#include "asm/asm.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Assembles short sources in memory and compares the texts and lookups made from the AsmResult
// with exact expected values. Four of the five tests share this PROGRAM, whose bytes fall into
// three blocks: 4000 to 4007, 400B after the DS, and 4100 to 410A after the second ORG. An added
// line or byte here shifts the line numbers, addresses and counts those tests spell out.
// asmlisting takes the source text beside the result, so the two must come from the same string.
const std::string PROGRAM = "; blocks\n"
                            "CHAR    EQU  'A'\n"
                            "        ORG  4000H\n"
                            "START:\n"
                            "        MVI  A,CHAR\n"
                            "\tCALL\t2078H\n"
                            "        JMP  NEXT\n"
                            "        DS   3\n"
                            "NEXT:   RST  1\n"
                            "        ORG  4100H\n"
                            "MSG:    DB   'HELLO 85',0,1,2\n"
                            "        END  START\n";

TEST(Output, TheListingShowsAddressesBytesNumbersAndSymbols)
{
    const AsmResult r = assemble(PROGRAM);
    ASSERT_TRUE(r.ok()) << asmdiagnostics(r, "p.asm", PROGRAM);
    // Data longer than four bytes goes on in rows of their own, each with its address: the 11
    // bytes of MSG fill 4100, 4104 and 4108. Tabs of the source come out as blanks up to the next
    // multiple of eight, and the symbols are sorted by name, not by where they are defined.
    EXPECT_EQ(asmlisting(r, PROGRAM), "                      1  ; blocks\n"
                                      "      = 0041          2  CHAR    EQU  'A'\n"
                                      "4000                  3          ORG  4000H\n"
                                      "4000                  4  START:\n"
                                      "4000  3E 41           5          MVI  A,CHAR\n"
                                      "4002  CD 78 20        6          CALL    2078H\n"
                                      "4005  C3 0B 40        7          JMP  NEXT\n"
                                      "4008                  8          DS   3\n"
                                      "400B  CF              9  NEXT:   RST  1\n"
                                      "4100                 10          ORG  4100H\n"
                                      "4100  48 45 4C 4C    11  MSG:    DB   'HELLO 85',0,1,2\n"
                                      "4104  4F 20 38 35\n"
                                      "4108  00 01 02\n"
                                      "      start 4000     12          END  START\n"
                                      "\n"
                                      "Symbols:\n"
                                      "  CHAR   0041  EQU\n"
                                      "  MSG    4100\n"
                                      "  NEXT   400B\n"
                                      "  START  4000\n"
                                      "\n"
                                      "0 errors, 0 warnings\n");
}

TEST(Output, AListingWithErrorsShowsThemUnderTheirLines)
{
    const std::string source = " MVI A,300\n HLT\n";
    const AsmResult r = assemble(source);
    // The line in error shows neither address nor bytes but still takes up its two bytes, so HLT
    // lands at 0002 and later addresses stay put. Without an ORG the program starts at 0.
    EXPECT_EQ(
        asmlisting(r, source),
        "                      1   MVI A,300\n"
        "*** error at column 8: the value 012CH (300) does not fit in a byte (-256 to 255)\n"
        "0002  76              2   HLT\n"
        "*** warning at column 2: HLT is not emulated on this kit: a run skips it with a warning in the log "
        "and goes on; end a program with RST 1 (the stop opcode CF) or JMP 081CH (back to the monitor)\n"
        "\n"
        "Symbols:\n"
        "  none\n"
        "\n"
        "1 error, 1 warning\n");
}

TEST(Output, KeysEnterEachBlockWithTheSubstituteMemoryCommand)
{
    const AsmResult r = assemble(PROGRAM);
    // A gap in the bytes ends a block, so the three bytes of DS force a new address entry at 400B.
    // Rows hold up to eight bytes, with the address of the first after the #, which makes it a
    // comment for tavro-cli.
    EXPECT_EQ(asmkeys(r), "ESC S CR CR 4000 CR\n"
                          "3E CR 41 CR CD CR 78 CR 20 CR C3 CR 0B CR 40 CR  # 4000\n"
                          "ESC S CR CR 400B CR\n"
                          "CF CR  # 400B\n"
                          "ESC S CR CR 4100 CR\n"
                          "48 CR 45 CR 4C CR 4C CR 4F CR 20 CR 38 CR 35 CR  # 4100\n"
                          "00 CR 01 CR 02 CR  # 4108\n"
                          "ESC\n"
                          "# run it with ESC G CR CR 4000 CR\n");
    EXPECT_EQ(asmkeys(assemble("; nothing\n")), "");
}

TEST(Output, TheSummarySaysWhatWasAssembledOrTheFirstError)
{
    // DS space is not counted: 8 + 1 + 11 = 20 bytes, and the last address is 4100 + 11 - 1 =
    // 410A.
    EXPECT_EQ(asmsummary("p.asm", assemble(PROGRAM)),
              "Assembled p.asm: 20 bytes, 4000\u2013410A, start 4000");
    EXPECT_EQ(
        asmsummary("p.asm", assemble(" NOP\n MVI A\n JMP X\n")),
        "p.asm: 2 errors; the first, at line 2: MVI needs 2 operands, not 1: MVI r,data (r: B, C, D, E, H, "
        "L, M or A)");
    EXPECT_EQ(asmsummary("e.asm", assemble("")), "Assembled e.asm: no bytes");
}

TEST(Output, LinesAndAddressesMapBothWaysForADebugger)
{
    const AsmResult r = assemble(PROGRAM);
    // A line is found only by the address of an instruction's first byte; 0 stands for no line, as
    // lines count from 1.
    EXPECT_EQ(asmlineat(r, 0x4000), 5);
    EXPECT_EQ(asmlineat(r, 0x4002), 6);
    EXPECT_EQ(asmlineat(r, 0x400B), 9);
    EXPECT_EQ(asmlineat(r, 0x4001), 0) << "inside an instruction";
    EXPECT_EQ(asmlineat(r, 0x4100), 0) << "data";
    EXPECT_EQ(asmbreakaddress(r, 5), 0x4000);
    EXPECT_EQ(asmbreakaddress(r, 1), 0x4000) << "a comment: the next instruction";
    EXPECT_EQ(asmbreakaddress(r, 8), 0x400B) << "DS: the next instruction";
    EXPECT_EQ(asmbreakaddress(r, 10), std::nullopt) << "no instruction follows";
    ASSERT_EQ(r.lines.size(), 12u);
    EXPECT_EQ(r.lines[7].kind, AsmLineKind::Reserve);
    EXPECT_EQ(r.lines[7].size, 3u);
    EXPECT_EQ(r.lines[10].kind, AsmLineKind::Data);
    EXPECT_EQ(r.lines[10].size, 11u);
    EXPECT_EQ(r.lines[11].kind, AsmLineKind::End);
    EXPECT_EQ(r.lines[11].value, 0x4000);
}

} // namespace
