// The example programs in res/examples: each source assembles to exactly
// the bytes and start of the HEX file the kit has shipped until now (kept
// here in examples/), the build's HEX files are those, and one listing is
// checked line for line.
#include "asm/asm.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string SOURCES = TAVRO_EXAMPLE_SOURCES;
const std::string BUILT = TAVRO_EXAMPLES_BUILT;
const std::string FIXTURES = TAVRO_ASM_FIXTURES;
const char *const EXAMPLES[] = {"add-carry", "bcd-add", "block-move", "bubble-sort", "count", "message"};

TEST(Examples, EachAssemblesToTheBytesOfItsShippedHexFile)
{
    for (const char *name : EXAMPLES) {
        SCOPED_TRACE(name);
        const std::string source = readfile(SOURCES + "/" + name + ".asm");
        ASSERT_FALSE(source.empty());
        const AsmResult r = assemble(source);
        ASSERT_TRUE(r.ok()) << asmdiagnostics(r, name, source);
        EXPECT_EQ(r.warnings, 0) << asmdiagnostics(r, name, source);

        const std::string shipped = readfile(FIXTURES + "/examples/" + name + ".hex");
        ProgramImage expected;
        std::string error;
        ASSERT_TRUE(parseihex(shipped, name, expected, error)) << error;
        EXPECT_EQ(r.image.given, expected.given);
        EXPECT_EQ(r.image.bytes, expected.bytes);
        EXPECT_EQ(r.image.start, expected.start);
        // The file itself, record for record, as tavro-asm writes it and
        // as the build made it.
        EXPECT_EQ(ihextext(r.image), shipped);
        EXPECT_EQ(readfile(BUILT + "/" + name + ".hex"), shipped);
        EXPECT_EQ(readfile(BUILT + "/" + name + ".lst"), asmlisting(r, source));
        EXPECT_EQ(readfile(BUILT + "/" + name + ".asm"), source);
    }
}

TEST(Examples, TheCountListingIsAsExpected)
{
    const std::string source = readfile(SOURCES + "/count.asm");
    EXPECT_EQ(asmlisting(assemble(source), source), readfile(FIXTURES + "/golden/count.lst"));
}

} // namespace
