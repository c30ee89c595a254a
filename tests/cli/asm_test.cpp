// tavro-asm as a user runs it: the files it writes, its report on standard
// error, its exit statuses, and its keys typed into tavro-cli.
#include "asm/asm.h"
#include "support/child.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Runs the built tavro-asm as a child process in a fresh directory for each test and checks its
// exit status, both output streams and the files left behind. Expected listings and warnings
// mostly come from calling the assembler directly on the same source, so these tests pin the
// program around it: options, default names, and what is written when something fails. The last
// test goes further and feeds the printed keys to tavro-cli, whose memory image must equal the one
// it gets by loading the HEX file.
class Asm : public ::testing::Test {
protected:
    Finished run(const std::vector<std::string> &args) { return runchild(TAVRO_ASM, args, tmp.path()); }
    std::string file(const std::string &name) const { return tmp.file(name); }
    bool exists(const std::string &name) const { return std::filesystem::exists(tmp.file(name)); }

    FreshTmpdir tmp;
};

// Two blocks with a gap, a warning and a start.
const std::string PROGRAM = "        ORG  4000H\n"
                            "START:  MVI  A,1\n"
                            "        JMP  STOP\n"
                            "        ORG  4008H\n"
                            "STOP:   RST  1\n"
                            "        HLT\n"
                            "        END  START\n";

TEST_F(Asm, WritesTheHexBesideTheSourceTheListingAndWarnings)
{
    writefile(file("prog.asm"), PROGRAM);
    const Finished r = run({"-l", file("prog.lst"), file("prog.asm")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // The path is passed just as it stood on the command line, because the diagnostics begin with
    // the name they are given.
    const AsmResult a = assemble(PROGRAM);
    EXPECT_EQ(r.err, asmdiagnostics(a, file("prog.asm"), PROGRAM)) << "the warning, in the compilers' form";
    // The gap from 4005 to 4007 splits the data into two records. The third, of type 05, holds the
    // start address from END. A record's bytes add up to 0 modulo 256: 02+40+08+00+CF+76 is 18F,
    // so its checksum is 71.
    EXPECT_EQ(readfile(file("prog.hex")), ":054000003E01C3084071\n"
                                          ":02400800CF7671\n"
                                          ":0400000500004000B7\n"
                                          ":00000001FF\n");
    EXPECT_EQ(readfile(file("prog.lst")), asmlisting(a, PROGRAM));

    // -o and --output, -l - for standard output; a name without an
    // extension gets .hex.
    writefile(file("plain"), PROGRAM);
    EXPECT_EQ(run({file("plain")}).status, 0);
    EXPECT_TRUE(exists("plain.hex"));
    const Finished listed = run({"--output=" + file("other.hex"), "-l", "-", file("prog.asm")});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, asmlisting(a, PROGRAM));
    EXPECT_EQ(readfile(file("other.hex")), readfile(file("prog.hex")));
}

TEST_F(Asm, ABinaryRunsFromTheLowestToTheHighestAddressWithGapsAsZero)
{
    writefile(file("prog.asm"), PROGRAM);
    const Finished r = run({"-o", file("prog.bin"), file("prog.asm")});
    EXPECT_EQ(r.status, 0) << r.err;
    // Five bytes, three zeros for the gap and two bytes make 4000 to 4009. The explicit length of
    // 10 is needed, since the string would otherwise end at the first zero byte.
    EXPECT_EQ(readfile(file("prog.bin")), std::string("\x3E\x01\xC3\x08\x40\x00\x00\x00\xCF\x76", 10));
    EXPECT_FALSE(exists("prog.hex"));
}

TEST_F(Asm, ASourceWithErrorsWritesNothingAndGivesStatus1)
{
    const std::string source = "\tMOV A,05H\n\tJMP LOPP\nLOOP: NOP\n";
    writefile(file("bad.asm"), source);
    // An output left from an earlier run must survive a failed one, so the default target exists
    // beforehand with text that can be recognised.
    writefile(file("bad.hex"), "an older file\n");
    const Finished r = run({"-l", file("bad.lst"), "--keys", file("bad.asm")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string name = file("bad.asm");
    // A tab counts as one column, which puts the 0 of 05H in column 8. The caret line repeats the
    // tab, so the caret stands under the right character at any tab width.
    EXPECT_EQ(r.err,
              name +
                  ":1:8: error: MOV takes a register here (B, C, D, E, H, L, M or A), not a value: for a "
                  "value use MVI A,05H\n"
                  "\tMOV A,05H\n"
                  "\t      ^\n" +
                  name +
                  ":2:6: error: LOPP is not defined; did you mean LOOP?\n"
                  "\tJMP LOPP\n"
                  "\t    ^\n"
                  "tavro-asm: 2 errors in " +
                  name + "; nothing written\n");
    EXPECT_EQ(readfile(file("bad.hex")), "an older file\n");
    EXPECT_FALSE(exists("bad.lst"));
}

TEST_F(Asm, BadOptionsAndUnreadableSourcesGiveStatus1AndOutputsThatFailStatus4)
{
    writefile(file("prog.asm"), PROGRAM);
    const std::string prog = file("prog.asm");
    const struct {
        std::vector<std::string> args;
        int status;
        const char *says;
    } cases[] = {
        {{"--frobnicate", prog}, 1, "unknown option \"--frobnicate\""},
        {{}, 1, "no SOURCE to assemble"},
        {{prog, prog}, 1, "one SOURCE at a time"},
        {{prog, "-o"}, 1, "option \"-o\" needs a file name"},
        {{"-o", "a.hex", "-o", "b.hex", prog}, 1, "option \"-o\" is given twice"},
        {{"-l", "-", "--keys", prog}, 1, "cannot both go to standard output"},
        {{"-o", prog, prog}, 1, "would be written over the source"},
        {{"-l", prog, prog}, 1, "the listing would be written over the source"},
        {{file("missing.asm")}, 1, "cannot read"},
        {{tmp.path()}, 1, "cannot read"},
        {{"-o", file("no/such/dir.hex"), prog}, 4, "cannot save"},
        {{"-l", file("no/such/dir.lst"), prog}, 4, "cannot save"},
    };
    for (const auto &c : cases) {
        // Status 1 covers requests refused before any output is written, status 4 an output that
        // could not be saved. The message is looked for as a part of the error text.
        const Finished r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    const Finished help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: tavro-asm [-o OUT] [-l LISTING] [--keys] SOURCE\n", 0), 0u) << help.out;
}

// The memory image tavro-cli leaves in a kit directory of its own after
// `args` with `input` on its standard input.
std::string kitimage(const std::vector<std::string> &args, const std::string &input)
{
    // A directory for each call keeps the typed and the loaded image apart. The check below is an
    // EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    FreshTmpdir kit;
    const Finished r = runchild(TAVRO_CLI, args, kit.path(), input);
    EXPECT_EQ(r.status, 0) << r.err;
    return readfile(kit.file("Tavro.mem"));
}

TEST_F(Asm, KeysTypedIntoTavroCliLeaveTheMemoryThatLoadingTheHexDoes)
{
    std::vector<std::string> sources = {PROGRAM};
    for (const char *name : {"add-carry", "bcd-add", "block-move", "bubble-sort", "count", "message"})
        sources.push_back(readfile(std::string(TAVRO_EXAMPLE_SOURCES) + "/" + name + ".asm"));
    for (const std::string &source : sources) {
        writefile(file("prog.asm"), source);
        const Finished keys = run({"--keys", "-o", file("prog.hex"), file("prog.asm")});
        ASSERT_EQ(keys.status, 0) << keys.err;
        ASSERT_NE(keys.out.find("ESC S CR CR "), std::string::npos);
        // Both kits start without an image, so any byte that differs comes from the keys or from
        // the HEX file.
        const std::string typed = kitimage({}, keys.out);
        const std::string loaded = kitimage({"--load", file("prog.hex")}, "");
        ASSERT_EQ(typed.size(), MEMSIZE);
        // Compared as a bool, so that a failure prints the keys and not two whole memory images.
        EXPECT_TRUE(typed == loaded) << keys.out;
        // Two images of zeros would be equal as well; this makes sure that something was entered.
        EXPECT_NE(typed, std::string(MEMSIZE, '\0'));
    }
}

} // namespace
