// The case-file reader: a whole file read into its parts, the defaults, and
// a table of bad files, each refused with its line and what is wrong.
#include "grade/cases.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char *const FULL = R"(title = "Lab 3: add two bytes with carry"
start = "4000"        # where GO starts
limit = 1000000

[[case]]
name = "no carry"
points = 1
memory = { "4100" = "12 34", "4200" = "ff" }
registers = { A = "00", SP = "20f0", F = "41" }
expect.memory = { "4102" = "46 00" }
expect.registers = { A = "46", PC = "400E" }
expect.flags = { CY = 0, Z = false, AC = true }
expect.ends = "stop"
expect.tstates = { max = 5000 }

[[case]]
name = "carry"
points = 2.5
expect.tstates = { exact = 70 }
expect.display = "HELLO 85"
expect.ends = "monitor"
)";

} // namespace

TEST(CaseFile, FullFileGivesEveryPart)
{
    CaseFile f;
    std::string error;
    // ASSERT ends the test on a refusal; the checks below index into the cases and would otherwise
    // run past an empty list.
    ASSERT_TRUE(parsecases(FULL, "lab3.toml", f, error)) << error;
    EXPECT_EQ(f.title, "Lab 3: add two bytes with carry");
    EXPECT_EQ(f.start, 0x4000);
    EXPECT_EQ(f.limit, 1000000u);
    ASSERT_EQ(f.cases.size(), 2u);
    // The sum of the points of both cases: 1 + 2.5.
    EXPECT_DOUBLE_EQ(f.maxscore(), 3.5);

    const GradeCase &a = f.cases[0];
    EXPECT_EQ(a.name, "no carry");
    // The line of the [[case]] heading, not of the name below it. Messages about a case as a
    // whole, such as one without a name, point to this line.
    EXPECT_EQ(a.line, 5);
    EXPECT_DOUBLE_EQ(a.points, 1);
    ASSERT_EQ(a.memory.size(), 2u);
    EXPECT_EQ(a.memory[0].address, 0x4100);
    // One string gives a run of bytes from its address upwards: 12 belongs at 4100 and 34 at 4101.
    EXPECT_EQ(a.memory[0].bytes, (std::vector<std::uint8_t>{0x12, 0x34}));
    EXPECT_EQ(a.memory[1].address, 0x4200);
    EXPECT_EQ(a.memory[1].bytes, (std::vector<std::uint8_t>{0xFF}));
    ASSERT_EQ(a.registers.size(), 3u); // in register order: A, F, SP
    EXPECT_EQ(a.registers[0].reg, CaseReg::A);
    EXPECT_EQ(a.registers[1].reg, CaseReg::F);
    EXPECT_EQ(a.registers[1].value, 0x41);
    EXPECT_EQ(a.registers[2].reg, CaseReg::SP);
    // Written "20f0" in the file: small hexadecimal letters are taken like capitals.
    EXPECT_EQ(a.registers[2].value, 0x20F0);
    ASSERT_EQ(a.expect.memory.size(), 1u);
    EXPECT_EQ(a.expect.memory[0].bytes, (std::vector<std::uint8_t>{0x46, 0x00}));
    ASSERT_EQ(a.expect.registers.size(), 2u);
    EXPECT_EQ(a.expect.registers[1].reg, CaseReg::PC);
    EXPECT_EQ(a.expect.registers[1].value, 0x400E);
    ASSERT_EQ(a.expect.flags.size(), 3u); // in the order S Z AC P CY
    EXPECT_EQ(a.expect.flags[0].flag, CaseFlag::Z);
    // A flag may be written as a number or as true or false, and is held as a number either way: Z
    // = false gives 0, AC = true gives 1, CY = 0 gives 0.
    EXPECT_EQ(a.expect.flags[0].value, 0);
    EXPECT_EQ(a.expect.flags[1].flag, CaseFlag::AC);
    EXPECT_EQ(a.expect.flags[1].value, 1);
    EXPECT_EQ(a.expect.flags[2].flag, CaseFlag::CY);
    EXPECT_EQ(a.expect.ends, CaseEnd::Stop);
    // A bound that is not given stays without a value. Were it 0 instead, "no limit" and "at most
    // 0" would look the same for the upper bound.
    EXPECT_FALSE(a.expect.tstates.min);
    EXPECT_EQ(a.expect.tstates.max, 5000u);
    EXPECT_FALSE(a.expect.tstates.exact);
    EXPECT_FALSE(a.expect.display);

    const GradeCase &b = f.cases[1];
    EXPECT_DOUBLE_EQ(b.points, 2.5);
    // `exact = 70` is held as the range from 70 to 70, with the mark set beside it.
    EXPECT_TRUE(b.expect.tstates.exact);
    EXPECT_EQ(b.expect.tstates.min, 70u);
    EXPECT_EQ(b.expect.tstates.max, 70u);
    EXPECT_EQ(b.expect.display, "HELLO 85");
    EXPECT_EQ(b.expect.ends, CaseEnd::Monitor);
}

TEST(CaseFile, LeftOutPartsTakeTheirDefaults)
{
    CaseFile f;
    std::string error;
    ASSERT_TRUE(parsecases("[[case]]\nname = \"runs\"\n", "min.toml", f, error)) << error;
    EXPECT_EQ(f.title, "");
    // Not given is kept apart from address 0, so that `casestart` can go on to the program's own
    // start or to 4000.
    EXPECT_FALSE(f.start);
    EXPECT_EQ(f.limit, CASE_LIMIT_DEFAULT);
    ASSERT_EQ(f.cases.size(), 1u);
    EXPECT_DOUBLE_EQ(f.cases[0].points, 1);
    // With no `expect.ends`, neither the stop opcode nor the return to the monitor is demanded.
    EXPECT_EQ(f.cases[0].expect.ends, CaseEnd::Any);
    EXPECT_TRUE(f.cases[0].memory.empty());
    EXPECT_TRUE(f.cases[0].expect.memory.empty());
}

TEST(CaseFile, BadFilesAreRefusedWithTheirLine)
{
    const std::string head = "[[case]]\nname = \"one\"\n"; // lines 1 and 2
    // The messages are compared word for word, so a change to the reader's wording, its lists of
    // known keys or its limits needs the matching rows changed as well. The rows go from the file
    // as a whole to single values, and end with characters beyond ASCII in places where the reader
    // refuses them.
    const struct {
        std::string text;
        // A text ending in a blank is only the beginning of the message, used where the TOML
        // reader's own sentence follows. Any other text is the whole message, so a new row must
        // not end in a blank by accident.
        std::string error;
    } table[] = {
        {"limit = \n", "x.toml line 1: "}, // the TOML reader's own sentence follows
        {"title = \"a\"\ntitel = \"b\"\n" + head,
         "x.toml line 2: unknown key \"titel\"; a case file has title, start, limit and [[case]] tables"},
        {"title = \"a\"\n", "x.toml: no cases; give each under a [[case]] line"},
        {"[case]\nname = \"one\"\n",
         "x.toml line 1: each case is a table of its own under [[case]], with two brackets"},
        {head + "\n[[case]]\npoints = 2\n",
         "x.toml line 4: case 2 has no name; give it one, as in name = \"no carry\""},
        {head + "[[case]]\nname = \"one\"\n",
         "x.toml line 3: a second case named \"one\"; every case needs a name of its own"},
        {head + "name2 = 1\n", "x.toml line 3: unknown key \"name2\" in case \"one\"; a case has name, "
                               "points, memory, registers and "
                               "expect"},
        {head + "expected.memory = { \"4100\" = \"00\" }\n",
         "x.toml line 3: unknown key \"expected\" in case \"one\"; a case has name, points, memory, "
         "registers and "
         "expect"},
        {head + "expect.memroy = { \"4100\" = \"00\" }\n",
         "x.toml line 3: unknown key \"expect.memroy\" in case \"one\"; expect has memory, registers, flags, "
         "ends, "
         "tstates and display"},
        {head + "memory = { \"410\" = \"12\" }\n",
         "x.toml line 3: memory address \"410\" must be four hexadecimal digits, as in \"4100\""},
        {head + "[case.memory]\n\"4100\" = \"12\"\n\"4101\" = \"1G 34\"\n",
         "x.toml line 5: memory at 4101: \"1G\" is not a byte; write each byte as two hexadecimal digits, "
         "separated by blanks, as in \"12 34\""},
        {head + "expect.memory = { \"4100\" = \"123\" }\n",
         "x.toml line 3: expect.memory at 4100: \"123\" is not a byte; write each byte as two hexadecimal "
         "digits, separated by blanks, as in \"12 34\""},
        {head + "memory = { \"4100\" = \"  \" }\n", "x.toml line 3: memory at 4100 gives no bytes"},
        {head + "memory = { \"4100\" = 12 }\n",
         "x.toml line 3: memory at 4100 must be a string in quotes, not an integer"},
        {head + "memory = { \"FFFF\" = \"01 02\" }\n",
         "x.toml line 3: memory at FFFF: 2 bytes run past FFFF"},
        {head + "memory = { \"4100\" = \"12 34\", \"4101\" = \"56\" }\n",
         "x.toml line 3: memory: address 4101 is given twice"},
        {head + "memory = \"4100\"\n",
         "x.toml line 3: memory must be a table, as in memory = { ... }, not a string"},
        {head + "registers = { X = \"00\" }\n", "x.toml line 3: registers: unknown register \"X\"; the "
                                                "registers are A, B, C, D, E, H, L, F, SP and PC"},
        {head + "registers = { A = 46 }\n",
         "x.toml line 3: registers: A must be hexadecimal in quotes, as in A = \"46\", not an integer"},
        {head + "expect.registers = { SP = \"20F\" }\n",
         "x.toml line 3: expect.registers: SP \"20F\" must be four hexadecimal digits, as in \"20FF\""},
        {head + "expect.registers = { B = \"4100\" }\n",
         "x.toml line 3: expect.registers: B \"4100\" must be two hexadecimal digits, as in \"46\""},
        {head + "expect.flags = { CY = 2 }\n", "x.toml line 3: expect.flags: CY must be 0 or 1"},
        {head + "expect.flags = { C = 1 }\n",
         "x.toml line 3: expect.flags: unknown flag \"C\"; the flags are S, Z, AC, P and CY"},
        {head + "expect.ends = \"halt\"\n",
         "x.toml line 3: expect.ends must be \"stop\" or \"monitor\", not \"halt\""},
        {head + "expect.tstates = { min = 90, max = 80 }\n",
         "x.toml line 3: expect.tstates: min 90 is more than max 80"},
        {head + "expect.tstates = { exact = 90, max = 80 }\n",
         "x.toml line 3: expect.tstates: exact stands alone, without min or max"},
        {head + "expect.tstates = { most = 80 }\n",
         "x.toml line 3: expect.tstates: unknown key \"most\"; give min, max or exact"},
        {head + "expect.tstates = { max = -1 }\n",
         "x.toml line 3: expect.tstates.max must be from 0 to 4611686018427387904, not -1"},
        {head + "expect.display = \"HELLO 850\"\n",
         "x.toml line 3: expect.display \"HELLO 850\" is longer than the 8 characters the display shows"},
        {head + "expect.display = \"caf\u00e9\"\n", "x.toml line 3: expect.display \"caf\u00e9\" holds a "
                                                    "character the display does not show; use letters, "
                                                    "digits, blanks and ASCII signs"},
        {head + "points = -1\n", "x.toml line 3: points must be from 0 to 1000000"},
        {head + "points = \"1\"\n", "x.toml line 3: points must be a number, not a string"},
        {"limit = 0\n" + head, "x.toml line 1: limit must be from 1 to 10000000000, not 0"},
        {"limit = \"1000\"\n" + head, "x.toml line 1: limit must be a whole number, not a string"},
        {"start = \"40000\"\n" + head,
         "x.toml line 1: start \"40000\" must be four hexadecimal digits, as in \"4000\""},
        {"start = 4000\n" + head, "x.toml line 1: start must be a string in quotes, not an integer"},
        {head + "name = \" \"\n", "x.toml line 3: "}, // a key given twice: the TOML reader's sentence
        {"[[case]]\nname = \" \"\n", "x.toml line 2: the name of case 1 is empty"},
        // Beyond ASCII where TOML has no place for it, or where the TOML
        // reader cannot take it (after a line-ending backslash).
        {head + "\xC4\xA0"
                "count = 1\n",
         "x.toml line 3: a character beyond ASCII outside quotes and comments"},
        {"title = \"\"\"a \\\n\n  \xC3\xA9\"\"\"\n" + head,
         "x.toml line 3: a character beyond ASCII right after a backslash, or after a line-ending backslash; "
         "write it without the backslash"},
        // A value without quotes is read up to a blank, a comma, a bracket
        // or a comment, quotes included.
        {"limit = 8\"\xC6\x9A\"\n" + head,
         "x.toml line 1: a character beyond ASCII in a value without quotes"},
        {"limit = 8" + std::string(1, '\0') + "=\"::\xC6\x9A\"\n" + head,
         "x.toml line 1: a character beyond ASCII in a value without quotes"},
        {"start = 1979-05-27 07:32:00'\xC6\x9A'\n" + head,
         "x.toml line 1: a character beyond ASCII in a value without quotes"},
        {head + "memory = { \"4100\" = [1,\n 2\"\xC6\x9A\"] }\n",
         "x.toml line 4: a character beyond ASCII in a value without quotes"},
        {"title = \"a\\\xEF\xAC\xB0\"\n" + head,
         "x.toml line 1: a character beyond ASCII right after a backslash, or after a line-ending backslash; "
         "write it without the backslash"},
    };
    for (const auto &row : table) {
        // Names the row in a failure report; the checks below are the same lines for the whole
        // table.
        SCOPED_TRACE(row.text);
        CaseFile f;
        // A mark to find again after the call: it shows whether a refused file wrote to the record
        // before its fault was found.
        f.title = "untouched";
        std::string error;
        EXPECT_FALSE(parsecases(row.text, "x.toml", f, error));
        // `rfind` with position 0 looks at the start only, so it gives 0 when the message begins
        // with the expected text and `npos` otherwise, without searching the rest.
        if (row.error.back() == ' ')
            EXPECT_EQ(error.rfind(row.error, 0), 0u) << error;
        else
            EXPECT_EQ(error, row.error);
        EXPECT_EQ(f.title, "untouched") << "a refused file leaves the record alone";
        EXPECT_TRUE(f.cases.empty());
    }
}

TEST(CaseFile, TextBeyondAsciiStandsInStringsAndComments)
{
    // The first literal is split after \x9C because a hexadecimal escape takes in every
    // hexadecimal digit that follows, and the "b" of the next word is one. Joined, the two would
    // be a single escape too large for a character.
    const std::string text =
        "# \xC3\x9C"
        "bung f\xC3\xBCr alle\n"
        "title = \"\"\"Caf\xC3\xA9 \\\n   \"\"\"\"\"  # ends in two quotes \xE2\x80\x94\n"
        "[[case]]\nname = '\xD0\x9F\xD1\x80\xD0\xB8 \"\\'\n"
        "[[case]]\nname = \"\\\"caf\xC3\xA9\\\"\"\n";
    CaseFile f;
    std::string error;
    ASSERT_TRUE(parsecases(text, "u.toml", f, error)) << error;
    // The backslash at the line's end drops the line break and the blanks after it, while the
    // blank before it stays. Of the five quotes that follow, the first two are text and the last
    // three close the string.
    EXPECT_EQ(f.title, "Caf\xC3\xA9 \"\"");
    ASSERT_EQ(f.cases.size(), 2u);
    // In single quotes a backslash is plain text, so it does not shield the quote after it, which
    // closes the string.
    EXPECT_EQ(f.cases[0].name, "\xD0\x9F\xD1\x80\xD0\xB8 \"\\");
    // In double quotes \" stands for a quote, so the name keeps a quote at either end.
    EXPECT_EQ(f.cases[1].name, "\"caf\xC3\xA9\"");
    EXPECT_EQ(f.cases[1].line, 6);
}

TEST(CaseFile, ReadFromDiskUnderTheProgramFileRules)
{
    // The same record and error text serve all four reads. The messages are compared whole, so a
    // failing read has to replace the earlier text rather than add to it.
    FreshTmpdir tmp;
    CaseFile f;
    std::string error;
    writefile(tmp.file("lab.toml"), FULL);
    EXPECT_TRUE(readcases(tmp.file("lab.toml"), f, error)) << error;
    EXPECT_EQ(f.cases.size(), 2u);

    EXPECT_FALSE(readcases(tmp.file("none.toml"), f, error));
    EXPECT_EQ(error, "cannot read " + tmp.file("none.toml") + ": No such file or directory");
    // An empty file gets a sentence of its own, not the "no cases" one that a file with only a
    // title gets.
    writefile(tmp.file("empty.toml"), "");
    EXPECT_FALSE(readcases(tmp.file("empty.toml"), f, error));
    EXPECT_EQ(error, tmp.file("empty.toml") + " is empty");
    // A folder can be opened like a file on Linux and fails only when it is read, so this covers
    // an error after a successful open.
    EXPECT_FALSE(readcases(tmp.path(), f, error));
    EXPECT_EQ(error, "cannot read " + tmp.path() + ": Is a directory");
}
