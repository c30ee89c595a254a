/*
 * Turns clock frequencies and activity counts into text, and frequency text back into a number.
 * The sentences are built in layers: statusline joins endtext, statstext and, when there is one,
 * unemulatedtext, and these rest on grouped, hex4, secondstext and mhztext. Frequencies stay whole
 * kHz and times whole microseconds throughout, so no floating-point rounding enters. statusline
 * also reads the global logpath.
 */
#include "core/cpu/timing.h"

#include "core/cpu/entries.h"
#include "core/cpu/exec.h"
#include "core/files/hex.h"
#include "core/files/image.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char *SEPARATOR = " \u00B7 ";

std::string counted(std::uint64_t n, const char *one, const char *many)
{
    return grouped(n) + " " + (n == 1 ? one : many);
}

} // namespace

bool parseclock(const std::string &text, std::uint32_t &khz)
{
    std::uint64_t whole = 0;
    std::size_t i = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
        // Leaving early keeps a long row of digits from overflowing whole; the exact range check
        // comes later, on the value in kHz.
        if (whole > CLOCK_KHZ_MAX)
            return false;
    }
    const std::size_t wholedigits = i;
    std::uint64_t thousandths = 0;
    std::size_t decimals = 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            // A fourth decimal is refused even when it is 0, so "3.0720" fails.
            if (++decimals > 3)
                return false;
            thousandths = thousandths * 10 + static_cast<std::uint64_t>(text[i] - '0');
        }
    }
    // Digits on one side of the point are enough: "2." and ".5" pass, while "." and an empty text
    // fail.
    if (i != text.size() || wholedigits + decimals == 0)
        return false;
    // Missing decimals count as zeros: "0.5" leaves thousandths at 5, which becomes 50, then 500,
    // so the value is 500 kHz, just in range.
    for (std::size_t d = decimals; d < 3; ++d)
        thousandths *= 10;
    const std::uint64_t value = whole * 1000 + thousandths;
    if (value < CLOCK_KHZ_MIN || value > CLOCK_KHZ_MAX)
        return false;
    // khz is written on success only, so a refused text leaves the caller's frequency as it was.
    khz = static_cast<std::uint32_t>(value);
    return true;
}

std::string mhztext(std::uint32_t khz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u.%03u", khz / 1000, khz % 1000);
    return text;
}

std::string clockrefusal(const std::string &text)
{
    return "\"" + text + "\" is not a clock frequency the kit takes: give a number of MHz " +
           CLOCK_RANGE_TEXT + ".";
}

std::uint64_t tstatemicros(std::uint64_t tstates, std::uint32_t khz)
{
    // tstates × 1000 / khz, rounded, without overflowing the product.
    const std::uint64_t whole = tstates / khz, rest = tstates % khz;
    // The remainder is below khz, so only a small number is multiplied by 1000 before the
    // division; adding khz / 2 rounds to the nearest. For 5,536,273 T-states at 3072 kHz, whole is
    // 1802 and rest 529, giving 1,802,000 + 530,536 / 3072 = 1,802,172. khz must not be 0.
    return whole * 1000 + (rest * 1000 + khz / 2) / khz;
}

std::string secondstext(std::uint64_t tstates, std::uint32_t khz)
{
    const std::uint64_t us = tstatemicros(tstates, khz);
    char text[40];
    std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(us / 1000000),
                  static_cast<unsigned long long>(us % 1000000));
    return text;
}

std::string timelinetext(const activity &a, std::uint32_t khz)
{
    return std::to_string(a.instructions) + " instructions, " + std::to_string(a.tstates) + " T-states, " +
           secondstext(a.tstates, khz) + " s at " + mhztext(khz) + " MHz";
}

std::string statstext(const activity &a, std::uint32_t khz)
{
    return counted(a.instructions, "instruction", "instructions") + SEPARATOR +
           counted(a.tstates, "T-state", "T-states") + SEPARATOR + secondstext(a.tstates, khz) + " s at " +
           mhztext(khz) + " MHz";
}

ActivityEnd runend(int runresult)
{
    switch (runresult) {
    case RUN_RETURNED:
        return ActivityEnd::Returned;
    case RUN_STOPPED:
        return ActivityEnd::Stopped;
    default:
        return ActivityEnd::Interrupted;
    }
}

ActivityEnd stepend(int stepresult)
{
    switch (stepresult) {
    case STEP_AT_STOP:
        return ActivityEnd::StepAtStop;
    case STEP_RETURNED:
        return ActivityEnd::Returned;
    default:
        return ActivityEnd::Stepped;
    }
}

std::string endtext(ActivityEnd how, std::int32_t pc)
{
    switch (how) {
    case ActivityEnd::Returned:
        return "Returned to the monitor";
    case ActivityEnd::Stopped:
        return "Stopped at the stop opcode, " + hex4(pc);
    case ActivityEnd::Interrupted:
        return "Interrupted at " + hex4(pc);
    case ActivityEnd::Stepped:
        return "Stepped to " + hex4(pc);
    case ActivityEnd::StepAtStop:
        return "At the stop opcode, " + hex4(pc);
    case ActivityEnd::Breakpoint:
        return "Breakpoint at " + hex4(pc);
    }
    return {};
}

std::string mnemonictext(std::uint8_t op, const char *const *opnames)
{
    // The kit's texts for opcodes without a mnemonic are no name to show.
    const char *name = opnames != nullptr ? opnames[op] : nullptr;
    if (name == nullptr || std::strcmp(name, "INVALID") == 0 || std::strcmp(name, "??") == 0)
        return {};
    std::string what;
    for (const char *c = name; *c != '\0'; ++c)
        what += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return what;
}

std::string unemulatedtext(const activity &a, const char *const *opnames, const std::string &log)
{
    if (a.unemulated == 0)
        return {};
    std::string what = mnemonictext(a.firstUnemulatedOp, opnames);
    // An opcode without a mnemonic is named by its number, such as "Opcode 08".
    if (what.empty()) {
        char text[16];
        std::snprintf(text, sizeof text, "Opcode %02X", a.firstUnemulatedOp);
        what = text;
    }
    const std::string where = what + " at " + hex4(a.firstUnemulatedAt) + " is not emulated";
    const std::string count = " (" + counted(a.unemulated, "such warning", "such warnings") +
                              ", see the log" + (log.empty() ? "" : " " + log) + ")";
    // Only the first instruction noted decides the wording: a HLT met after some other unemulated
    // opcode adds to the count but does not bring up this advice.
    if (a.firstUnemulatedOp == HLTOPCODE)
        return where + ": the likely reason the program ran on past it; end a program with RST 1, opcode CF" +
               count;
    return where + ": the program went on" + count;
}

std::string statusline(ActivityEnd how, const task85 &t, std::uint32_t khz)
{
    std::string line = endtext(how, t.PC) + SEPARATOR + statstext(t.stats, khz);
    const std::string warning = unemulatedtext(t.stats, t.opnames, logpath);
    return warning.empty() ? line : warning + SEPARATOR + line;
}

std::string grouped(std::uint64_t n)
{
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come make whole groups of three: in 5536273
        // before positions 1 and 4, with 6 and 3 digits left. Testing i > 0 keeps 123 from
        // becoming ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}
