// The last program activity: a GO run from start to end, or the single steps
// since SSTEP was chosen; what the host is told as each one ends.
#include "keypad.h"

namespace {

class LastActivity : public KeypadTest {
protected:
    // The instructions and T-states the host saw at the end of activity i.
    std::pair<std::uint64_t, std::uint64_t> seen(std::size_t i) const
    {
        return {host.statsAtEnd.at(i).instructions, host.statsAtEnd.at(i).tstates};
    }
    std::pair<std::uint64_t, std::uint64_t> now() const { return {t->stats.instructions, t->stats.tstates}; }
    using counts = std::pair<std::uint64_t, std::uint64_t>;
};

// MVI A,01 (7); MVI B,02 (7); stop.
const std::initializer_list<std::uint8_t> twoloads = {0x3E, 0x01, 0x06, 0x02, 0xCF};

TEST_F(LastActivity, GoThenStepsSinceSstepWasChosen)
{
    poke(0x4000, twoloads);
    press("ESC G CR CR 4000 CR");
    EXPECT_EQ(host.runsStarted, 1);
    ASSERT_EQ(host.ended.size(), 1u);
    EXPECT_EQ(host.ended[0], ActivityEnd::Stopped);
    EXPECT_EQ(seen(0), counts(2, 14));

    // Choosing SSTEP starts a new activity at once, before any step.
    press("ESC G CR S");
    EXPECT_EQ(now(), counts(2, 14));
    press("CR");
    EXPECT_EQ(m.displayText(), "ADDR");
    EXPECT_EQ(now(), counts(0, 0));

    // The steps add up, however many CRs follow; the stop opcode adds nothing.
    press("4000 CR CR CR");
    ASSERT_EQ(host.ended.size(), 4u);
    EXPECT_EQ(host.ended[1], ActivityEnd::Stepped);
    EXPECT_EQ(seen(1), counts(1, 7));
    EXPECT_EQ(seen(2), counts(2, 14));
    EXPECT_EQ(host.ended[3], ActivityEnd::StepAtStop);
    EXPECT_EQ(seen(3), counts(2, 14));
    EXPECT_EQ(host.runsStarted, 1);

    // Keys that run nothing leave the activity alone; the next GO replaces it.
    press("ESC S CR CR 3000 CR 00 CR");
    EXPECT_EQ(now(), counts(2, 14));
    poke(0x4004, {0x00, 0xCF});
    press("ESC G CR CR 4000 CR");
    EXPECT_EQ(host.ended.back(), ActivityEnd::Stopped);
    EXPECT_EQ(now(), counts(3, 18));
}

TEST_F(LastActivity, InterruptedRunKeepsWhatItDid)
{
    // JMP 4000 forever, under a budget of 5,000 instructions.
    poke(0x4000, {0xC3, 0x00, 0x40});
    runcontrol control;
    control.limit = 5000;
    m.control = &control;
    press("ESC G CR CR 4000 CR");
    ASSERT_EQ(host.ended.size(), 1u);
    EXPECT_EQ(host.ended[0], ActivityEnd::Interrupted);
    EXPECT_EQ(seen(0), counts(5000, 50000));
    EXPECT_EQ(m.displayText(), "COMAND=");
}

TEST_F(LastActivity, ReturnFromARunOrAStep)
{
    // CALL 04EA (18 + 10 for the RET there), JMP 081C (10).
    poke(0x4000, {0xCD, 0xEA, 0x04, 0xC3, 0x1C, 0x08});
    press("ESC G CR CR 4000 CR");
    EXPECT_EQ(host.ended.back(), ActivityEnd::Returned);
    EXPECT_EQ(seen(0), counts(3, 38));

    press("ESC G CR S CR 4003 CR CR");
    ASSERT_EQ(host.ended.size(), 3u);
    EXPECT_EQ(host.ended[1], ActivityEnd::Stepped);
    EXPECT_EQ(host.ended[2], ActivityEnd::Returned);
    EXPECT_EQ(seen(2), counts(1, 10));
}

} // namespace
