// Program files: Intel HEX and binary in and out, all or nothing.
#include "core/files/progfile.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One Intel HEX record, its checksum computed here.
std::string rec(int type, unsigned address, const std::vector<int> &data)
{
    char buf[16];
    // The checksum covers the length, both address bytes, the type and then the data, so the sum
    // starts with the header.
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(buf, sizeof buf, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
    std::string s = buf;
    for (int b : data) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        s += buf;
        sum += static_cast<unsigned>(b);
    }
    // The checksum is the two's complement of the sum's low byte. For one byte 83 at 4100 the sum
    // is 01+41+00+00+83 = C5, and 100-C5 gives 3B. The outer mask turns 100 into 00 when the low
    // byte is zero.
    std::snprintf(buf, sizeof buf, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return s + buf + "\n";
}

// It carries its own newline, so a case about a missing final newline has to spell the record out.
const std::string END = ":00000001FF\n";

// Bytes by address.
using Bytes = std::map<unsigned, int>;

// One file that must load. `bytes` may be just a sample of what the text holds, and an empty
// `start` means that PC must stay as it was.
struct GoodFile {
    const char *what;
    std::string text;
    Bytes bytes;
    std::optional<unsigned> start;
};

std::string lower(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string crlf(const std::string &s)
{
    std::string out;
    for (char c : s)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Cases that must load. Start address 0300:1005 works out as 0300 * 10 + 1005 = 4005 in
// hexadecimal. The last case gives 4001 twice with the same value 8, which is allowed; two
// different values are an error, tested further down.
std::vector<GoodFile> goodFiles()
{
    // Two adjoining records, 4000 to 4001 and 4002, so that the basic cases already cross from one
    // record to the next.
    const std::string two = rec(0, 0x4000, {0x3E, 0x41}) + rec(0, 0x4002, {0xCF});
    return {
        {"plain", two + END, {{0x4000, 0x3E}, {0x4001, 0x41}, {0x4002, 0xCF}}, {}},
        {"CRLF", crlf(two + END), {{0x4000, 0x3E}, {0x4001, 0x41}, {0x4002, 0xCF}}, {}},
        {"lower case", lower(two + END), {{0x4000, 0x3E}, {0x4001, 0x41}, {0x4002, 0xCF}}, {}},
        {"blank lines, blanks around records, no final newline",
         "\n  " + rec(0, 0x4000, {0xAB}) + "\n\t\n" + ":00000001FF  \t",
         {{0x4000, 0xAB}},
         {}},
        {"known record from outside",
         ":10010000214601360121470136007EFE09D2190140\n" + END,
         {{0x0100, 0x21}, {0x0101, 0x46}, {0x0102, 0x01}, {0x010F, 0x01}},
         {}},
        {"extended addresses 0",
         rec(2, 0, {0, 0}) + rec(4, 0, {0, 0}) + rec(0, 0x1234, {0x77}) + END,
         {{0x1234, 0x77}},
         {}},
        {"start segment address",
         rec(3, 0, {0x03, 0x00, 0x10, 0x05}) + two + END, // 0300:1005 = 4005
         {{0x4000, 0x3E}},
         0x4005},
        {"start linear address", two + rec(5, 0, {0, 0, 0x41, 0x23}) + END, {{0x4002, 0xCF}}, 0x4123},
        {"records out of address order",
         rec(0, 0x5000, {1}) + rec(0, 0x4000, {2}) + rec(0, 0x4800, {3}) + END,
         {{0x5000, 1}, {0x4000, 2}, {0x4800, 3}},
         {}},
        {"last byte at FFFF",
         rec(0, 0xFFF0, std::vector<int>(16, 0x5A)) + END,
         {{0xFFF0, 0x5A}, {0xFFFF, 0x5A}},
         {}},
        {"a byte given twice alike, empty data record",
         rec(0, 0x4000, {9, 8}) + rec(0, 0x4001, {8}) + rec(0, 0x6000, {}) + END,
         {{0x4000, 9}, {0x4001, 8}},
         {}},
    };
}

// The machine with every byte and register set to something, so that any
// change shows.
void scribble(task85 &t)
{
    // The pattern takes all 256 values in every 256 successive addresses, since 7 is odd. It gives
    // 03 at 4000 and 0A at 4001, which differ from the 3E and 41 that many cases load there, so a
    // write to them shows.
    for (std::uint32_t i = 0; i < MEMSIZE; ++i)
        t.memory[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // 1234 is the PC that tests expect to find again when a file gives no start address.
    t.PC = 0x1234, t.SP = 0x2345;
    t.A = 1, t.B = 2, t.C = 3, t.D = 4, t.E = 5, t.H = 6, t.L = 7, t.M = 8;
    t.S = 1, t.Z = 0, t.AC = 1, t.P = 0, t.CY = 1;
}

// A copy of memory and registers, taken before an operation and compared after it. PC has to stay
// first in `regs`, because a test replaces regs[0] by position. A register left out of the list
// would go unchecked.
struct Snapshot {
    std::vector<std::uint8_t> memory;
    std::vector<int> regs;
    explicit Snapshot(const task85 &t)
        : memory(t.memory, t.memory + MEMSIZE)
        , regs{t.PC, t.SP, t.A, t.B, t.C, t.D, t.E, t.H, t.L, t.M, t.S, t.Z, t.AC, t.P, t.CY}
    {}
    bool operator==(const Snapshot &) const = default;
};

// Starts each test from a scribbled machine. The base's SetUp runs first, so the scribbled values
// are the ones that the test sees.
class ProgFile : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        scribble(*t);
    }

    // Loads `text` written to a file named `name` in the test directory.
    bool load(const std::string &name, const std::string &text, ProgFormat format = ProgFormat::IntelHex,
              std::uint16_t address = 0)
    {
        // The full path opens the file while the bare name goes into the messages, so the expected
        // texts need not contain the temporary directory.
        const std::string path = tmp.file(name);
        writefile(path, text);
        // Emptied so that a message from an earlier load in the same test cannot pass for this
        // one's. `loaded` is not reset here: tests that load several files in turn count on
        // loadprogram to start it afresh.
        error.clear();
        return loadprogram(path, name, format, address, *t, loaded, error);
    }

    ProgramImage loaded;
    std::string error;
};

TEST_F(ProgFile, GoodIntelHexFilesLoadTheirBytesAndStart)
{
    for (const GoodFile &f : goodFiles()) {
        SCOPED_TRACE(f.what);
        // Scribbled again for each case, or the bytes and PC of the previous file would still be
        // there and could hide a load that did nothing.
        scribble(*t);
        Snapshot before(*t);
        ASSERT_TRUE(load("prog.hex", f.text)) << error;
        for (const auto &[at, value] : f.bytes)
            EXPECT_EQ(t->memory[at], value) << std::hex << at;
        EXPECT_EQ(t->PC, f.start ? static_cast<int>(*f.start) : 0x1234);
        // Nothing but the given bytes and PC changed.
        std::size_t changed = 0;
        for (std::uint32_t i = 0; i < MEMSIZE; ++i)
            if (t->memory[i] != before.memory[i]) {
                // A byte may differ only at an address that the file itself gave.
                EXPECT_TRUE(loaded.given[i]) << std::hex << i;
                ++changed;
            }
        // Not an equality, because a given byte can match what was there. The out-of-order case
        // puts 3 at 4800, where the pattern already holds 03, so only two of its three bytes count
        // as changed.
        EXPECT_LE(changed, loaded.count);
        // PC was checked above, so it is copied into the old snapshot and the comparison is left
        // to judge the other registers.
        before.regs[0] = t->PC;
        EXPECT_EQ(Snapshot(*t).regs, before.regs);
    }
}

TEST_F(ProgFile, SummaryGivesCountRangeAndStart)
{
    // The higher addresses come first on purpose: 7 bytes from 4010 and 16 from 4000 make 23, and
    // the range must still run from the lowest address to the highest, 4016.
    ASSERT_TRUE(load("prog.hex", rec(0, 0x4010, {1, 2, 3, 4, 5, 6, 7}) +
                                     rec(0, 0x4000, std::vector<int>(16, 0)) + rec(5, 0, {0, 0, 0x40, 0}) +
                                     END));
    EXPECT_EQ(loadsummary("prog.hex", loaded), "Loaded prog.hex: 23 bytes, 4000\u20134016, start 4000");
    ASSERT_TRUE(load("one.bin", "\x76", ProgFormat::Binary, 0x8000));
    EXPECT_EQ(loadsummary("one.bin", loaded), "Loaded one.bin: 1 byte, 8000\u20138000");
    ASSERT_TRUE(load("start.hex", rec(3, 0, {0, 0, 0x40, 0}) + END));
    EXPECT_EQ(loadsummary("start.hex", loaded), "Loaded start.hex: no data, start 4000");
}

// Every error: one sentence with the name and the line, and the machine
// byte for byte as it was.
TEST_F(ProgFile, BadIntelHexFilesChangeNothing)
{
    const std::string good = rec(0, 0x4000, {0x3E, 0x41});
    // The record of line 7 says 3A where its bytes need 3B.
    ASSERT_EQ(rec(0, 0x4100, {0x83}), ":01410000833B\n");
    const std::string sixGood = good + good + "\n" + good + good + good;
    // Columns count from 1 with the colon as column 1, which puts the first data digit at column
    // 10. The literal with \x01 is split from the text after it, because a \x escape would swallow
    // the following E4137 as more digits.
    const struct {
        std::string text, message;
    } cases[] = {
        {sixGood + ":01410000833A\n" + END, "prog.hex line 7: checksum is 3A, the record needs 3B"},
        {good + "04000000\n" + END, "prog.hex line 2: a record starts with \":\", not with \"0\""},
        {good + ";comment\n" + END, "prog.hex line 2: a record starts with \":\", not with \";\""},
        {":02400000 3E4137\n" + END, "prog.hex line 1: a space at column 10 is not a hexadecimal digit"},
        {":024000003G4137\n" + END, "prog.hex line 1: \"G\" at column 11 is not a hexadecimal digit"},
        {std::string(":02400000\x01") + "E4137\n" + END,
         "prog.hex line 1: the byte 01h at column 10 is not a hexadecimal digit"},
        {":024000003E413\n" + END,
         "prog.hex line 1: the record has an odd number of hexadecimal digits (13)"},
        {":00000001\n", "prog.hex line 1: the record is too short: 4 bytes, where a record has at least 5"},
        {":\n", "prog.hex line 1: the record is too short: 0 bytes, where a record has at least 5"},
        {":034000003E4176\n" + END,
         "prog.hex line 1: the record's length byte says 3 bytes of data, but it holds 2 bytes"},
        {rec(6, 0, {}) + END, "prog.hex line 1: record type 06 is unknown; the kit reads types 00 to 05"},
        {good + rec(2, 0, {0x10, 0x00}) + END,
         "prog.hex line 2: extended segment address 1000 points past the kit's 64 KiB, where only 0000 is "
         "accepted"},
        {rec(4, 0, {0x00, 0x01}) + END,
         "prog.hex line 1: extended linear address 0001 points past the kit's 64 KiB, where only 0000 is "
         "accepted"},
        {rec(4, 0, {0x00}) + END,
         "prog.hex line 1: an extended linear address record holds 2 data bytes, not 1"},
        {rec(3, 0, {0x10, 0x00, 0x00, 0x00}) + END,
         "prog.hex line 1: start address 1000:0000 lies past FFFF"},
        {rec(5, 0, {0x00, 0x01, 0x00, 0x00}) + END, "prog.hex line 1: start address 00010000 lies past FFFF"},
        {rec(5, 0, {0x40, 0x00}) + END,
         "prog.hex line 1: a start linear address record holds 4 data bytes, not 2"},
        {rec(5, 0, {0, 0, 0x40, 0}) + rec(3, 0, {0, 0, 0x41, 0}) + END,
         "prog.hex line 2: a second start address, 4100, differs from the first, 4000"},
        {rec(0, 0xFFF0, std::vector<int>(17, 0)) + END,
         "prog.hex line 1: the data runs past FFFF (17 bytes from FFF0)"},
        {good + rec(0, 0x4001, {0x42}) + END,
         "prog.hex line 2: address 4001 is given twice, as 41 and as 42"},
        {good + ":0100000100FE\n",
         "prog.hex line 2: the end record holds 1 byte of data, where it must hold none"},
        {good, "prog.hex: the end record :00000001FF is missing"},
        {good + END + "\n" + good, "prog.hex line 4: there is a record after the end record of line 2"},
        {good + END + END, "prog.hex line 3: there is a record after the end record of line 2"},
    };
    // Some errors show up only after valid data has been read: a missing end record is known at
    // the end of the text. The comparison with the snapshot therefore fails if records are stored
    // in the machine as they are read.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        scribble(*t);
        const Snapshot before(*t);
        EXPECT_FALSE(load("prog.hex", c.text));
        EXPECT_EQ(error, c.message);
        EXPECT_TRUE(Snapshot(*t) == before) << "the machine changed";
    }
}

TEST_F(ProgFile, BinaryGoesWhereItIsToldIfItFits)
{
    // The length is given because the string holds a zero byte, at which a plain literal would
    // end.
    const std::string data("\x3E\x00\xCF", 3);
    // Three bytes from FFFD end exactly at FFFF, the last address. From FFFE, further down, the
    // third byte would fall on 10000, so the whole file is refused.
    ASSERT_TRUE(load("p.bin", data, ProgFormat::Binary, 0xFFFD)) << error;
    EXPECT_EQ(t->memory[0xFFFD], 0x3E);
    EXPECT_EQ(t->memory[0xFFFE], 0x00);
    EXPECT_EQ(t->memory[0xFFFF], 0xCF);
    EXPECT_EQ(t->PC, 0x1234) << "a binary has no start address";

    scribble(*t);
    const Snapshot before(*t);
    EXPECT_FALSE(load("p.bin", data, ProgFormat::Binary, 0xFFFE));
    EXPECT_EQ(error, "p.bin does not fit in memory: 3 bytes from FFFE run past FFFF");
    EXPECT_TRUE(Snapshot(*t) == before);
}

TEST_F(ProgFile, UnreadableFilesAreRefusedWithTheReason)
{
    fs::create_directory(tmp.file("dir.hex"));
    writefile(tmp.file("empty.hex"), "");
    // One byte over the limit and, below, exactly at the limit. The second passes the size check
    // and is then refused because 4,194,304 bytes cannot fit in memory, so the two messages pin
    // down the boundary.
    writefile(tmp.file("big.bin"), std::string(PROGFILE_MAX + 1, '\0'));
    writefile(tmp.file("max.bin"), std::string(PROGFILE_MAX, '\0'));
    ASSERT_EQ(::mkfifo(tmp.file("pipe.hex").c_str(), 0600), 0);
    const struct {
        const char *name, *message;
    } cases[] = {
        {"missing.hex", "cannot read missing.hex: No such file or directory"},
        {"dir.hex", "cannot read dir.hex: Is a directory"},
        {"empty.hex", "empty.hex is empty"},
        {"big.bin", "big.bin is larger than 4 MiB"},
        {"pipe.hex", "cannot read pipe.hex: it is not a regular file"}, // and does not wait for a writer
        // A file within the limit is read and then judged by its contents.
        {"max.bin", "max.bin does not fit in memory: 4194304 bytes from 0000 run past FFFF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Snapshot before(*t);
        // The format comes from progformat with no address given, so the .hex names are read as
        // Intel HEX and the .bin names as binary.
        EXPECT_FALSE(loadprogram(tmp.file(c.name), c.name, progformat(c.name, false), 0, *t, loaded, error));
        EXPECT_EQ(error, c.message);
        EXPECT_TRUE(Snapshot(*t) == before);
    }
}

TEST(ProgFormatOf, ExtensionDecidesAndAnAddressMeansBinary)
{
    // A known extension wins in either letter case, even over a given address: A.IHX with an
    // address stays Intel HEX. With another extension the address decides, so a.rom is binary with
    // one and Intel HEX without. A bare .hex counts as a name without an extension.
    const struct {
        const char *name;
        bool address;
        ProgFormat format;
    } cases[] = {
        {"a.hex", false, ProgFormat::IntelHex},      {"A.IHX", true, ProgFormat::IntelHex},
        {"d/a.ihex", false, ProgFormat::IntelHex},   {"a.bin", false, ProgFormat::Binary},
        {"a.BIN", true, ProgFormat::Binary},         {"a.rom", true, ProgFormat::Binary},
        {"a.rom", false, ProgFormat::IntelHex},      {"x.bin/prog", true, ProgFormat::Binary},
        {"x.hex/prog", false, ProgFormat::IntelHex}, {".hex", true, ProgFormat::Binary},
    };
    for (const auto &c : cases)
        EXPECT_EQ(progformat(c.name, c.address), c.format) << c.name << " " << c.address;
}

TEST(TextRefusal, TextThatIsNotIntelHexIsRefusedUnlessItsNameSaysBinary)
{
    // The message follows the file's name directly, hence the leading blank. An empty result means
    // that the file is not refused.
    const std::string refused = " is text, not an Intel HEX file, so it was not loaded: a binary program "
                                "loads from a .bin file or with "
                                "the file type Binary";
    // Name and contents are judged together: lab notes are refused as notes.txt but let through as
    // notes.bin or notes.hex. Under other names, data is refused only if it is whole UTF-8 text
    // with a blank or line end and does not begin, after blanks, with an Intel HEX record.
    const struct {
        const char *name;
        std::string data;
        bool refuse;
    } cases[] = {
        {"notes.txt", "Lab 3: add two numbers\nMVI A,05\n", true},
        {"notes", "caf\xC3\xA9 au lait\r\n", true},      // UTF-8 text
        {"blanks", " \n ", true},                        // nothing but blanks
        {"prog.rom", " \r\n:00000001FF\n", false},       // Intel HEX under any name
        {"notes.bin", "Lab 3\n", false},                 // the name says binary
        {"notes.hex", "Lab 3\n", false},                 // and Intel HEX, whose reader says what is wrong
        {"code", std::string("\x3E\x41\x76", 3), false}, // bytes no text has
        {"code2", ">A", false},                          // printable, but no blank or line end
        {"code3", std::string("\x21\x00\x41 \n", 5), false},
        {"latin1", "caf\xE9 au lait\n", false}, // not UTF-8: taken as bytes
        {"cut", "caf\xC3", false},              // a UTF-8 sequence cut off
    };
    for (const auto &c : cases)
        EXPECT_EQ(textrefusal(c.name, c.data), c.refuse ? c.name + refused : std::string()) << c.name;
}

TEST(IhexWriter, SixteenBytesARecordUpperCaseAndAnEndRecord)
{
    // Both ends of the range are included: 40FE to 410F is 18 bytes. The first record takes 16 and
    // runs across 4100 without a split, and the second holds the remaining two from 410E.
    std::vector<std::uint8_t> mem(MEMSIZE);
    for (unsigned i = 0; i < 18; ++i)
        mem[0x40FE + i] = static_cast<std::uint8_t>(0xA0 + i);
    EXPECT_EQ(ihextext(mem.data(), 0x40FE, 0x410F), ":1040FE00A0A1A2A3A4A5A6A7A8A9AAABACADAEAF3A\n"
                                                    ":02410E00B0B14E\n"
                                                    ":00000001FF\n");
    // The highest address alone: a 16-bit address counter would wrap to 0000 after this byte, so
    // the writer has to stop here.
    mem[0xFFFF] = 0xC9;
    EXPECT_EQ(ihextext(mem.data(), 0xFFFF, 0xFFFF), ":01FFFF00C938\n:00000001FF\n");
}

TEST(IhexWriter, AnImageGivesEachRunOfBytesThenItsStartRecord)
{
    ProgramImage image;
    std::string error;
    // 17 bytes from 40FF (two records), one at 5000 after a gap, a start.
    const std::string text = ":1040FF00000102030405060708090A0B0C0D0E0F39\n"
                             ":01410F00109F\n"
                             ":01500000AA05\n"
                             ":0400000500004000B7\n"
                             ":00000001FF\n";
    // The text is already in the writer's own form, with full records of 16 bytes and ascending
    // addresses, so parsing it and writing it again must give it back unchanged.
    ASSERT_TRUE(parseihex(text, "runs.hex", image, error)) << error;
    EXPECT_EQ(ihextext(image), text);
    // Without a start address only the start record disappears; the data records stay as they
    // were.
    image.start.reset();
    EXPECT_EQ(ihextext(image), ":1040FF00000102030405060708090A0B0C0D0E0F39\n"
                               ":01410F00109F\n"
                               ":01500000AA05\n"
                               ":00000001FF\n");
    EXPECT_EQ(ihextext(ProgramImage{}), ":00000001FF\n");
}

TEST_F(ProgFile, SavedRangesLoadBackAndFailuresAreReported)
{
    const std::string hex = tmp.file("out.hex"), bin = tmp.file("out.bin");
    std::string why;
    ASSERT_TRUE(saveprogram(hex, "out.hex", ProgFormat::IntelHex, t->memory, 0x0000, 0xFFFF, why)) << why;
    ASSERT_TRUE(saveprogram(bin, "out.bin", ProgFormat::Binary, t->memory, 0x4000, 0x40FF, why)) << why;
    EXPECT_EQ(readfile(bin), std::string(reinterpret_cast<char *>(t->memory) + 0x4000, 0x100));
    EXPECT_EQ(savesummary("out.bin", 0x4000, 0x40FF), "Saved out.bin: 256 bytes, 4000\u201340FF");
    // A new file is made as any new file is (the umask applies), not private.
    struct stat st {};
    ASSERT_EQ(::stat(bin.c_str(), &st), 0);
    // The umask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    // An existing file keeps its mode.
    ::chmod(bin.c_str(), 0640);
    // This save is shorter than the file it replaces, one byte over 256, and must leave the 0640
    // set just before.
    ASSERT_TRUE(saveprogram(bin, "out.bin", ProgFormat::Binary, t->memory, 0x4000, 0x4000, why)) << why;
    ASSERT_EQ(::stat(bin.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Only memory is cleared before the load, so the comparison shows that all 65,536 bytes come
    // back. PC must match too, because a saved range carries no start address.
    const Snapshot saved(*t);
    std::memset(t->memory, 0, MEMSIZE);
    ProgramImage image;
    ASSERT_TRUE(loadprogram(hex, "out.hex", ProgFormat::IntelHex, 0, *t, image, why)) << why;
    EXPECT_EQ(image.count, MEMSIZE);
    EXPECT_TRUE(Snapshot(*t) == saved);

    // The bounds are 32-bit so that 10000, one past the last address, can be passed and refused
    // instead of wrapping to 0000.
    const struct {
        std::string path;
        std::int32_t start, end;
        const char *message;
    } cases[] = {
        {tmp.file("r.hex"), 0x4100, 0x4000,
         "cannot save r.hex: the range 4100\u20134000 ends before it starts"},
        {tmp.file("r.hex"), 0x4000, 0x10000, "cannot save r.hex: the range must lie within 0000\u2013FFFF"},
        {tmp.file("no/r.hex"), 0x4000, 0x4001, "cannot save r.hex: No such file or directory"},
        {tmp.path(), 0x4000, 0x4001, "cannot save r.hex: Is a directory"},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(saveprogram(c.path, "r.hex", ProgFormat::IntelHex, t->memory, c.start, c.end, why));
        EXPECT_EQ(why, c.message);
    }
    // The refused ranges must not leave even an empty file behind.
    EXPECT_FALSE(fs::exists(tmp.file("r.hex")));
}

// A save that fails half-way leaves the old file as it was and no stray
// file beside it. The file size limit makes the write fail, even for root.
TEST_F(ProgFile, FailedSaveKeepsTheOldFile)
{
    const std::string path = tmp.file("keep.bin");
    writefile(path, "old contents");
    // Counts the directory's entries; a default-constructed directory_iterator is the end. A
    // temporary file left by the failed save would raise the count.
    const auto filesBefore = std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator());
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // 100 bytes is less than the 256 to be saved. Only the soft limit is lowered, so it can be
    // raised again afterwards without privileges.
    small.rlim_cur = 100;
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, whose text
    // is the "File too large" expected below.
    std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string why;
    // The result is kept and checked only after the limit and the signal are restored, so that a
    // failing check can write its report without meeting the limit.
    const bool saved = saveprogram(path, "keep.bin", ProgFormat::Binary, t->memory, 0x4000, 0x40FF, why);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(saved);
    EXPECT_EQ(why, "cannot save keep.bin: File too large");
    EXPECT_EQ(readfile(path), "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), filesBefore);
}

} // namespace
