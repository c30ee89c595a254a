/*
 * Follows a machine from creation to release, and checks the memory image on disk, the flag byte
 * and the passing of the byte at H:L through M. Most tests work in a fresh temporary directory:
 * inittask loads Tavro.mem from there into memory, the test changes a byte or the directory, and
 * freetask writes the memory back and reports whether that worked. newtask, resettask and
 * releasetask form a second path that leaves the image alone. The paths and the trace level are
 * globals shared by all of these, so tests that assign them hold a SavedGlobals.
 */
#include "core/cpu/opcodes.h"
#include "core/cpu/task85.h"
#include "core/files/image.h"
#include "core/trace/trace.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Since 7 is odd, i * 7 runs through all 256 values in each full block of 256 bytes, and i / 256
// shifts each block by one so that neighbouring blocks differ. Byte 1 is 07, while byte 257 is
// 1799 + 1 = 1800, which is 08 in its low eight bits. Data loaded or saved one block off would
// therefore not compare equal.
std::string everyByteValue(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

mode_t permissions(const std::string &path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask drops the file type bits, so the result compares directly with an octal mode such
    // as 0600.
    return st.st_mode & 0777;
}

} // namespace

TEST(Lifecycle, FirstStartHasZeroMemoryAndStartValues)
{
    FreshTmpdir tmp;
    task85 *t = inittask();
    EXPECT_EQ(mempath, tmp.file("Tavro.mem"));
    EXPECT_EQ(logpath, tmp.file("TavroLog.txt"));
    for (std::uint32_t a = 0; a < MEMSIZE; ++a)
        ASSERT_EQ(t->memory[a], 0) << "address " << a;
    EXPECT_EQ(t->PC, 0x4000);
    EXPECT_EQ(t->SP, 0x20FF);
    for (std::uint8_t v : {t->A, t->B, t->C, t->D, t->E, t->H, t->L, t->M, t->S, t->Z, t->AC, t->P, t->CY})
        EXPECT_EQ(v, 0);
    for (int op = 0; op < 256; ++op) {
        EXPECT_STREQ(t->opnames[op], opcodes[op].name);
        // This compares the pointers, where the line above compares the text: the machine must
        // hold its own copy of each name.
        EXPECT_NE(t->opnames[op], opcodes[op].name) << "a private copy";
        EXPECT_EQ(t->ophandlers[op], &doUNEMULATED) << "until loadhandlers";
    }
    EXPECT_TRUE(freetask(t));
}

TEST(Lifecycle, NewTaskReadsNoImageAndNamesNoFile)
{
    const SavedGlobals saved;
    FreshTmpdir tmp;
    // A full image lies ready where inittask would look, so the zero memory checked below shows
    // that newtask did not load it.
    writefile(tmp.file("Tavro.mem"), everyByteValue(MEMSIZE));
    mempath = "unchanged.mem";
    logpath = "unchanged.log";
    task85 *t = newtask();
    EXPECT_EQ(mempath, "unchanged.mem");
    EXPECT_EQ(logpath, "unchanged.log");
    for (std::uint32_t a = 0; a < MEMSIZE; ++a)
        ASSERT_EQ(t->memory[a], 0) << "address " << a;
    EXPECT_EQ(t->PC, 0x4000);
    EXPECT_EQ(t->SP, 0x20FF);
    for (int op = 0; op < 256; ++op) {
        EXPECT_STREQ(t->opnames[op], opcodes[op].name);
        EXPECT_EQ(t->ophandlers[op], &doUNEMULATED);
    }

    // resettask puts a used machine back as newtask made it, handlers kept.
    loadhandlers(*t);
    t->memory[0x4100] = 0x12;
    // The last address is dirtied too, so a reset that stopped short of the end would show.
    t->memory[0xFFFF] = 0x34;
    t->PC = 0x4123;
    t->SP = 0x1000;
    t->A = t->B = t->C = t->D = t->E = t->H = t->L = t->M = 0x55;
    t->S = t->Z = t->AC = t->P = t->CY = 1;
    // In order: 10 instructions, 40 T-states, 1 not emulated, the first of them at 4000 with
    // opcode 76.
    t->stats = {10, 40, 1, 0x4000, 0x76};
    resettask(*t);
    // A second new machine is the reference, so the checks follow newtask if its start values
    // change.
    task85 *fresh = newtask();
    EXPECT_EQ(std::memcmp(t->memory, fresh->memory, MEMSIZE), 0);
    EXPECT_EQ(t->PC, fresh->PC);
    EXPECT_EQ(t->SP, fresh->SP);
    for (auto reg : {&task85::A, &task85::B, &task85::C, &task85::D, &task85::E, &task85::H, &task85::L,
                     &task85::M, &task85::S, &task85::Z, &task85::AC, &task85::P, &task85::CY})
        EXPECT_EQ(t->*reg, fresh->*reg);
    EXPECT_EQ(t->stats.instructions, 0u);
    EXPECT_EQ(t->stats.unemulated, 0u);
    EXPECT_EQ(t->ophandlers[0x3E], opcodes[0x3E].handler) << "handlers stay bound";
    releasetask(fresh);
    releasetask(t);

    // releasetask, unlike freetask, saves nothing: the image still has its old bytes although the
    // machine's memory was zero.
    EXPECT_EQ(readfile(tmp.file("Tavro.mem")), everyByteValue(MEMSIZE));
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), {}), 1) << "nothing created";
}

TEST(Lifecycle, TraceLevelTwoListsEveryMnemonicAtStartUp)
{
    const SavedGlobals saved;
    FreshTmpdir tmp;
    // The level must be set before inittask, which prints the list, one line for each of the 256
    // opcodes.
    tracelevel = 2;
    testing::internal::CaptureStderr();
    task85 *t = inittask();
    const std::string err = testing::internal::GetCapturedStderr();
    tracelevel = 1;
    freetask(t);
    EXPECT_EQ(countlines(err), 256);
    EXPECT_NE(err.find("00 -> nop\n"), std::string::npos);
    EXPECT_NE(err.find("CF -> rst 1\n"), std::string::npos);
    EXPECT_NE(err.find("FF -> ??\n"), std::string::npos);
}

TEST(Image, RoundTripsEveryByteValueExactly)
{
    FreshTmpdir tmp;
    const std::string bytes = everyByteValue(MEMSIZE);
    // A file opened in text mode can change or end at these two bytes on some systems, so the test
    // first makes sure that the data holds them.
    ASSERT_NE(bytes.find('\x0A'), std::string::npos);
    ASSERT_NE(bytes.find('\x1A'), std::string::npos);
    writefile(tmp.file("Tavro.mem"), bytes);

    task85 *t = inittask();
    EXPECT_EQ(std::memcmp(t->memory, bytes.data(), MEMSIZE), 0);
    // Flipping the last byte makes the saved image differ from the loaded one, so an image simply
    // left in place would fail.
    t->memory[0xFFFF] ^= 0xFF;
    EXPECT_TRUE(freetask(t));

    std::string expected = bytes;
    expected[0xFFFF] = static_cast<char>(expected[0xFFFF] ^ 0xFF);
    const std::string written = readfile(tmp.file("Tavro.mem"));
    EXPECT_EQ(written.size(), MEMSIZE);
    EXPECT_TRUE(written == expected);
    EXPECT_EQ(permissions(tmp.file("Tavro.mem")), 0600u);
    // Nothing but the image is left behind by the atomic save.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

TEST(Image, ShortImageFillsFromZeroAndLongImageIsCut)
{
    for (std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{MEMSIZE + 100}}) {
        SCOPED_TRACE(size);
        FreshTmpdir tmp;
        std::string bytes = everyByteValue(size);
        for (char &c : bytes)
            c = static_cast<char>(c | 1); // no zero bytes, so the zero tail shows
        writefile(tmp.file("Tavro.mem"), bytes);
        task85 *t = inittask();
        // For 3 bytes the loop below checks every address from 3 up; for MEMSIZE + 100 bytes kept
        // is MEMSIZE and the loop has nothing to check.
        const std::size_t kept = std::min<std::size_t>(size, MEMSIZE);
        EXPECT_EQ(std::memcmp(t->memory, bytes.data(), kept), 0);
        for (std::size_t a = kept; a < MEMSIZE; ++a)
            ASSERT_EQ(t->memory[a], 0) << "address " << a;
        freetask(t);
        // Whatever size was loaded, the save writes the whole memory.
        EXPECT_EQ(readfile(tmp.file("Tavro.mem")).size(), MEMSIZE);
    }
}

TEST(Image, SymbolicLinkIsNotFollowedAndItsTargetIsLeftAlone)
{
    FreshTmpdir tmp;
    const std::string target = tmp.file("victim");
    // The target is full of 55, so a zero at address 0 shows that the link was not read through.
    writefile(target, std::string(MEMSIZE, '\x55'));
    fs::create_symlink(target, tmp.file("Tavro.mem"));

    testing::internal::CaptureStderr();
    task85 *t = inittask();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(t->memory[0], 0) << "the linked file must not be read";
    EXPECT_NE(err.find("symbolic link"), std::string::npos) << err;
    EXPECT_EQ(countlines(err), 1);

    // 3E is neither the target's 55 nor the zero of fresh memory, so finding it below proves that
    // the save reached the new file.
    t->memory[0] = 0x3E;
    EXPECT_TRUE(freetask(t));
    EXPECT_EQ(readfile(target), std::string(MEMSIZE, '\x55')) << "target untouched";
    EXPECT_FALSE(fs::is_symlink(tmp.file("Tavro.mem"))) << "replaced by a real file";
    EXPECT_EQ(readfile(tmp.file("Tavro.mem"))[0], '\x3E');
}

TEST(Image, FailedSaveIsReportedAndKeepsThePreviousImage)
{
    FreshTmpdir tmp;
    task85 *t = inittask();
    // A directory where the image should be: the rename cannot replace it.
    fs::create_directory(tmp.file("Tavro.mem"));
    // The file inside keeps the directory from being empty, and shows afterwards that its contents
    // survived.
    writefile(tmp.file("Tavro.mem") + "/keep", "x");
    std::string why;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(freetask(t, &why));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(why.find("Tavro.mem"), std::string::npos) << why;
    // The reason handed back through `why` must also appear on standard error.
    EXPECT_NE(err.find(why), std::string::npos) << err;
    EXPECT_EQ(readfile(tmp.file("Tavro.mem") + "/keep"), "x");
    // No half-written temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

TEST(Image, UnwritableDirectoryIsReported)
{
    const SavedGlobals saved;
    FreshTmpdir tmp;
    task85 *t = inittask();
    // The path is changed only after inittask, which sets mempath itself. The directory `missing`
    // is never made, so the save fails when it creates its file.
    mempath = tmp.file("missing/Tavro.mem");
    std::string why;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(freetask(t, &why));
    // The text is not needed here, but the call ends the capture started above.
    testing::internal::GetCapturedStderr();
    EXPECT_NE(why.find("cannot create"), std::string::npos) << why;
}

TEST(FlagByte, PacksAndUnpacksTheFiveFlags)
{
    task85 t{};
    t.S = 1, t.Z = 0, t.AC = 1, t.P = 1, t.CY = 1;
    // S is 80, AC 10, P 04 and CY 01, which add up to 95; Z would add 40, giving the D5 below.
    EXPECT_EQ(packflags(t), 0x95);
    unpackflags(t, 0xFF);
    // The sum is 5 only if each flag is stored as 1 and not as its bit in the byte.
    EXPECT_EQ(t.S + t.Z + t.AC + t.P + t.CY, 5);
    EXPECT_EQ(packflags(t), 0xD5) << "bits 5, 3 and 1 always read 0";
    unpackflags(t, 0x2A); // only the unused bits
    EXPECT_EQ(packflags(t), 0x00);
}

TEST(MRule, LoadStoreWritesBackToTheAddressItCameFrom)
{
    task85 t{};
    std::uint8_t mem[MEMSIZE] = {};
    t.memory = mem;
    t.H = 0x20, t.L = 0x50;
    mem[0x2050] = 0x12;
    // An instruction that changes H (like MOV H,M) leaves memory as it was.
    withM<MUse::LoadStore>(t, [&] { t.H = t.M; });
    EXPECT_EQ(t.H, 0x12);
    EXPECT_EQ(mem[0x2050], 0x12);
    // After the move H:L is 1250, so a store that took the address from the new H would have put
    // 12 here.
    EXPECT_EQ(mem[0x1250], 0x00);
    // Load-only never writes.
    t.H = 0x20;
    withM<MUse::LoadOnly>(t, [&] { t.M = 0x99; });
    EXPECT_EQ(mem[0x2050], 0x12);
    withM<MUse::LoadStore>(t, [&] { t.M = 0x77; });
    EXPECT_EQ(mem[0x2050], 0x77);
}
