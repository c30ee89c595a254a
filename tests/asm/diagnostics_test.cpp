// Bad sources: each error at its line and column with the message a student
// needs, every error of a source in one run, nothing produced by a source
// with an error, and the compilers' form of the report.
#include "asm/asm.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One diagnostic a source must give. The message points at a string literal, which lives for the
// whole program, so copying these into vectors is cheap and leaves nothing dangling.
struct Expected {
    // Counted from 1 over all lines of the source, blank and comment lines included.
    int line;
    // Counted from 1 in characters, a tab being one: in "\tMOV A,05H" the tab is column 1 and the
    // value starts at 8. Where something is missing, this is one past the last character, as in "
    // DB 1," with its six characters and column 7.
    int column;
    const char *message;
};

// Assembles the source and compares its errors, in the order reported, with the expected list,
// then checks that no output came of it. The list must name every error of the source and in that
// order. Warnings may be present and are not compared.
void expecterrors(const std::string &source, const std::vector<Expected> &expected)
{
    const AsmResult r = assemble(source);
    std::vector<Expected> got;
    // The count comes first because the loop below indexes expected once for each error and would
    // run past its end if there were more. A mismatch leaves this helper at once and prints the
    // whole report, which shows the extra or absent error.
    ASSERT_EQ(r.errors, static_cast<int>(expected.size())) << asmdiagnostics(r, "bad.asm", source);
    std::size_t i = 0;
    for (const AsmDiagnostic &d : r.diagnostics) {
        // Skipped without advancing i, so a warning between two errors, such as the one for HLT,
        // does not shift the comparison.
        if (d.severity != AsmSeverity::Error)
            continue;
        const Expected &e = expected[i++];
        // The source is printed with a mismatch because table rows share this line, and the line
        // number of the failure would not tell which row it was.
        EXPECT_EQ(d.line, e.line) << source;
        EXPECT_EQ(d.column, e.column) << source;
        EXPECT_EQ(d.message, e.message) << source;
    }
    // All or nothing.
    EXPECT_EQ(r.image.count, 0u);
    // Holds even when the source names a start, as the one ending in END START does further down.
    EXPECT_FALSE(r.image.start.has_value());
    EXPECT_TRUE(r.blocks.empty());
    EXPECT_EQ(asmkeys(r), "");
}

TEST(Diagnostics, EachBadLineGetsItsMessageLineAndColumn)
{
    // Each row is a source with exactly one error. A second error, for instance one that follows
    // from the first, fails the row at the count, so the table also checks that one mistake is
    // reported once.
    const struct {
        // Some literals are split after a \x escape because the escape takes in every hexadecimal
        // digit that follows: "\x8C5" would be read as one number, while "\x8C" "5" is the byte
        // and then the character 5. Keep the split when editing these rows.
        const char *source;
        Expected error;
    } cases[] = {
        // The hints of the issue: MVI for a value, 0A0H, did you mean,
        // look-alike characters, a label without its colon, overlaps, FFFF.
        {"\tMOV A,05H\n",
         {1, 8,
          "MOV takes a register here (B, C, D, E, H, L, M or A), not a value: for a value use MVI A,05H"}},
        {" ADD 5\n",
         {1, 6, "ADD takes a register here (B, C, D, E, H, L, M or A), not a value: for a value use ADI 5"}},
        {" MVI A,b\n", {1, 8, "B is a register, not a value: for a register use MOV A,B"}},
        {" MVI A,A0H\n", {1, 8, "A0H is not defined; a hexadecimal number starts with a digit: write 0A0H"}},
        {" JMP ffh\n", {1, 6, "ffh is not defined; a hexadecimal number starts with a digit: write 0ffh"}},
        {" MVI A,0A0\n",
         {1, 8, "0A0 is not a number: \"A\" is not a decimal digit; a hexadecimal number ends with H: 0A0H"}},
        {"LOOP: DCR C\n JNZ LOPP\n", {2, 6, "LOPP is not defined; did you mean LOOP?"}},
        {"START: NOP\n JMP STRAT\n", {2, 6, "STRAT is not defined; did you mean START?"}},
        {" JMP NOWHERE\n", {1, 6, "NOWHERE is not defined"}},
        {" MOVE A,B\n", {1, 2, "MOVE is not an instruction or a directive; did you mean MOV?"}},
        {" RETT\n", {1, 2, "RETT is not an instruction or a directive; did you mean RET?"}},
        {"LOOP\n", {1, 1, "LOOP is not an instruction or a directive; a label ends with a colon: LOOP:"}},
        {"LOOP DCR C\n JNZ LOOP\n", {1, 1, "LOOP is not an instruction; a label ends with a colon: LOOP:"}},
        {" MVI A\xEF\xBC\x8C"
         "5\n",
         {1, 7,
          "the character \"\xEF\xBC\x8C\" (U+FF0C, a full-width \",\") looks like \",\" but is not one: type "
          "\",\""}},
        {" DB \xE2\x80\x98"
         "A\xE2\x80\x99\n",
         {1, 5,
          "the character \"\xE2\x80\x98\" (U+2018, a left single quotation mark) looks like \"'\" but is not "
          "one: type \"'\""}},
        {" MVI A,5 \xE2\x80\x93 3\n",
         {1, 10,
          "the character \"\xE2\x80\x93\" (U+2013, an en dash) looks like \"-\" but is not one: type \"-\""}},
        {" MVI \xD0\x90,5\n",
         {1, 6,
          "the character \"\xD0\x90\" (U+0410, a Cyrillic capital A) looks like \"A\" but is not one: type "
          "\"A\""}},
        {" NOP\xC2\xA0; x\n",
         {1, 5,
          "the character \"\xC2\xA0\" (U+00A0, a no-break space) looks like a space but is not one: type a "
          "plain space"}},
        {" NOP\xE2\x80\x8B\n",
         {1, 5, "an invisible character, a zero-width space (U+200B), is here: delete it"}},
        {" DB '\xC3\xA9'\n",
         {1, 6,
          "the character \"\xC3\xA9\" (U+00E9) is not ASCII: the kit's strings hold ASCII characters only"}},
        {" DB 1\xE9\n", {1, 6, "the bytes here are not UTF-8 text: save the source as UTF-8"}},
        {" ORG 4000H\n NOP\n ORG 4000H\n MVI A,1\n", {4, 2, "these bytes overlap those of line 2 at 4000H"}},
        {" ORG 0FFFEH\n LXI H,0\n", {2, 2, "the program runs past 0FFFFH: 3 bytes from 0FFFEH do not fit"}},
        {" ORG 0FFF0H\n DS 20H\n", {2, 2, "the program runs past 0FFFFH: 32 bytes from 0FFF0H do not fit"}},
        // Registers and operands.
        {" LXI HL,1234H\n", {1, 6, "the register pair HL is written H: LXI takes B, D, H or SP"}},
        {" INX A\n", {1, 6, "INX takes B, D, H or SP here, not A"}},
        {" PUSH SP\n", {1, 7, "PUSH takes B, D, H or PSW here, not SP"}},
        {" MOV M,M\n", {1, 2, "MOV M,M is not an instruction of the 8085"}},
        {" MVI A\n", {1, 7, "MVI needs 2 operands, not 1: MVI r,data (r: B, C, D, E, H, L, M or A)"}},
        {" LXI B\n", {1, 7, "LXI needs 2 operands, not 1: LXI rp,data16 (rp: B, D, H or SP)"}},
        {" ADI 1,2\n", {1, 8, "ADI needs 1 operand, not 2: ADI data"}},
        {" RET 1\n", {1, 6, "RET takes no operand"}},
        {" RST 8\n", {1, 6, "RST takes 0 to 7, not 08H (8)"}},
        {" MVI A,,1\n", {1, 8, "an operand is missing before this comma"}},
        {" DB 1,\n", {1, 7, "an operand is missing after the last comma"}},
        // Values.
        {" MVI A,300\n", {1, 8, "the value 012CH (300) does not fit in a byte (-256 to 255)"}},
        {" LDA 1000H*1000H\n",
         {1, 11,
          "this * gives 1000000H (16777216), which 16 bits do not hold (values lie in -65536 to 65535)"}},
        {" JMP 10000H\n", {1, 6, "the number 10000H does not fit in 16 bits (the largest is 0FFFFH, 65535)"}},
        {" MVI A,1/0\n", {1, 9, "division by zero"}},
        {" MVI A,(1+2\n", {1, 12, "the \"(\" has no \")\" to close it"}},
        {" MVI A,1+2)\n", {1, 11, "this \")\" has no \"(\" before it"}},
        {" MVI A,1+\n", {1, 10, "+ needs a value after it"}},
        {" MVI A,1 2\n", {1, 10, "an operator or a comma is missing before 2"}},
        {" MVI A,AND 1\n", {1, 8, "AND needs a value before it"}},
        {" JMP MOV\n", {1, 6, "MOV is an instruction, not a value"}},
        {" CPI 'ABC'\n",
         {1, 6, "a string of 3 characters has no value here: only DB takes a string of more than two"}},
        {" DB ''\n", {1, 5, "an empty string ('') gives no byte"}},
        {" DB 'ABC\n", {1, 5, "this string has no closing quote (')"}},
        {" MVI A,\"A\"\n", {1, 8, "strings and characters are written in single quotes: 'TEXT'"}},
        {" MVI A,#5\n", {1, 8, "\"#\" does not belong here: a value needs no mark (MVI A,5)"}},
        {" MOV A,[HL]\n",
         {1, 8, "\"[\" does not belong here: the byte at the address in HL is the register M (MOV A,M)"}},
        {" .ORG 4000H\n",
         {1, 2, "\".\" does not belong here: directives are written without a dot (ORG, DB)"}},
        {" ANI 0F0H & 3\n", {1, 11, "\"&\" is not an operator here: write AND"}},
        // Names and directives.
        {"B: NOP\n", {1, 1, "B is a register; a label needs a name of its own"}},
        {"mov: NOP\n", {1, 1, "MOV is an instruction; a label needs a name of its own"}},
        {"X: NOP\nX: NOP\n", {2, 1, "X is already defined at line 1"}},
        {"X EQU 1\nX EQU 2\n",
         {2, 1, "X is already defined at line 1; a name whose value changes is defined with SET"}},
        {"X: NOP\nx SET 2\n", {2, 1, "x is already defined at line 1"}},
        {" EQU 5\n", {1, 2, "EQU needs a name before it: NAME EQU value"}},
        {"A1: B1: NOP\n", {1, 5, "a line has one label at most; put B1: on a line of its own"}},
        {": NOP\n", {1, 1, "a colon ends a label, but there is no label before it"}},
        {" 3EH\n", {1, 2, "a line cannot start with a number; bytes are written with DB: DB 3EH"}},
        {" ORG LATER\nLATER: NOP\n",
         {1, 6, "LATER is defined further down; ORG takes only names defined above it"}},
        {" DS N\nN EQU 4\n", {1, 5, "N is defined further down; DS takes only names defined above it"}},
        {"X EQU Y\n ORG X\nY EQU 1\n",
         {2, 6,
          "the value of X depends on names defined further down; ORG takes only values known above it"}},
        {"X EQU Y+1\nY EQU X\n", {1, 7, "the value of Y depends on itself"}},
        {"N SET N+1\n", {1, 7, "N is used before its first SET, at line 1"}},
        {" DB N\nN SET 1\n", {1, 5, "N is used before its first SET, at line 2"}},
        {" ORG -1\n", {1, 6, "ORG needs an address from 0 to 0FFFFH, not -01H (-1)"}},
        {" DS -1\n", {1, 5, "DS needs a count from 0 to 0FFFFH, not -01H (-1)"}},
        {" END 1,2\n", {1, 8, "END takes at most one address, where the program starts"}},
        {" ORG\n", {1, 5, "ORG takes one address"}},
        {" DB\n", {1, 4, "DB needs at least one value or string"}},
        {" MVI A,1\x01\n", {1, 9, "a control character (01H) is in the line: delete it"}},
    };
    // A row that fails its count returns from the helper alone, so the rows after it are still
    // run.
    for (const auto &c : cases)
        expecterrors(c.source, {c.error});
}

TEST(Diagnostics, ASourceWithSeveralErrorsReportsEachOnce)
{
    const std::string source = "; several mistakes\n"
                               "        ORG  4000H\n"
                               "START:  MOV  A,05H\n"
                               "LOOP    DCR  C\n"
                               "        JNZ  LOPP\n"
                               "        MVI  B,300\n"
                               "        JMP  NOWHERE\n"
                               "        HLT\n"
                               "        JMP  LOOP\n"
                               "NEXT:   MVI  A\xEF\xBC\x8C"
                               "5\n"
                               "        JMP  NEXT\n"
                               "        END  START\n";
    expecterrors(source,
                 {
                     {3, 16,
                      "MOV takes a register here (B, C, D, E, H, L, M or A), not a value: for a "
                      "value use MVI A,05H"},
                     {4, 1, "LOOP is not an instruction; a label ends with a colon: LOOP:"},
                     {5, 14, "LOPP is not defined; did you mean LOOP?"},
                     {6, 16, "the value 012CH (300) does not fit in a byte (-256 to 255)"},
                     {7, 14, "NOWHERE is not defined"},
                     {10, 15,
                      "the character \"\xEF\xBC\x8C\" (U+FF0C, a full-width \",\") looks like \",\" but "
                      "is not one: type \",\""},
                 });
    // The label without its colon is still defined, at the address it would
    // have had, and so is the label of a line with a stray character, so
    // their uses are not errors too; HLT still warns.
    const AsmResult r = assemble(source);
    EXPECT_EQ(r.warnings, 1);
    EXPECT_EQ(r.lines[3].address, 0x4001);
    EXPECT_EQ(r.lines[8].address, 0x400B);
    EXPECT_EQ(r.lines[8].kind, AsmLineKind::Instruction);
}

TEST(Diagnostics, DeepNestingAndLongChainsAreRefusedWithoutExhaustingTheStack)
{
    // 64 levels are fine, 65 are not; 100,000 would overflow a stack.
    const std::string fine = " DB " + std::string(64, '(') + "1" + std::string(64, ')') + "\n";
    EXPECT_TRUE(assemble(fine).ok());
    // Four characters stand before the first parenthesis, so the 64th is at column 68 and the
    // error is at the 65th, the first one too deep.
    expecterrors(" DB " + std::string(65, '(') + "1" + std::string(65, ')') + "\n",
                 {{1, 69, "this value nests parentheses and operators more than 64 deep"}});
    // Signs before a value count towards the same limit as parentheses, so the 65th minus is
    // refused at the same column, 69, and the thousands after it add no further errors.
    const AsmResult deep = assemble(" DB " + std::string(100'000, '-') + "1\n");
    ASSERT_EQ(deep.errors, 1);
    EXPECT_EQ(deep.diagnostics[0].column, 69);

    // EQU names each defined through the one above, the first through a
    // name at the bottom, so none is known before the last: 65,535 of them
    // are worked out, and the next is one error, its value past 16 bits.
    const auto chain = [](int n) {
        std::string source = " DW N" + std::to_string(n - 1) + "\nN0 EQU LAST+1\n";
        for (int i = 1; i < n; ++i)
            source += "N" + std::to_string(i) + " EQU N" + std::to_string(i - 1) + "+1\n";
        return source + "LAST EQU 0\n";
    };
    expecterrors(
        chain(65'536),
        {{65'537, 18,
          "this + gives 10000H (65536), which 16 bits do not hold (values lie in -65536 to 65535)"}});
}

TEST(Diagnostics, ReportedAsCompilersDoWithTheLineAndACaretUnderTheColumn)
{
    // Tabs and CRLF line ends on purpose: the report has to leave the carriage return out of the
    // quoted line.
    const std::string source = "START:\tMOV\tA,05H\r\n\tHLT\r\n";
    const AsmResult r = assemble(source);
    ASSERT_EQ(r.diagnostics.size(), 2u);
    // The caret line repeats the tabs of the source and puts a space for each other character, so
    // the caret stands under its column at any tab width. Warnings take the same form as errors
    // and follow in line order.
    EXPECT_EQ(
        asmdiagnostics(r, "prog.asm", source),
        "prog.asm:1:14: error: MOV takes a register here (B, C, D, E, H, L, M or A), not a value: for a "
        "value use MVI A,05H\n"
        "START:\tMOV\tA,05H\n"
        "      \t   \t  ^\n"
        "prog.asm:2:2: warning: HLT is not emulated on this kit: a run skips it with a warning in the log "
        "and goes on; end a program with RST 1 (the stop opcode CF) or JMP 081CH (back to the monitor)\n"
        "\tHLT\n"
        "\t^\n");
    // The column counts characters, the offset bytes.
    const std::string wide = " DB '\xC3\xA9', \xE2\x80\x93"
                             "1\n";
    const AsmResult w = assemble(wide);
    // The en dash further along the line would be an error by itself, but the first bad character
    // is the one reported.
    ASSERT_EQ(w.diagnostics.size(), 1u);
    EXPECT_EQ(w.diagnostics[0].column, 6);
    // Counted from 0, unlike the column: five bytes come before the accented letter, which is the
    // sixth character.
    EXPECT_EQ(w.diagnostics[0].offset, 5);
    // In bytes as well: the letter is one column wide but two bytes in UTF-8.
    EXPECT_EQ(w.diagnostics[0].length, 2);
}

TEST(Diagnostics, LinesAfterEndAreNotAssembledWithOneWarning)
{
    // After END come a blank line, a comment and two lines that would be errors above it, the
    // stray en dash and MOV with a value.
    const AsmResult r = assemble(" NOP\n END\n\n; a comment\n garbage \xE2\x80\x93 here\n MOV A,5\n");
    EXPECT_TRUE(r.ok());
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics[0].line, 5);
    EXPECT_EQ(r.diagnostics[0].message, "the lines after END are not assembled");
    // The one byte of NOP; MOV A,5 adds nothing.
    EXPECT_EQ(r.image.count, 1u);
}

} // namespace
