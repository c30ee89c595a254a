// Program files against a tool written elsewhere: srec_cat (Debian's
// srecord) writes Intel HEX from random binaries in layouts of its own, and
// reads back what Tavro saves.
#include "core/files/progfile.h"
#include "support/child.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs srec_cat with `args`; true when it exits with status 0. Its standard
// output (the version text) is of no interest; its complaints on standard
// error stay visible.
bool srecCat(const std::vector<std::string> &args)
{
    ChildSetup setup;
    setup.out.path = "/dev/null";
    const pid_t pid = startchild(SREC_CAT, args, setup);
    return pid > 0 && waitchild(pid) == 0;
}

std::string hexarg(unsigned v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

class SrecCat : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        ASSERT_TRUE(srecCat({"-version"}))
            << SREC_CAT << " does not run; scripts/install-deps installs srecord";
    }

    std::string randomBytes(std::size_t n)
    {
        std::string s(n, '\0');
        for (char &c : s)
            c = static_cast<char>(random() & 0xFF);
        return s;
    }

    std::mt19937 random{20261215};
};

TEST_F(SrecCat, ItsIntelHexLoadsToTheSameBytes)
{
    const struct {
        std::size_t size;
        unsigned address;
        std::vector<std::string> layout; // srec_cat output options
    } cases[] = {
        {1, 0x4000, {}},
        {300, 0x4000, {"-obs=7"}},
        {1000, 0x0000, {"-obs=255", "-line-termination=crlf"}},
        {4096, 0x8123, {"-obs=1", "-address-length=2"}},
        {257, 0xFEFF, {"-obs=32"}}, // the last byte at FFFF
        {65536, 0x0000, {"-obs=64", "-line-termination=crlf"}},
        {123, 0x2000, {"-execution-start-address=0x2010"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes at " + hexarg(c.address));
        const std::string data = randomBytes(c.size);
        const std::string bin = tmp.file("in.bin"), hex = tmp.file("in.hex");
        writefile(bin, data);
        std::vector<std::string> args{bin, "-binary", "-offset", hexarg(c.address), "-o", hex, "-intel"};
        args.insert(args.end(), c.layout.begin(), c.layout.end());
        ASSERT_TRUE(srecCat(args));

        std::memset(t->memory, 0xEE, MEMSIZE);
        t->PC = 0x4000;
        ProgramImage image;
        std::string error;
        ASSERT_TRUE(loadprogram(hex, "in.hex", ProgFormat::IntelHex, 0, *t, image, error)) << error;
        EXPECT_EQ(image.count, c.size);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(t->memory) + c.address, c.size), data);
        if (c.address > 0) {
            EXPECT_EQ(t->memory[c.address - 1], 0xEE);
        }
        if (c.address + c.size < MEMSIZE) {
            EXPECT_EQ(t->memory[c.address + c.size], 0xEE);
        }
        const bool startGiven = c.address == 0x2000;
        EXPECT_EQ(t->PC, startGiven ? 0x2010 : 0x4000);
    }
}

TEST_F(SrecCat, ReadsBackWhatTavroSaves)
{
    const struct {
        unsigned start, end;
    } ranges[] = {{0x4000, 0x40FF}, {0x4000, 0x4000}, {0x1234, 0x1256}, {0xFF00, 0xFFFF}, {0x0000, 0xFFFF}};
    const std::string all = randomBytes(MEMSIZE);
    std::memcpy(t->memory, all.data(), MEMSIZE);
    for (const auto &r : ranges) {
        SCOPED_TRACE(hexarg(r.start) + "-" + hexarg(r.end));
        const std::string hex = tmp.file("out.hex"), back = tmp.file("back.bin");
        std::string error;
        ASSERT_TRUE(saveprogram(hex, "out.hex", ProgFormat::IntelHex, t->memory,
                                static_cast<std::int32_t>(r.start), static_cast<std::int32_t>(r.end), error))
            << error;
        // srec_cat checks every checksum as it reads; the bytes go out from
        // offset 0 of the binary.
        ASSERT_TRUE(srecCat({hex, "-intel", "-offset", "-" + hexarg(r.start), "-o", back, "-binary"}));
        EXPECT_EQ(readfile(back), all.substr(r.start, r.end - r.start + 1));
    }
}

} // namespace
