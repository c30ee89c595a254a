// The help page's opcode table: made from the kit's tables, put between the
// page's marks, and the page the build writes is exactly that.
#include "support/tmpdir.h"

#include "core/tools/opref.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". The row opening looked for below cannot overlap itself.
int count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(OpcodeReference, OneRowPerOpcodeWithFormBytesTimeFlagsAndEmulation)
{
    const std::string table = opcodetablehtml();
    // Undefined opcodes need a row as well, or the count falls short of 256. Any further row that
    // opens with a plain data cell would push it over.
    EXPECT_EQ(count(table, "<tr><td>"), 256);
    // A sample with one row or more for each kind of cell. Conditional instructions show two
    // times, the shorter when the condition fails: JNZ takes 7 without the jump and 10 with it. An
    // empty flags cell means no flag changes, and an undefined opcode has a marked word in place
    // of a form.
    for (const char *row : {
             "<tr><td>3A</td><td>LDA addr</td><td>3</td><td>13</td><td></td><td>yes</td></tr>",
             "<tr><td>3E</td><td>MVI A,data</td><td>2</td><td>7</td><td></td><td>yes</td></tr>",
             "<tr><td>80</td><td>ADD B</td><td>1</td><td>4</td><td>S Z AC P CY</td><td>yes</td></tr>",
             "<tr><td>34</td><td>INR M</td><td>1</td><td>10</td><td>S Z AC P</td><td>yes</td></tr>",
             "<tr><td>09</td><td>DAD B</td><td>1</td><td>10</td><td>CY</td><td>yes</td></tr>",
             "<tr><td>C2</td><td>JNZ addr</td><td>3</td><td>7/10</td><td></td><td>yes</td></tr>",
             "<tr><td>C8</td><td>RZ</td><td>1</td><td>6/12</td><td></td><td>yes</td></tr>",
             "<tr><td>CD</td><td>CALL addr</td><td>3</td><td>18</td><td></td><td>yes</td></tr>",
             "<tr><td>D3</td><td>OUT port</td><td>2</td><td>4</td><td></td><td>no</td></tr>",
             "<tr><td>30</td><td>SIM</td><td>1</td><td>4</td><td></td><td>no</td></tr>",
             "<tr><td>08</td><td><em>undefined</em></td><td>1</td><td>4</td><td></td><td>no</td></tr>",
         })
        EXPECT_NE(table.find(row), std::string::npos) << row;
    // The stop opcode is carried out by the drivers: its column says what it does.
    const std::string stop = std::string("<tr><td>CF</td><td>RST 1</td><td>1</td><td>4</td><td></td>") +
                             "<td>stops the run on this kit</td></tr>";
    EXPECT_NE(table.find(stop), std::string::npos) << stop;
}

TEST(OpcodeReference, GoesBetweenTheMarksReplacingWhatStoodThere)
{
    const std::string page =
        std::string("<p>before</p>\n") + OPTABLE_BEGIN + "\n<p>old</p>\n" + OPTABLE_END + "\n<p>after</p>\n";
    std::string out = "untouched";
    ASSERT_TRUE(insertopcodetable(page, out));
    // Both marks stay in the page, so a page already filled can be filled again. A line feed is
    // put after the first mark but none before the second, so the table text has to bring its own.
    EXPECT_EQ(out, std::string("<p>before</p>\n") + OPTABLE_BEGIN + "\n" + opcodetablehtml() + OPTABLE_END +
                       "\n<p>after</p>\n");

    // Marks missing or reversed: nothing is written.
    out = "untouched";
    // The same string goes through all three bad pages: one without marks, one with the end before
    // the beginning, one with no end. A single write in any round would show in the check after
    // it.
    for (const std::string &bad : {std::string("<p>no marks</p>"), std::string(OPTABLE_END) + OPTABLE_BEGIN,
                                   std::string(OPTABLE_BEGIN) + "<p>no end</p>"}) {
        EXPECT_FALSE(insertopcodetable(bad, out)) << bad;
        EXPECT_EQ(out, "untouched");
    }
}

#ifdef TAVRO_HELP_BUILT
// Compiled only when the build names the finished page. The test fills the source page again with
// the current tables and compares the whole text, so a page left over from older tables fails.
TEST(OpcodeReference, TheBuiltHelpPageCarriesTheTableMadeFromTheCode)
{
    std::string want;
    ASSERT_TRUE(insertopcodetable(readfile(TAVRO_HELP_SOURCE), want));
    const std::string built = readfile(TAVRO_HELP_BUILT);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both pages in full; the row
    // counts below then give a short hint at what differs.
    EXPECT_TRUE(built == want) << "the help page beside the program is not the one the tables make";
    EXPECT_EQ(count(built, "<tr><td>"), count(want, "<tr><td>"));
}
#endif

} // namespace
