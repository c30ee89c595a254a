// tavro-cli as a user runs it: the built binary, with TMPDIR pointed at a
// fresh directory.
#include "support/child.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Drives the built tavro-cli as a child process: key names go in as arguments or on standard
// input, and the display comes back as lines of standard output. A test's runs share one temporary
// directory, so the memory image saved by one run is what the next starts from, and tests that
// need zero memory remove it first. Most checks look at the last lines, as each display key adds a
// line of its own. The exit status, standard error, the log and the image are checked beside them:
// bad arguments must stop a run before the first key, while a failed save is reported after the
// last.
struct Result : Finished {
    std::vector<std::string> lines; // of standard output
};

class Cli : public ::testing::Test {
protected:
    // Runs tavro-cli with `args`, feeding `input` to its standard input.
    Result run(const std::vector<std::string> &args, const std::string &input = "")
    {
        Result r;
        // Assigns just the Finished part of the result; the lines are filled in from its output
        // below.
        static_cast<Finished &>(r) = runchild(TAVRO_CLI, args, tmp.path(), input);
        std::istringstream lines(r.out);
        // An empty display stays as an empty string here, while the line end after the last line
        // adds no further element.
        for (std::string line; std::getline(lines, line);)
            r.lines.push_back(line);
        return r;
    }

    static std::vector<std::string> words(const std::string &text)
    {
        // Splits at white space with no quoting, so a path put into such a text must not contain
        // blanks.
        std::istringstream in(text);
        std::vector<std::string> w;
        for (std::string s; in >> s;)
            w.push_back(s);
        return w;
    }

    std::string image() const { return readfile(tmp.file("Tavro.mem")); }
    std::string log() const { return readfile(tmp.file("TavroLog.txt")); }

    FreshTmpdir tmp;
};

// Enters MVI A,41H, CALL 2078H and JMP 081CH at 4000 to 4007, low address bytes first. The CR
// after a byte stores it and moves to the next address, so the last CR is needed for the 08 to be
// stored.
const char *const ENTER_PROGRAM =
    "ESC S CR CR 4 0 0 0 CR 3 E CR 4 1 CR C D CR 7 8 CR 2 0 CR C 3 CR 1 C CR 0 8 CR";
const char *const RUN_PROGRAM = "ESC G CR CR 4 0 0 0 CR";

TEST_F(Cli, TypicalUseShowsWaitAThenSavesTheProgramAndTracesEachInstruction)
{
    const Result r = run(words(std::string(ENTER_PROGRAM) + " " + RUN_PROGRAM));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.lines.size(), 13u);
    // One line for the start and one for each of the first twelve keys. Digits shift in from the
    // right: 3 gives 03, then E gives 3E, and CR moves on to 4001.
    const std::vector<std::string> start(r.lines.begin(), r.lines.begin() + 13);
    EXPECT_EQ(start,
              (std::vector<std::string>{"TAVRO", "COMAND=", "SUBSTUT?", "MEMO", "ADDR", "4", "40", "400",
                                        "4000", "4000  00", "4000  03", "4000  3E", "4001  00"}));
    // The nine lines before the last belong to the nine keys of RUN_PROGRAM. The final CR accounts
    // for two lines: WAIT as the run begins, then WAITA once the program has written its
    // character.
    const std::vector<std::string> end(r.lines.end() - 10, r.lines.end() - 1);
    EXPECT_EQ(
        end, (std::vector<std::string>{"COMAND=", "GOTO?", "PRGM", "ADDR", "4", "40", "400", "4000", "WAIT"}))
        << "then the program's character";
    EXPECT_EQ(r.lines.back(), "WAITA");

    const std::string img = image();
    ASSERT_EQ(img.size(), MEMSIZE);
    // The image holds the whole memory from address 0, so an address is also the offset in the
    // file.
    EXPECT_EQ(img.substr(0x4000, 8), std::string("\x3E\x41\xCD\x78\x20\xC3\x1C\x08", 8));

    // MVI, CALL, the RET served at 0x2078, JMP, and the arrival at 0x081C.
    std::istringstream trace(log());
    // A log line begins with PC: and four digits, and these seven characters are enough to follow
    // the path. The CALL adds a line of its own for 2078, so three entered instructions give five
    // lines.
    std::vector<std::string> pcs;
    for (std::string line; std::getline(trace, line);)
        pcs.push_back(line.substr(0, 7));
    EXPECT_EQ(pcs, (std::vector<std::string>{"PC:4000", "PC:4002", "PC:2078", "PC:4005", "PC:081C"}))
        << log();
}

TEST_F(Cli, StandardInputTakesCommentsAndAnyCaseAndAnEmptyDisplayIsAnEmptyLine)
{
    const std::string script = "esc s cr cr 4 0 0 0 cr   # the program at 4000\n"
                               "c d cr e a cr 0 4 cr      # call the clear-display entry\n"
                               "3 e cr 4 8 cr             # mvi a,'H'\n"
                               "c d cr 7 8 cr 2 0 cr      # call the character entry\n"
                               "c 3 cr 1 c cr 0 8 cr      # back to the monitor\n"
                               "Esc G Cr Cr 4 0 0 0 Cr\n";
    const Result r = run({}, script);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.lines.size(), 3u);
    // The middle line is the display after the call of 04EA emptied it; the H then stands alone,
    // without the WAIT before it.
    EXPECT_EQ(std::vector<std::string>(r.lines.end() - 3, r.lines.end()),
              (std::vector<std::string>{"WAIT", "", "H"}));
}

TEST_F(Cli, TheImageCarriesTheProgramToTheNextStart)
{
    ASSERT_EQ(run(words(ENTER_PROGRAM)).status, 0);
    // This run enters no byte: the second CR after the address just moves on, so what it shows can
    // only come from the image the first run saved.
    const Result r = run(words("ESC S CR CR 4 0 0 0 CR CR"));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines.end()[-2], "4000  3E");
    EXPECT_EQ(r.lines.back(), "4001  41");
}

TEST_F(Cli, RegsPrintsTheRegistersBox)
{
    const Result r = run(words(std::string(ENTER_PROGRAM) + " " + RUN_PROGRAM + " REGS"));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.lines.size(), 6u);
    // REGS prints six lines after those of the keys. A still holds the character, and P is the
    // monitor address the JMP went to.
    EXPECT_EQ(std::vector<std::string>(r.lines.end() - 6, r.lines.end()),
              (std::vector<std::string>{"A = 41  F = 00", "B = 00  C = 00", "D = 00  E = 00",
                                        "H = 00  L = 00", "P = 081C", "S = 20FF"}));
}

TEST_F(Cli, CtlBoxTurnsCrIntoThePreviousKeyAndShfDoesNothing)
{
    // The box follows the CTL flag read at the last CR whenever the display
    // is shown: cleared and then overwritten by a digit, it is set again, and
    // only clearing it right before CR gives a plain CR.
    const Result r = run(words("ESC S CR CR 4 0 0 0 CR SHF CR CTL CR CR CTL 5 CR CTL CR 7 CR"));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.lines.size(), 8u);
    // Eight lines for the last eight keys other than CTL and SHF, as CTL prints none. The 5 typed
    // at 3FFF is dropped when CR acts as the previous key: coming back from 3FFE shows 00 again.
    // The 7 is entered with a plain CR, so it is stored and the display moves on to 4000.
    EXPECT_EQ(std::vector<std::string>(r.lines.end() - 8, r.lines.end()),
              (std::vector<std::string>{"4001  00", "4000  00", "3FFF  00", "3FFF  05", "3FFE  00",
                                        "3FFF  00", "3FFF  07", "4000  00"}));
    EXPECT_EQ(image()[0x3FFF], '\x07');
}

TEST_F(Cli, LimitInterruptsTheRunAndTheKeysGoOn)
{
    // JMP 4000 forever.
    const Result r = run(words("--limit 1000 ESC S CR CR 4 0 0 0 CR C 3 CR 0 0 CR 4 0 CR " +
                               std::string(RUN_PROGRAM) + " S REGS"));
    EXPECT_EQ(r.status, 3) << r.err;
    ASSERT_GE(r.lines.size(), 9u);
    // The interrupted run leaves COMAND= on the display, so the following S opens the substitute
    // command without an ESC. The last six lines are those of REGS.
    EXPECT_EQ(std::vector<std::string>(r.lines.end() - 9, r.lines.end() - 6),
              (std::vector<std::string>{"WAIT", "COMAND=", "SUBSTUT?"}));
    EXPECT_EQ(r.lines.end()[-2], "P = 4000");
    // The log has one line for each instruction run, so its length shows that the limit was kept
    // exactly.
    EXPECT_EQ(countlines(log()), 1000);
    EXPECT_EQ(image().substr(0x4000, 3), std::string("\xC3\x00\x40", 3)) << "the image is saved all the same";
}

TEST_F(Cli, BadInputIsReportedAndChangesNothing)
{
    // A fill without zeros, so that neither a stored key nor a fresh, empty image could go
    // unnoticed.
    const std::string before = std::string(0x4000, '\x11') + std::string(MEMSIZE - 0x4000, '\x22');
    struct Case {
        std::vector<std::string> args;
        const char *input;
        const char *message;
    };
    const std::vector<Case> cases = {
        {{"ESC", "S", "CR", "CR", "4", "0", "0", "0", "CR", "5", "CR", "XYZ"},
         "",
         "unknown key \"XYZ\" (argument 12)"},
        {{},
         "ESC S CR CR 4 0 0 0 CR 5 CR\n  # fine so far\n ESC s g cR EXIT\n",
         "unknown key \"EXIT\" (standard input, line 3, column 13)"},
        {{"--bogus", "ESC"}, "", "unknown option \"--bogus\" (argument 1)"},
        {{"ESC", "--limit"}, "", "option \"--limit\" (argument 2) needs a number"},
        {{"--limit", "0", "ESC"}, "", "needs a whole number from 1 up, not \"0\""},
        {{"--limit=12x", "ESC"}, "", "not \"12x\""},
        {{"--list", "4000"}, "", "option \"--list\" (argument 1) needs a start and an end address"},
        {{"--list", "4000", "4G00"}, "", "1 to 4 digits, not \"4G00\" (argument 3)"},
        {{"--list", "14000", "4010"}, "", "not \"14000\" (argument 2)"},
        {{"--list", "4010", "4000"}, "", "the end address comes before the start address"},
        {{"--list", "4000", "4010", "ESC"}, "", "presses no keys"},
        {{"--clock", "30", "TIME"},
         "",
         "from 0.5 to 20 with at most three decimals, such as 3.072, not \"30\""},
        {{"TIME", "--clock=3.0725"}, "", "not \"3.0725\" (argument 2)"},
        {{"--clock", "fast", "TIME"}, "", "not \"fast\" (argument 2)"},
        {{"TIME", "--clock"}, "", "option \"--clock\" (argument 2) needs a frequency in MHz"},
        {{"--history", "0", "BACK"},
         "",
         "needs a whole number from 1 to 100,000,000, not \"0\" (argument 2)"},
        {{"--history=many", "BACK"}, "", "not \"many\" (argument 1)"},
        {{"BACK", "--history"}, "", "option \"--history\" (argument 2) needs a number of instructions"},
    };
    for (const Case &c : cases) {
        // Written anew for each case, so that a change made by one cannot carry over to the next.
        writefile(tmp.file("Tavro.mem"), before);
        const Result r = run(c.args, c.input);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Not even the TAVRO of the start is printed, which shows that the input is checked before
        // the kit starts.
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_TRUE(image() == before) << "image changed after " << c.message;
        EXPECT_FALSE(std::filesystem::exists(tmp.file("TavroLog.txt")));
    }
}

TEST_F(Cli, ListPrintsTheProgramAndLeavesTheImageAlone)
{
    ASSERT_EQ(run(words(ENTER_PROGRAM)).status, 0);
    std::string img = image();
    // The cast-free character literals patch two bytes behind the entered program, which ends at
    // 4007. The rest of memory is zero and lists as NOP.
    img[0x4008] = '\xD3'; // OUT 01H, which the kit does not emulate
    img[0x4009] = '\x01';
    writefile(tmp.file("Tavro.mem"), img);
    // The end address is included, and hexadecimal digits may be in lower case. OUT takes two
    // bytes, so the listing goes from 4008 straight to 400A.
    const Result r = run({"--list", "4000", "400a"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.lines,
              (std::vector<std::string>{"4000  3E 41     MVI A,41H", "4002  CD 78 20  CALL 2078H",
                                        "4005  C3 1C 08  JMP 081CH",
                                        "4008  D3 01     OUT 01H  ; not emulated", "400A  00        NOP"}));
    EXPECT_TRUE(image() == img);
    EXPECT_FALSE(std::filesystem::exists(tmp.file("TavroLog.txt")));

    // Without an image the kit's memory is zero, and none is created.
    std::filesystem::remove(tmp.file("Tavro.mem"));
    const Result empty = run({"--list", "0", "1"});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.lines, (std::vector<std::string>{"0000  00        NOP", "0001  00        NOP"}));
    EXPECT_FALSE(std::filesystem::exists(tmp.file("Tavro.mem")));
}

TEST_F(Cli, HelpListsUsageTokensAndExitStatuses)
{
    const Result r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char *text :
         {"Usage: tavro-cli [--limit N] [--clock MHZ] [--kit-speed]", "[KEY...]", "--list START END", "PREV",
          "CTL", "SHF", "REGS", "TIME", "BACK", "--history N", "--limit N", "--clock MHZ", "--kit-speed",
          "--load FILE[@ADDR]", "--save FILE START END", "3  a run was interrupted",
          "4  the memory image or a --save file could not be saved"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    // Asking for help must not start the kit, which would leave an image behind.
    EXPECT_FALSE(std::filesystem::exists(tmp.file("Tavro.mem")));
}

// BACK steps back one instruction of --history and prints the display as
// a key does: while single stepping the restored address and byte, after a
// run the display as the program left it. Without a history, or with
// nothing left, it says why on standard error and the keys go on.
TEST_F(Cli, BackStepsBackOneInstructionAndPrintsTheDisplay)
{
    struct Case {
        const char *what;
        std::string args;
        std::vector<std::string> last; // the last lines of standard output
        const char *err;
    };
    const std::string enter = ENTER_PROGRAM;
    // The S after G CR selects single stepping. The first CR after the address runs MVI and shows
    // 4002, the second runs CALL and shows 2078.
    const std::string step = " ESC G CR S CR 4 0 0 0 CR CR"; // MVI, then CALL 2078
    // BACK also takes the undone instruction out of the count: after MVI and CALL, undoing CALL
    // leaves one instruction of 7 T-states. After a whole run it undoes the final JMP, so P is
    // 4005 while A keeps its 41. A byte stored by keys empties the history, as the last case
    // shows. Where nothing can be undone, the display is printed again unchanged.
    const std::vector<Case> cases = {
        {"after two single steps",
         "--history 10 " + enter + step + " BACK TIME",
         {"2078  00", "4002  CD", "1 instructions, 7 T-states, 0.000002 s at 3.072 MHz"},
         ""},
        {"after a run",
         "--history=10 " + enter + " " + RUN_PROGRAM + " BACK REGS",
         {"WAITA", "WAITA", "A = 41  F = 00", "B = 00  C = 00", "D = 00  E = 00", "H = 00  L = 00",
          "P = 4005", "S = 20FF"},
         ""},
        {"back past the start",
         "--history 10 " + enter + step + " BACK BACK BACK",
         {"2078  00", "4002  CD", "4000  3E", "4000  3E"},
         "tavro-cli: The history is empty: there is nothing to step back.\n"},
        {"without a history",
         enter + step + " BACK",
         {"2078  00", "2078  00"},
         "tavro-cli: The history is off: there is nothing to step back.\n"},
        {"after a byte stored by keys",
         "--history 10 " + enter + step + " ESC S CR CR 3 0 0 0 CR 5 CR BACK",
         {"3001  00", "3001  00"},
         "tavro-cli: The history is empty: there is nothing to step back.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The case before saved its image, and each case must start from zero memory. Removing a
        // file that does not exist is no error, so the first pass needs no check.
        std::filesystem::remove(tmp.file("Tavro.mem"));
        const Result r = run(words(c.args));
        // A BACK with nothing to undo is told on standard error but does not change the exit
        // status.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        // Must stop the test here, as the subtraction below would otherwise go before the first
        // line.
        ASSERT_GE(r.lines.size(), c.last.size());
        EXPECT_EQ(std::vector<std::string>(r.lines.end() - static_cast<std::ptrdiff_t>(c.last.size()),
                                           r.lines.end()),
                  c.last);
    }
}

TEST_F(Cli, ImageThatCannotBeSavedGivesStatusFour)
{
    std::filesystem::create_directory(tmp.file("Tavro.mem")); // nothing can replace a directory
    // The image is written after the last key, so the failure cannot hold up the display: 77 is
    // entered at 4000 and the next address is shown.
    const Result r = run(words("ESC S CR CR 4 0 0 0 CR 7 7 CR"));
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("not saved"), std::string::npos) << r.err;
    EXPECT_EQ(r.lines.back(), "4001  00") << "the keys were all pressed";
}

// Program files: --load before the first key, --save after the last.
TEST_F(Cli, LoadedExampleRunsAndSavedRangesHoldTheBytes)
{
    const std::string hex = tmp.file("sum.hex"), bin = tmp.file("sum.bin");
    // The options stand before the keys, yet the saves take place after them and so contain the
    // program's result. Both ends of a range are included: 4100 to 4103 is four bytes. An address
    // may also be given as one word, as 4102 is here.
    const Result r =
        run(words("--load " TAVRO_EXAMPLES "/add-carry.hex --save " + hex + " 4100 4103 --save " + bin +
                  " 4102 4103 ESC G CR CR 4000 CR ESC S CR CR 4102 CR CR"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines.front(), "TAVRO") << "a load shows nothing";
    EXPECT_EQ(r.lines.end()[-2], "4102  41");
    EXPECT_EQ(r.lines.back(), "4103  01");
    // The program adds 9C and A5, which gives 0141, stored low byte first as 41 01. The saved file
    // has a data record and an end record, with no start address.
    EXPECT_EQ(readfile(hex), ":044100009CA5410138\n:00000001FF\n");
    EXPECT_EQ(readfile(bin), std::string("\x41\x01", 2));
    EXPECT_EQ(image().substr(0x4100, 4), std::string("\x9C\xA5\x41\x01", 4));
}
TEST_F(Cli, LoadsApplyInOrder)
{
    const std::string hex = tmp.file("a.hex"), bin = tmp.file("b.rom");
    writefile(hex, ":0240000011228B\n:00000001FF\n");
    writefile(bin, "\x33");
    // The HEX file puts 11 22 at 4000 and the one-byte binary then replaces the 22 at 4001. Loaded
    // the other way round, 4001 would show 22.
    const Result r = run(
        {"--load", hex, "--load=" + bin + "@4001", "ESC", "S", "CR", "CR", "4", "0", "0", "0", "CR", "CR"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines.end()[-2], "4000  11");
    EXPECT_EQ(r.lines.back(), "4001  33") << "the binary, loaded second, wins";
}

// An assembly source loads through the assembler: the same memory as the
// example's .hex, and it runs; its warnings go to standard error in the
// compiler form and do not stop the load.
TEST_F(Cli, AssemblySourceLoadsAsItsAssembledProgram)
{
    const Result fromHex = run({"--load", TAVRO_EXAMPLES "/add-carry.hex"});
    ASSERT_EQ(fromHex.status, 0) << fromHex.err;
    const std::string hexImage = image();
    // Without this the second load would start from the memory the first one left, and the
    // comparison would pass even if it loaded nothing.
    std::filesystem::remove(tmp.file("Tavro.mem"));
    const Result r = run({"--load", TAVRO_EXAMPLE_SOURCES "/add-carry.asm"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(image() == hexImage);
    const Result ran = run(words("--load " TAVRO_EXAMPLE_SOURCES "/add-carry.asm ESC G CR CR 4000 CR"));
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(image().substr(0x4100, 4), std::string("\x9C\xA5\x41\x01", 4)) << "the program ran";

    const std::string warned = tmp.file("warned.asm");
    writefile(warned, "\tORG 4000H\n\tEI\n\tRST 1\n");
    const Result w = run({"--load", warned, "ESC", "S", "CR", "CR", "4", "0", "0", "0", "CR"});
    EXPECT_EQ(w.status, 0) << w.err;
    // Searching backwards from position 0 finds the text only at the very start, so the warning
    // must be the first thing reported. Column 2 is the character after the tab.
    EXPECT_EQ(w.err.rfind(warned + ":2:2: warning: EI is not emulated on this kit", 0), 0u) << w.err;
    // FB is the opcode of EI: the instruction is loaded although the kit does not emulate it.
    EXPECT_EQ(w.lines.back(), "4000  FB");
}

// A source with errors loads nothing, also what an earlier --load gave, and
// says every error at its line and column, then their count.
TEST_F(Cli, AssemblySourceWithErrorsLoadsNothing)
{
    const std::string before(MEMSIZE, '\x5A');
    writefile(tmp.file("Tavro.mem"), before);
    const std::string good = tmp.file("good.hex"), bad = tmp.file("bad.asm");
    writefile(good, ":0240000011228B\n:00000001FF\n");
    // A0H begins with a letter and is therefore read as a name, not as a number; the error is that
    // it is not defined. As a number it would be written 0A0H.
    writefile(bad, "\tORG 4000H\n\tMOV A,05H\n\tMVI B,A0H\n\tRST 1\n");
    const Result r = run({"--load", good, "--load", bad, "ESC"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(image() == before);
    const std::string first = bad + ":2:8: error: ", second = bad + ":3:8: error: A0H is not defined; ";
    const std::size_t at1 = r.err.find(first), at2 = r.err.find(second);
    EXPECT_EQ(at1, 0u) << r.err;
    EXPECT_NE(at2, std::string::npos) << r.err;
    EXPECT_LT(at1, at2);
    EXPECT_NE(r.err.find("\tMVI B,A0H\n\t      ^\n"), std::string::npos) << "the line and its caret:\n"
                                                                         << r.err;
    const std::string last = "tavro-cli: 2 errors in " + bad + "; nothing loaded\n";
    // Compares the end of the error text. The min keeps the start from wrapping below zero when
    // the text is shorter than expected, which would make substr throw.
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), last.size())), last) << r.err;
}

// A file that cannot be loaded stops everything before the first key, also
// when an earlier --load was good.
TEST_F(Cli, BadLoadOrSaveOptionPressesNothingAndLeavesTheImage)
{
    const std::string before(MEMSIZE, '\x5A');
    const std::string good = tmp.file("good.hex"), bad = tmp.file("bad.hex"), bin = tmp.file("p.bin");
    writefile(good, ":0240000011228B\n:00000001FF\n");
    writefile(bad, ":024000001122FF\n:00000001FF\n");
    writefile(bin, std::string(0x200, '\x01'));
    // The kind of file is told from its name: the source in the sixth case does not exist, yet the
    // complaint is about its address. The 512 bytes of the binary do not fit at FF00, where just
    // 256 are left up to FFFF. The bad record sums to 75 before its checksum, hence the 8B it
    // needs.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--load", good, "--load", bad, "ESC"}, bad + " line 1: checksum is FF, the record needs 8B"},
        {{"--load", bin, "ESC"},
         bin + " is a binary file: give the address to load it at, as in " + bin + "@4000"},
        {{"--load", bin + "@FF00"}, bin + " does not fit in memory: 512 bytes from FF00 run past FFFF"},
        {{"--load", good + "@4000"},
         good + " is an Intel HEX file, which holds its own addresses: load it without @4000"},
        {{"--load", bin + "@40"},
         "the load address in \"" + bin + "@40\" must be four hexadecimal digits, as in " + bin + "@4000"},
        {{"--load", good + "x.asm@4000"},
         good + "x.asm is assembly source, which holds its own addresses: load it without @4000"},
        {{"--load", tmp.file("none.asm")},
         "cannot read " + tmp.file("none.asm") + ": No such file or directory"},
        {{"--load", tmp.file("none.hex")},
         "cannot read " + tmp.file("none.hex") + ": No such file or directory"},
        {{"ESC", "--load"}, "option \"--load\" (argument 2) needs a file"},
        {{"--save", "x.hex", "4000"}, "option \"--save\" (argument 1) needs a file, a start and an end"},
        {{"--save", "x.hex", "4000", "12345"},
         "option \"--save\" needs START and END as hexadecimal addresses from 0 to FFFF, not \"12345\""},
        {{"--save", "x.hex", "4100", "40FF", "ESC"},
         "option \"--save\": the range 4100-40FF ends before it starts"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // Each case gets the filled image back, so the comparison after the run judges that case
        // alone.
        writefile(tmp.file("Tavro.mem"), before);
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("tavro-cli: " + c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(image() == before);
        EXPECT_FALSE(std::filesystem::exists(tmp.file("x.hex")));
    }
}

// A range that cannot be written gives status 4 with the reason; the keys
// were pressed and the image is saved all the same.
TEST_F(Cli, FailedSaveGivesStatusFourAndTheImageIsSaved)
{
    const std::string nowhere = tmp.file("missing/out.hex");
    // The first save fails because its directory does not exist; the second comes after it to show
    // that one failure does not end the saving. Its range from 4000 to 4000 is a single byte.
    const Result r = run(words("--save " + nowhere + " 4000 400F --save " + tmp.file("ok.bin") +
                               " 4000 4000 ESC S CR CR 4 0 0 0 CR 7 7 CR"));
    EXPECT_EQ(r.status, 4);
    // The whole error text is compared, so the second save must not add a message.
    EXPECT_EQ(r.err, "tavro-cli: cannot save " + nowhere + ": No such file or directory\n");
    EXPECT_EQ(r.lines.back(), "4001  00");
    EXPECT_EQ(image()[0x4000], '\x77');
    EXPECT_EQ(readfile(tmp.file("ok.bin")), "\x77") << "the other range is saved";
}
} // namespace

namespace {

// LXI B,0080; DCX B; MOV A,B; ORA C; JNZ 4003; stop. 10 + 24 × 128 - 3 =
// 3,079 T-states in 1 + 4 × 128 instructions: 1.002 ms at 3.072 MHz.
const char *const DELAY_PROGRAM =
    "ESC S CR CR 4 0 0 0 CR 0 1 CR 8 0 CR 0 0 CR 0 B CR 7 8 CR B 1 CR C 2 CR 0 3 CR "
    "4 0 CR C F CR";

TEST_F(Cli, TimeReportsTheLastRunOrTheStepsSinceSstep)
{
    // Choosing single stepping sets the counts back to 0, which the third TIME shows. The two
    // steps after it are LXI with 10 and DCX with 6 T-states, 16 together. ESC leaves the counts
    // as they are, so the last two reports agree.
    const Result r = run(words(std::string("TIME ") + DELAY_PROGRAM + " " + RUN_PROGRAM +
                               " TIME ESC G CR S CR TIME 4 0 0 0 CR CR TIME ESC time"));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> times;
    // TIME prints its report among the display lines, from which it is picked out by its wording.
    for (const std::string &line : r.lines)
        if (line.find(" instructions, ") != std::string::npos)
            times.push_back(line);
    EXPECT_EQ(times, (std::vector<std::string>{
                         "0 instructions, 0 T-states, 0.000000 s at 3.072 MHz",
                         "513 instructions, 3079 T-states, 0.001002 s at 3.072 MHz",
                         "0 instructions, 0 T-states, 0.000000 s at 3.072 MHz",
                         "2 instructions, 16 T-states, 0.000005 s at 3.072 MHz",
                         "2 instructions, 16 T-states, 0.000005 s at 3.072 MHz",
                     }));
    EXPECT_EQ(r.err, "");

    // The clock sets the time; with --kit-speed the run takes the kit's time
    // (at least; the accuracy is measured by the pacing benchmark): 3,079
    // T-states at 0.5 MHz are 6.158 ms.
    const auto t0 = std::chrono::steady_clock::now();
    // No program is entered here: it comes from the image the first run saved in the same
    // directory. The same holds for the run at 20 MHz below.
    const Result slow =
        run({"--kit-speed", "--clock", "0.5", "ESC", "G", "CR", "CR", "4", "0", "0", "0", "CR", "TIME"});
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(slow.status, 0) << slow.err;
    EXPECT_EQ(slow.lines.back(), "513 instructions, 3079 T-states, 0.006158 s at 0.500 MHz");
    // The measured time includes starting the child process, so it can serve as a lower bound but
    // not as an exact value.
    EXPECT_GE(took, std::chrono::microseconds(6158));
    // At 20 MHz the 3,079 T-states take 153.95 microseconds, rounded to 0.000154 s. The count of
    // T-states does not depend on the clock.
    EXPECT_EQ(run({"--clock=20", "ESC", "G", "CR", "CR", "4", "0", "0", "0", "CR", "TIME"}).lines.back(),
              "513 instructions, 3079 T-states, 0.000154 s at 20.000 MHz");
}

TEST_F(Cli, NotEmulatedInstructionsAreToldOnStandardErrorOnly)
{
    // HLT, HLT, stop at 4100: run it, then step through it.
    const std::string enter = "ESC S CR CR 4 1 0 0 CR 7 6 CR 7 6 CR C F CR";
    // The stop opcode ends the run in the command state, so the second G needs no ESC before it.
    // Of the three CRs at the end, the first two step over the HLTs and the last reaches the stop.
    const std::string keys = enter + " ESC G CR CR 4 1 0 0 CR G CR S CR 4 1 0 0 CR CR CR";
    const Result r = run(words(keys));
    EXPECT_EQ(r.status, 0) << r.err;
    // The sentence names HLT as why the program ran on, and the log by its path.
    const std::string hlt =
        "tavro-cli: HLT at 4100 is not emulated: the likely reason the program ran on past "
        "it; end a program with RST 1, opcode CF (";
    const std::string named = ", see the log " + tmp.file("TavroLog.txt") + ")\n";
    // Three sentences: one for the run, with both warnings counted, and one for each step over a
    // HLT. While stepping the count grows from 1 to 2, but the sentence keeps naming the first
    // HLT, at 4100. The step onto the stop opcode adds none.
    EXPECT_EQ(r.err, hlt + "2 such warnings" + named + hlt + "1 such warning" + named + hlt +
                         "2 such warnings" + named);
    // Standard output and the log are what they were without the sentence.
    EXPECT_EQ(std::vector<std::string>(r.lines.end() - 3, r.lines.end()),
              (std::vector<std::string>{"4101  76", "4102  CF", "COMAND="}));
    // The log names the second HLT by its own address, while the sentences on standard error give
    // just the first.
    EXPECT_NE(log().find("WARNING:0x76(HLT) at 4101 not yet emulated!"), std::string::npos) << log();
    EXPECT_EQ(r.out.find("emulated"), std::string::npos);
}

} // namespace
