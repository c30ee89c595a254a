/*
 * Points logstream at a temporary file, lets tracetask write one line there and compares it
 * character for character, newline included, with the expected text.
 */
#include "support/tmpdir.h"

#include "core/exec.h"
#include "diag/diag.h"

TEST_F(MachineTest, TraceLineHasTheExactLayout)
{
    poke(0x4000, {0x3E});
    logstream = std::tmpfile();
    tracetask(*t);
    std::rewind(logstream);
    char buf[200] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, logstream), nullptr);
    std::fclose(logstream);
    logstream = stderr;
    EXPECT_STREQ(buf, "PC:4000 SP:20FF  A:00 B:00 C:00 D:00 E:00 H:00 L:00 M:00  CF:0 ZF:0 PF:0  op:3E mvi A\n");
}
