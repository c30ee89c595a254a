// Programs against one case file: a table of submissions (right, and wrong
// in each way a case can catch) with the report each gets, the same report
// from the worker pool at any number of workers, the machine a case sets
// up, the trace of a failing case, and the kit's own files left alone.
#include "core/cpu/exec.h"
#include "core/cpu/opcodes.h"
#include "core/files/image.h"
#include "core/trace/trace.h"
#include "grade/batch.h"
#include "grade/grade.h"
#include "grade/report.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<std::uint8_t>;

// The sums behind the two cases: 12 + 34 = 46 leaves no carry, so 4102 and 4103 become 46 and 00;
// 9C + A5 = 141 gives 41 and the carry 01. The second case checks neither registers, flags nor
// T-states, so a program wrong only in those still earns its 2 of the 3 points. The limit is low
// enough for an endless program to finish quickly.
const char *const CASES = R"(title = "Add with carry"
limit = 10000

[[case]]
name = "no carry"
memory = { "4100" = "12 34" }
expect.memory = { "4102" = "46 00" }
expect.registers = { A = "00" }
expect.flags = { CY = 0 }
expect.ends = "stop"
expect.tstates = { min = 70, max = 80 }

[[case]]
name = "carry"
points = 2
memory = { "4100" = "9C A5" }
expect.memory = { "4102" = "41 01" }
expect.ends = "stop"
)";

// The add-with-carry program of res/examples: 10 instructions, 70 T-states.
const bytes RIGHT = {0x21, 0x00, 0x41, 0x7E, 0x23, 0x86, 0x23, 0x77,
                     0x3E, 0x00, 0xCE, 0x00, 0x23, 0x77, 0xCF};

// Overwrites bytes in place and keeps the length, so the rest of the program stays at its
// addresses. `b` is a copy, which leaves RIGHT as it was. The bytes put must fit: `at` plus their
// number may not pass the end. Offset 10, used below, is address 400A once the program is loaded
// at 4000.
bytes with(bytes b, std::size_t at, std::initializer_list<std::uint8_t> put)
{
    for (std::uint8_t v : put)
        b[at++] = v;
    return b;
}

// The program without its final RST 1, then `tail`.
bytes endingwith(std::initializer_list<std::uint8_t> tail)
{
    // RIGHT has 15 bytes, from 4000 to 400E, so the tail starts at 400E. That is why the jump to
    // 400E in "neverends" jumps to itself.
    bytes b(RIGHT.begin(), RIGHT.end() - 1);
    b.insert(b.end(), tail);
    return b;
}

// A NOP takes 4 T-states, so four of them raise the 70 of the right program to 86, above the 80
// the first case allows.
bytes nopsfirst(std::size_t n)
{
    bytes b(n, 0x00);
    b.insert(b.end(), RIGHT.begin(), RIGHT.end());
    return b;
}

// `ihextext` takes a memory image with the first and last address to write, so the program is
// first laid out at 4000. The last address is inclusive, hence the -1: 15 bytes end at 400E. An
// empty program would put the end before the start.
std::string hexof(const bytes &program)
{
    std::vector<std::uint8_t> memory(MEMSIZE);
    std::copy(program.begin(), program.end(), memory.begin() + 0x4000);
    return ihextext(memory.data(), 0x4000, static_cast<std::uint16_t>(0x4000 + program.size() - 1));
}

// EXPECT rather than ASSERT, since ASSERT can only be used in a function that returns nothing. A
// bad text is therefore reported here, but the caller still gets a record, one without cases.
CaseFile casefile(const char *text = CASES)
{
    CaseFile f;
    std::string error;
    EXPECT_TRUE(parsecases(text, "add.toml", f, error)) << error;
    return f;
}

// One submission: its name serves both as the file name before ".hex" and as the name in the
// report.
struct Student {
    const char *name;
    std::string file; // the Intel HEX text
};

// Every way a case catches a wrong program, one student each.
std::vector<Student> students()
{
    // The order counts: tests pick students by index (0 right, 1 wrongbyte, 4 neverends, 5
    // returns, 6 unemulated), and REPORT lists them in this order. Add new ones at the end, with
    // their lines in REPORT.
    return {
        {"right", hexof(RIGHT)},
        {"wrongbyte", hexof(with(RIGHT, 10, {0xC6}))},        // ADI 00 for ACI 00: the carry is lost
        {"wrongreg", hexof(endingwith({0x3E, 0x01, 0xCF}))},  // MVI A,01 before the stop
        {"wrongflag", hexof(endingwith({0x37, 0xCF}))},       // STC before the stop
        {"neverends", hexof(endingwith({0xC3, 0x0E, 0x40}))}, // JMP to itself
        {"returns", hexof(endingwith({0xC3, 0x1C, 0x08}))},   // JMP 081C for the stop
        {"unemulated", hexof(with(RIGHT, 10, {0x76}))},       // HLT 00 for ACI 00
        {"unreadable", ":0100000076\n"},                      // a record shorter than it says
        {"slow", hexof(nopsfirst(4))},                        // 86 T-states
        {"fast", hexof({0x2A, 0x00, 0x41, 0x7D, 0x84, 0x32, 0x02, 0x41, 0x3E, 0x00, 0xCE, 0x00, 0x32, 0x03,
                        0x41, 0xCF})}, // LHLD, MOV A,L, ADD H, STA, MVI, ACI, STA: 64 T-states
    };
}

// "wrongbyte" and "unemulated" still pass the first case because there is no carry to lose: 4103
// should be 00 anyway. "wrongreg", "wrongflag", "slow" and "fast" fail only the first case, the
// one that checks A, CY and T-states. "unreadable" has dashes instead of zeros since no case was
// run for it.
const char *const REPORT = R"(Add with carry

Submission  no carry  carry  Score
right              1      2    3/3
wrongbyte          1      0    1/3
wrongreg           0      2    2/3
wrongflag          0      2    2/3
neverends          0      0    0/3
returns            0      0    0/3
unemulated         1      0    1/3
unreadable         -      -    0/3
slow               0      2    2/3
fast               0      2    2/3

wrongbyte: carry: 4103: expected 01, found 00
wrongreg: no carry: A: expected 00, found 01
wrongflag: no carry: CY: expected 0, found 1
neverends: no carry: did not end within 10,000 instructions
neverends: carry: did not end within 10,000 instructions
returns: no carry: ended by returning to the monitor, expected the stop opcode
returns: carry: ended by returning to the monitor, expected the stop opcode
unemulated: carry: 4103: expected 01, found 00 (ran HLT at 400A, which the kit does not emulate)
unreadable: DIR/unreadable.hex line 1: the record's length byte says 1 byte of data, but it holds 0 bytes
slow: no carry: took 86 T-states, expected at most 80
fast: no carry: took 64 T-states, expected at least 70
)";

// Gives each test its own temporary folder with the students' files in it, the case file already
// read, and the list of submissions. googletest builds a new object for each test, so one may
// change `file` without affecting the others.
class Grading : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(dir());
        for (const Student &s : students())
            writefile(dir() + "/" + s.name + ".hex", s.file);
        // Same order as the students, so that `subs[i]`, `students()[i]` and the i-th result
        // belong together.
        for (const Student &s : students())
            subs.push_back({s.name, dir() + "/" + s.name + ".hex", std::nullopt, {}});
    }

    // A folder below the temporary one, so that a test can list the level above it and see
    // whatever else was made there.
    std::string dir() const { return tmp.file("work"); }

    // The report with the folder's path written as DIR.
    std::string table(const std::vector<SubmissionResult> &results) const
    {
        std::string t = tabletext(file, results);
        // Replaces one occurrence at a time and searches again from the start. This ends because
        // "DIR" does not itself contain the path.
        for (std::size_t at; (at = t.find(dir())) != std::string::npos;)
            t.replace(at, dir().size(), "DIR");
        return t;
    }

    FreshTmpdir tmp;
    // A test may change its own copy, as the one with the dying worker does with the limit.
    CaseFile file = casefile();
    std::vector<Submission> subs;
};

} // namespace

TEST_F(Grading, EachWrongProgramGetsItsLineAndScore)
{
    std::vector<SubmissionResult> results;
    for (const Submission &s : subs)
        results.push_back(gradesubmission(s, file));
    EXPECT_EQ(table(results), REPORT);

    // What the right program's runs did, and the note on the case that
    // passed all the same.
    const SubmissionResult &right = results[0];
    ASSERT_EQ(right.cases.size(), 2u);
    EXPECT_EQ(right.cases[0].end, RUN_STOPPED);
    // The final stop opcode is not counted: the trace of a run has 11 lines for these 10
    // instructions.
    EXPECT_EQ(right.cases[0].instructions, 10u);
    EXPECT_EQ(right.cases[0].tstates, 70u);
    EXPECT_DOUBLE_EQ(right.score, 3);
    EXPECT_EQ(caseline(right.cases[0]), "passed");
    const SubmissionResult &unemulated = results[6];
    EXPECT_TRUE(unemulated.cases[0].passed);
    // The note on the unemulated HLT is added to the line but does not fail the case; what counts
    // is that the expected values were met.
    EXPECT_EQ(caseline(unemulated.cases[0]), "passed (ran HLT at 400A, which the kit does not emulate)");
    // Reaching the limit is reported as an interrupted run, after exactly the 10,000 instructions
    // the case file allows.
    EXPECT_EQ(results[4].cases[0].end, RUN_INTERRUPTED);
    EXPECT_EQ(results[4].cases[0].instructions, 10000u);
    EXPECT_EQ(results[5].cases[0].end, RUN_RETURNED);
}

TEST_F(Grading, WorkersGiveTheSameReportAsOneProcess)
{
    std::vector<SubmissionResult> serial;
    for (const Submission &s : subs)
        serial.push_back(gradesubmission(s, file));
    // One worker does all the work, two and three share it unevenly, and 16 are more than the ten
    // submissions there are.
    for (unsigned workers : {1u, 2u, 3u, 16u}) {
        SCOPED_TRACE(workers);
        const std::vector<SubmissionResult> pooled = gradeall(subs, file, workers);
        ASSERT_EQ(pooled.size(), serial.size());
        // Results must come back in the order of `subs`, whichever worker finishes first.
        // Comparing the encoded form covers what that form carries, beyond what the table prints.
        for (std::size_t i = 0; i < serial.size(); ++i)
            EXPECT_EQ(encoderesult(pooled[i]), encoderesult(serial[i])) << subs[i].name;
        EXPECT_EQ(table(pooled), REPORT);
        EXPECT_EQ(csvtext(file, pooled), csvtext(file, serial));
        EXPECT_EQ(junittext(file, pooled), junittext(file, serial));
        // Submission 6 has a passed case with a note and a failed one, so both kinds go through
        // this format.
        EXPECT_EQ(jsontext(file, pooled[6]), jsontext(file, serial[6]));
    }
}

TEST_F(Grading, AWorkerThatDiesCostsOnlyItsOwnSubmission)
{
    // The first submission never ends within its limit, and its worker is
    // killed while it runs; a new worker grades the rest.
    file.limit = CASE_LIMIT_MAX;
    // The endless program comes first and there is one worker, so the second submission can be
    // graded only if the dead worker is replaced.
    const std::vector<Submission> two = {subs[4], subs[0]};
    std::atomic<bool> done{false};
    // Looks through /proc for a child of this process and kills the first one it finds. It runs
    // beside `gradeall`, which does not return until the grading is over.
    std::thread killer([&] {
        while (!done) {
            for (const auto &e : fs::directory_iterator("/proc")) {
                const std::string pid = e.path().filename().string();
                // /proc also holds entries that are not processes; only names made of digits are
                // process numbers.
                if (pid.find_first_not_of("0123456789") != std::string::npos)
                    continue;
                const std::string stat = readfile(e.path().string() + "/stat");
                // The line reads "number (name) state parent ...", and the name may itself hold
                // blanks and brackets, so the search is for the last closing bracket. For "57 (a)
                // b) S 12" the text after it gives state S and parent 12.
                const std::size_t close = stat.rfind(')');
                if (close == std::string::npos)
                    continue;
                // Skips the bracket and the blank after it.
                std::istringstream fields(stat.substr(close + 2));
                char state = 0;
                long parent = 0;
                fields >> state >> parent;
                if (parent == ::getpid()) {
                    ::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
                    // One kill only: a second would hit the replacement worker and spoil the
                    // submission that should survive.
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const std::vector<SubmissionResult> results = gradeall(two, file, 1);
    // Lets the thread leave its loop if it never found a child; without this the join would wait
    // forever.
    done = true;
    // Joined before the first ASSERT: an early return with the thread still joinable would end the
    // whole test program, and the thread uses `done` by reference.
    killer.join();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].broken);
    EXPECT_EQ(results[0].name, "neverends");
    // Signal 9 is SIGKILL, as sent above.
    EXPECT_EQ(results[0].error, "could not be graded: the grading process ended by signal 9");
    EXPECT_TRUE(results[0].cases.empty());
    EXPECT_FALSE(results[1].broken);
    EXPECT_DOUBLE_EQ(results[1].score, 3);
}

TEST_F(Grading, ResultsSurviveTheWayToTheParent)
{
    // This submission has a failure and a note in its second case, so those fields are not empty
    // on the way.
    SubmissionResult r = gradesubmission(subs[6], file);
    // The empty second entry has to survive as an entry of its own, not vanish or merge with the
    // first.
    r.outputErrors = {"cannot write the trace log x: full", ""};
    r.broken = true;
    SubmissionResult back;
    ASSERT_TRUE(decoderesult(encoderesult(r), back));
    EXPECT_EQ(encoderesult(back), encoderesult(r));
    // Encoding twice cannot show a field that the encoding leaves out, as both texts would lack
    // it. These checks therefore compare fields directly.
    EXPECT_EQ(back.cases[1].failures, r.cases[1].failures);
    EXPECT_EQ(back.cases[1].note, r.cases[1].note);
    EXPECT_TRUE(back.broken);
    // A message cut short or with bytes to spare is refused.
    const std::string bytes = encoderesult(r);
    EXPECT_FALSE(decoderesult(bytes.substr(0, bytes.size() - 1), back));
    EXPECT_FALSE(decoderesult(bytes + "x", back));
}

TEST_F(Grading, TheKitsOwnFilesAreLeftAlone)
{
    // An image and a log in the kit's folder, as a user's kit leaves them.
    std::string image(MEMSIZE, '\x5A');
    writefile(tmp.file("Tavro.mem"), image);
    writefile(tmp.file("TavroLog.txt"), "the user's log\n");
    // The time shows a rewrite that puts the same text back, which comparing the contents would
    // miss.
    const auto stamp = fs::last_write_time(tmp.file("TavroLog.txt"));
    const std::string traces = tmp.file("traces");
    // Both ways of grading are tried, through worker processes and in this process, and with
    // traces on, so that log writing is at work too.
    gradeall(subs, file, 2, traces);
    for (const Submission &s : subs)
        gradesubmission(s, file, traces);
    EXPECT_EQ(readfile(tmp.file("Tavro.mem")), image);
    EXPECT_EQ(readfile(tmp.file("TavroLog.txt")), "the user's log\n");
    EXPECT_EQ(fs::last_write_time(tmp.file("TavroLog.txt")), stamp);
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(tmp.path()))
        names.push_back(e.path().filename().string());
    // A folder is listed in no fixed order. The sorted list is compared whole, so a stray file
    // left by the grading fails the test as surely as a missing one.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Tavro.mem", "TavroLog.txt", "traces", "work"}));
}

TEST_F(Grading, FailingCasesLeaveTheirTraceForTheStudent)
{
    const std::string traces = tmp.file("traces");
    const SubmissionResult r = gradesubmission(subs[1], file, traces); // wrongbyte: carry fails
    EXPECT_TRUE(r.outputErrors.empty());
    // The file name counts cases from 1, so index 1 gives "2-". A blank in the case's name becomes
    // a dash, as in "1-no-carry.log".
    EXPECT_EQ(tracelogpath(traces, "wrongbyte", 1, file.cases[1]), traces + "/wrongbyte/2-carry.log");
    ASSERT_TRUE(fs::exists(traces + "/wrongbyte/2-carry.log"));
    EXPECT_FALSE(fs::exists(traces + "/wrongbyte/1-no-carry.log")) << "the passed case has none";

    // The kit's trace of the run: a line before each of the 10 instructions
    // and the final one, the case's inputs in place from the first.
    std::istringstream log(readfile(traces + "/wrongbyte/2-carry.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 11u);
    // A line shows the machine before its instruction runs, so the first has the registers as the
    // case leaves them: zero, except for SP, which starts at 20FF.
    EXPECT_EQ(lines[0],
              "PC:4000 SP:20FF  A:00 B:00 C:00 D:00 E:00 H:00 L:00 M:00  CF:0 ZF:0 PF:0  op:21 lxi H");
    // After two instructions A holds 9C, the case's first input byte from 4100.
    EXPECT_EQ(lines[2].substr(0, 24), "PC:4004 SP:20FF  A:9C B:");
    // 400E is the final stop opcode. A is 00 there because this program lost the carry; the right
    // one would have 01.
    EXPECT_EQ(lines[10].substr(0, 24), "PC:400E SP:20FF  A:00 B:");
    // Grading uses these process-wide settings for the trace, so they must have their old values
    // again afterwards.
    EXPECT_TRUE(keeplog) << "the switch is back";
    EXPECT_EQ(tracelevel, 1);

    // A folder that cannot be made is reported, the grading goes on.
    writefile(tmp.file("blocked"), "a file, not a folder");
    const SubmissionResult blocked = gradesubmission(subs[1], file, tmp.file("blocked"));
    // The same score as without the trouble: a trace that cannot be written costs no points.
    EXPECT_DOUBLE_EQ(blocked.score, 1);
    ASSERT_EQ(blocked.outputErrors.size(), 1u);
    // Only the beginning is compared; the reason after the colon is left open.
    EXPECT_EQ(
        blocked.outputErrors[0].rfind("cannot make the folder " + tmp.file("blocked/wrongbyte") + ": ", 0),
        0u)
        << blocked.outputErrors[0];
}

TEST(CaseMachine, SetupGivesTheCaseItsInputsOnAFreshMachine)
{
    const CaseFile file = casefile(R"(start = "4000"
[[case]]
name = "inputs"
memory = { "4100" = "9C A5", "FFFF" = "77" }
registers = { A = "12", F = "D5", SP = "3000", H = "41" }
)");
    ProgramImage program;
    std::string error;
    ASSERT_TRUE(parseihex(hexof(RIGHT), "p.hex", program, error)) << error;
    task85 *t = newtask();
    // A value that no expected byte has, so a byte that `setupcase` fails to clear shows up in the
    // loop below.
    std::fill(t->memory, t->memory + MEMSIZE, 0xEE); // what a used machine holds
    t->B = 0x99;
    t->stats.instructions = 5;
    setupcase(*t, program, file, file.cases[0]);
    // Goes through the whole memory, not just the bytes that were set: outside the program and the
    // case's inputs it must be zero. The counter is wider than 16 bits because it has to go past
    // FFFF to end the loop.
    for (std::uint32_t a = 0; a < MEMSIZE; ++a) {
        std::uint8_t want = 0;
        if (a >= 0x4000 && a < 0x4000 + RIGHT.size())
            want = RIGHT[a - 0x4000];
        else if (a == 0x4100)
            want = 0x9C;
        else if (a == 0x4101)
            want = 0xA5;
        else if (a == 0xFFFF)
            want = 0x77;
        // ASSERT stops at the first wrong byte, where EXPECT could report tens of thousands. The
        // address is printed in hexadecimal.
        ASSERT_EQ(t->memory[a], want) << std::hex << a;
    }
    EXPECT_EQ(t->A, 0x12);
    // D5 is 1101 0101 in binary: S, Z, AC, P and CY are all set, and the three unused bits are 0.
    EXPECT_EQ(packflags(*t), 0xD5);
    EXPECT_EQ(t->SP, 0x3000);
    EXPECT_EQ(t->H, 0x41);
    EXPECT_EQ(t->B, 0) << "what the case does not set is as new";
    EXPECT_EQ(t->PC, 0x4000);
    EXPECT_EQ(t->stats.instructions, 0u);
    releasetask(t);
}

TEST(CaseMachine, StartComesFromThePcRegisterTheFileTheProgramOr4000)
{
    // `without` names no start address, so it shows what is used when nothing else gives one.
    ProgramImage withstart, without;
    withstart.start = 0x5000;
    CaseFile file =
        casefile("[[case]]\nname = \"a\"\n[[case]]\nname = \"b\"\nregisters = { PC = \"6000\" }\n");
    // Each check adds a source that must win over those before it: 4000 when none is given, then
    // the program's 5000, the file's 4800, and the case's own PC of 6000.
    EXPECT_EQ(casestart(without, file, file.cases[0]), 0x4000);
    EXPECT_EQ(casestart(withstart, file, file.cases[0]), 0x5000);
    file.start = 0x4800;
    EXPECT_EQ(casestart(withstart, file, file.cases[0]), 0x4800);
    EXPECT_EQ(casestart(withstart, file, file.cases[1]), 0x6000);
}

TEST(CaseMachine, DisplayIsWhatTheProgramLeftAsTheKitShowsIt)
{
    // The message example: clear, then "HELLO 85", back to the monitor.
    ProgramImage program;
    std::string error, data;
    ASSERT_TRUE(readprogfile(TAVRO_EXAMPLES "/message.hex", "message.hex", data, error)) << error;
    ASSERT_TRUE(parseihex(data, "message.hex", program, error)) << error;
    // The third case writes its memory over the loaded program: three zero bytes at 4000 replace
    // the instruction that clears the display. This relies on the case's inputs being put in place
    // after the program.
    const CaseFile file = casefile(R"([[case]]
name = "right"
expect.display = "HELLO 85"
expect.ends = "monitor"
[[case]]
name = "wrong"
expect.display = "HELLO"
expect.ends = "stop"
[[case]]
name = "no clear"
memory = { "4000" = "00 00 00" }
expect.display = "WAITHELL"
)");
    const std::vector<CaseResult> r = gradeprogram(program, file);
    EXPECT_EQ(caseline(r[0]), "passed");
    // A case reports all it found wrong, joined by semicolons, not just the first. The display is
    // compared whole, so "HELLO" does not match "HELLO 85" although it begins the same.
    EXPECT_EQ(
        caseline(r[1]),
        "ended by returning to the monitor, expected the stop opcode; display: expected \"HELLO\", found "
        "\"HELLO 85\"");
    EXPECT_EQ(caseline(r[2]), "passed") << "without the clear, four characters fit after WAIT";
}

TEST(Submissions, FilesFoldersAndAddressesGiveNamedSubmissions)
{
    FreshTmpdir tmp;
    fs::create_directories(tmp.file("class/sub"));
    fs::create_directories(tmp.file("empty"));
    // The folder holds files to pass over as well: a text file, a listing and a hidden file. The
    // ending .HEX in capitals counts like .hex.
    for (const char *n : {"class/bob.hex", "class/alice.HEX", "class/carol.bin", "class/notes.txt",
                          "class/.hidden.hex", "class/dave.lst", "other.hex", "alice.ihx"})
        writefile(tmp.file(n), "x");
    // Receives the folders in which nothing to grade was found, so that the caller can name them.
    std::vector<std::string> empty;
    const std::vector<Submission> subs =
        listsubmissions({tmp.file("class/"), tmp.file("other.hex@4100"), tmp.file("empty"),
                         tmp.file("gone.hex"), tmp.file("alice.ihx")},
                        empty);
    std::vector<std::string> names, paths;
    for (const Submission &s : subs) {
        names.push_back(s.name);
        paths.push_back(s.path);
    }
    // Files of a folder are sorted by name; the arguments keep the order they were given in. The
    // ending is dropped unless two names would then be the same. A file that does not exist is
    // still a submission and gets its error when it is graded.
    EXPECT_EQ(names, (std::vector<std::string>{"alice.HEX", "bob", "carol", "other", "gone", "alice.ihx"}))
        << "two alices go by their file names";
    EXPECT_EQ(paths[0], tmp.file("class/alice.HEX"));
    EXPECT_EQ(paths[3], tmp.file("other.hex"));
    // The address after @ is read as hexadecimal and cut from the path.
    EXPECT_EQ(subs[3].address, 0x4100);
    EXPECT_FALSE(subs[0].address);
    EXPECT_EQ(empty, (std::vector<std::string>{tmp.file("empty")}));

    // Reading them: a binary file goes to the file's start, or its @ADDR.
    CaseFile file = casefile("start = \"4800\"\n[[case]]\nname = \"a\"\n");
    ProgramImage image;
    std::string error;
    ASSERT_TRUE(loadsubmission(subs[2].path, "carol.bin", std::nullopt, file, image, error)) << error;
    // A binary file has no addresses of its own, so its one byte goes to the start of the case
    // file, 4800.
    EXPECT_EQ(image.low, 0x4800);
    // The kind of file is taken from the path, not from the name for messages, which here ends in
    // .bin. The address is refused although the content, a single "x", is no Intel HEX record
    // either.
    ASSERT_TRUE(loadsubmission(tmp.file("other.hex"), "other.bin", 0x4100, file, image, error) == false);
    EXPECT_EQ(error, "other.bin is an Intel HEX file, which holds its own addresses: give it without @4100");
    const SubmissionResult gone = gradesubmission(subs[4], file);
    EXPECT_EQ(gone.error, "cannot read " + tmp.file("gone.hex") + ": No such file or directory");
    EXPECT_TRUE(gone.cases.empty());
    EXPECT_DOUBLE_EQ(gone.score, 0);
}

TEST(Submissions, AssemblySourcesAreAssembledAndOneWithErrorsIsItsSentence)
{
    FreshTmpdir tmp;
    // ORG gives the address of the first byte, and the END line names the start.
    writefile(tmp.file("good.asm"),
              "        ORG 4200H\nSTART:  MVI A,46H\n        RST 1\n        END START\n");
    writefile(tmp.file("bad.asm"), "        ORG 4000H\n        MOV A,05H\n        RST 1\n");
    writefile(tmp.file("notes.txt"), "x");
    std::vector<std::string> empty;
    // The list is sorted, so index 0 is bad.asm and index 1 is good.asm.
    const std::vector<Submission> subs = listsubmissions({tmp.file("")}, empty);
    ASSERT_EQ(subs.size(), 2U) << "the sources are submissions, the notes are not";

    // No start is given, so the program's own start of 4200 is used. At the fallback of 4000 the
    // run would not meet the MVI that sets A to 46.
    const CaseFile file = casefile("[[case]]\nname = \"a\"\nexpect.registers = { A = \"46\" }\n");
    ProgramImage image;
    std::string error;
    ASSERT_TRUE(loadsubmission(tmp.file("good.asm"), "good.asm", std::nullopt, file, image, error)) << error;
    EXPECT_EQ(image.low, 0x4200);
    EXPECT_EQ(image.start, std::optional<std::uint16_t>(0x4200));
    const SubmissionResult good = gradesubmission(subs[1], file);
    ASSERT_EQ(good.cases.size(), 1U);
    EXPECT_EQ(caseline(good.cases[0]), "passed");

    const SubmissionResult bad = gradesubmission(subs[0], file);
    // A source with errors is not run at all, so it has no case results, and its error is one
    // sentence with the number of errors and the first of them.
    EXPECT_TRUE(bad.cases.empty());
    EXPECT_EQ(bad.error,
              tmp.file("bad.asm") +
                  ": 1 error; the first, at line 2: MOV takes a register here (B, C, D, E, H, L, M "
                  "or A), not a value: for a value use MVI A,05H");
    // Refused like Intel HEX: the ORG line already decides where the program goes, and a second
    // address would contradict it.
    EXPECT_FALSE(loadsubmission(tmp.file("good.asm"), "good.asm", 0x4000, file, image, error));
    EXPECT_EQ(error, "good.asm is assembly source, which holds its own addresses: give it without @4000");
}
