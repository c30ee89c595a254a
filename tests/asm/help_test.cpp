// The worked example of the help page's section "Writing programs in
// assembly" (and of the README) is what the assembler makes of it: its
// listing, its keys and the report of the slip shown there.
#include "asm/asm.h"
#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string HELP = readfile(TAVRO_HELP_PAGE);

// The text of <pre id="ID">, without the line end after the tag.
std::string pre(const std::string &id)
{
    const std::string open = "<pre id=\"" + id + "\">\n";
    const std::size_t from = HELP.find(open);
    if (from == std::string::npos)
        return "no <pre id=\"" + id + "\">";
    const std::size_t start = from + open.size();
    return HELP.substr(start, HELP.find("</pre>", start) - start);
}

TEST(HelpPage, TheWorkedExampleIsWhatTheAssemblerMakesOfIt)
{
    const std::string source = pre("asm-example-source");
    const AsmResult r = assemble(source);
    ASSERT_TRUE(r.ok()) << asmdiagnostics(r, "letter.asm", source);
    EXPECT_EQ(pre("asm-example-listing"), asmlisting(r, source));
    EXPECT_EQ(pre("asm-example-keys"), asmkeys(r));

    std::string slip = source;
    slip.replace(slip.find("MVI  A,'A'"), 3, "MOV");
    EXPECT_EQ(pre("asm-example-error"), asmdiagnostics(assemble(slip), "letter.asm", slip) +
                                            "tavro-asm: 1 error in letter.asm; nothing written\n");
}

TEST(HelpPage, TheReadmeShowsTheSameExample)
{
    const std::string readme = readfile(TAVRO_README);
    for (const char *id : {"asm-example-source", "asm-example-listing"})
        EXPECT_NE(readme.find(pre(id)), std::string::npos) << id << " differs in the README";
}

} // namespace
