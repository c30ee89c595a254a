// The kit's clock and the texts that report program activity in time: the
// clock frequency and its range, reading it from text, the time a count of
// T-states takes, and the lines the window and tavro-cli show. Any front end
// may use it; no Qt.
#pragma once

#include "core/cpu/task85.h"

#include <cstdint>
#include <string>

// The clock frequency is kept in kHz: the kit's own 3.072 MHz, and what a
// user may set, 0.5 to 20 MHz in steps of 1 kHz.
inline constexpr std::uint32_t CLOCK_KHZ_DEFAULT = 3072;
inline constexpr std::uint32_t CLOCK_KHZ_MIN = 500;
inline constexpr std::uint32_t CLOCK_KHZ_MAX = 20000;

constexpr bool clockinrange(std::uint32_t khz) { return khz >= CLOCK_KHZ_MIN && khz <= CLOCK_KHZ_MAX; }

// Reads a frequency in MHz written as a plain decimal number with at most
// three decimals ("3.072", "2", "0.5"); false for anything else, or a
// frequency out of range.
bool parseclock(const std::string &text, std::uint32_t &khz);

// The frequency in MHz with three decimals: "3.072".
std::string mhztext(std::uint32_t khz);

// What parseclock takes, as the sentences that refuse a frequency say it.
inline constexpr const char *CLOCK_RANGE_TEXT = "from 0.5 to 20 with at most three decimals, such as 3.072";
// Why `text` is refused as a clock frequency: "\"fast\" is not a clock
// frequency the kit takes: give a number of MHz from 0.5 to 20 with at most
// three decimals, such as 3.072."
std::string clockrefusal(const std::string &text);

// The time `tstates` take at `khz`, in microseconds rounded to the nearest.
std::uint64_t tstatemicros(std::uint64_t tstates, std::uint32_t khz);

// That time in seconds with six decimals: "1.802172".
std::string secondstext(std::uint64_t tstates, std::uint32_t khz);

// A whole number with a comma between each group of three digits:
// 5536273 -> "5,536,273".
std::string grouped(std::uint64_t n);

// The text of tavro-cli's TIME line: "N instructions, M T-states, S s at F MHz".
std::string timelinetext(const activity &a, std::uint32_t khz);

// The statistics of the status bar (UTF-8):
// "790,135 instructions · 5,536,273 T-states · 1.802172 s at 3.072 MHz".
std::string statstext(const activity &a, std::uint32_t khz);

// How the last run or single step ended.
enum class ActivityEnd {
    Returned,    // a run or step reached the return-to-monitor entry
    Stopped,     // a run reached the stop opcode
    Interrupted, // a run was stopped from outside or by its budget
    Stepped,     // a step executed an instruction
    StepAtStop,  // a step found the stop opcode and executed nothing
    Breakpoint,  // a run stopped before the instruction at a breakpoint
};
ActivityEnd runend(int runresult);
ActivityEnd stepend(int stepresult);

// "Stopped at the stop opcode, 4012", "Returned to the monitor",
// "Interrupted at 4005", "Stepped to 4003", "At the stop opcode, 4012",
// "Breakpoint at 4005".
std::string endtext(ActivityEnd how, std::int32_t pc);

// The mnemonic of `op` in upper case, as a sentence names an instruction
// ("HLT", "RST 5"), or an empty text for the opcodes whose text is no name
// ("INVALID", "??"). `opnames` are the machine's mnemonic texts.
std::string mnemonictext(std::uint8_t op, const char *const *opnames);

// The sentence about instructions that are not emulated, or an empty text
// when the activity met none: "RST 5 at 4012 is not emulated: the program
// went on (3 such warnings, see the log /tmp/TavroLog.txt)". A HLT, which
// a program means as its end, is named as the likely reason the program
// ran on. `opnames` are the machine's mnemonic texts; `log` the log's path
// (the sentence says "see the log" alone when it is empty).
std::string unemulatedtext(const activity &a, const char *const *opnames, const std::string &log);

// The whole status after a run or step, what matters first: the sentence
// about not-emulated instructions if any, how the run ended, and the
// statistics, joined by " · ". The sentence names the log at logpath.
std::string statusline(ActivityEnd how, const task85 &t, std::uint32_t khz);
