/*
 * Turns the machine's state into display data and applies edits typed into a debugger. Two
 * constant tables pair each register and flag with its accessor, so a front end can loop over them
 * without knowing the machine's fields. The breakpoint set holds one flag per address plus a
 * running count, which its listing and the driver's pointer rely on. Instruction rows combine
 * disassembly, opcode notes and breakpoint marks, and the text helpers format the results.
 * Addresses are cut to 16 bits, so views run on from FFFF to 0000.
 */
#include "monitor/debugview.h"

#include "core/files/hex.h"
#include "core/tools/disasm.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// The field is a template argument, so the lambdas capture nothing and convert to the plain
// function pointers that `DebugRegister` stores. A value wider than a byte loses its upper bits
// when set.
template <std::uint8_t task85::*reg>
constexpr DebugRegister byteRegister(std::string_view name, std::string_view description)
{
    return {name, description, 2, [](const task85 &t) -> unsigned { return t.*reg; },
            [](task85 &t, unsigned v) { t.*reg = static_cast<std::uint8_t>(v); }};
}

template <std::uint8_t task85::*high, std::uint8_t task85::*low>
constexpr DebugRegister pairRegister(std::string_view name, std::string_view description)
{
    return {name, description, 4, [](const task85 &t) -> unsigned { return pairaddr(t.*high, t.*low); },
            [](task85 &t, unsigned v) {
                // The first-named register takes the high byte: setting BC to 1234 puts 12 in B
                // and 34 in C.
                t.*high = static_cast<std::uint8_t>(v >> 8);
                t.*low = static_cast<std::uint8_t>(v);
            }};
}

// These fields are 32 bits wide, so both directions cut the value to 16 bits.
template <std::int32_t task85::*reg>
constexpr DebugRegister wordRegister(std::string_view name, std::string_view description)
{
    return {name, description, 4, [](const task85 &t) -> unsigned { return addr16(t.*reg); },
            [](task85 &t, unsigned v) { t.*reg = static_cast<std::int32_t>(v & 0xFFFF); }};
}

// The order here is the order shown. Pairs hold no value of their own: they read and write the
// same fields as the single registers, so a front end must refresh B and C after an edit of BC,
// and the other way round.
constexpr std::array<DebugRegister, 12> REGISTERS{{
    byteRegister<&task85::A>("A", "Accumulator A"),
    byteRegister<&task85::B>("B", "Register B"),
    byteRegister<&task85::C>("C", "Register C"),
    byteRegister<&task85::D>("D", "Register D"),
    byteRegister<&task85::E>("E", "Register E"),
    byteRegister<&task85::H>("H", "Register H"),
    byteRegister<&task85::L>("L", "Register L"),
    pairRegister<&task85::B, &task85::C>("BC", "Register pair BC"),
    pairRegister<&task85::D, &task85::E>("DE", "Register pair DE"),
    pairRegister<&task85::H, &task85::L>("HL", "Register pair HL"),
    wordRegister<&task85::PC>("PC", "Program counter PC"),
    wordRegister<&task85::SP>("SP", "Stack pointer SP"),
}};

constexpr std::array<DebugFlag, 5> FLAGS{{
    {"S", "Sign flag S", &task85::S},
    {"Z", "Zero flag Z", &task85::Z},
    {"AC", "Auxiliary carry flag AC", &task85::AC},
    {"P", "Parity flag P", &task85::P},
    {"CY", "Carry flag CY", &task85::CY},
}};

// The printable characters of the ASCII column.
constexpr std::uint8_t FIRST_PRINTABLE = 0x20;
constexpr std::uint8_t LAST_PRINTABLE = 0x7E;

// Pads with zeros to `digits`, which is a minimum and cuts nothing off. The buffer has room for
// seven digits; the callers here ask for 2 or 4.
std::string hex(unsigned value, int digits)
{
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

} // namespace

// The span points into a constant table with static lifetime, so callers may keep it.
std::span<const DebugRegister> debugRegisters() { return REGISTERS; }
std::span<const DebugFlag> debugFlags() { return FLAGS; }

std::optional<unsigned> parseHexField(std::string_view text, int digits)
{
    // Tested before the cast below, which would turn a negative count into a huge unsigned one.
    if (digits <= 0)
        return std::nullopt;
    const std::optional<std::uint32_t> value = parsehex(text, static_cast<std::size_t>(digits));
    if (!value)
        return std::nullopt;
    return static_cast<unsigned>(*value);
}

// ---------------------------------------------------------------------------
// Breakpoints

BreakpointSet::BreakpointSet()
    : flags(MEMSIZE, 0)
{}

void BreakpointSet::toggle(std::uint16_t at)
{
    flags[at] = flags[at] != 0 ? 0 : 1;
    // `count` must follow every change of a flag: `empty` and `driverFlags` look at it alone, and
    // `list` stops by it.
    count += flags[at] != 0 ? 1 : -1;
}

void BreakpointSet::clear()
{
    std::fill(flags.begin(), flags.end(), 0);
    count = 0;
}

std::vector<std::uint16_t> BreakpointSet::list() const
{
    std::vector<std::uint16_t> at;
    // Goes through the addresses in ascending order and stops once `count` flags are found, so an
    // empty set costs no scan. The counter is wider than an address so that it can pass FFFF.
    for (std::uint32_t a = 0; a < MEMSIZE && at.size() < static_cast<std::size_t>(count); ++a)
        if (flags[a] != 0)
            at.push_back(static_cast<std::uint16_t>(a));
    return at;
}

std::string breakpointsText(const BreakpointSet &breakpoints)
{
    const std::vector<std::uint16_t> at = breakpoints.list();
    if (at.empty())
        return "Breakpoints: none";
    std::string text = "Breakpoints: ";
    for (std::size_t i = 0; i < at.size(); ++i)
        text += (i > 0 ? ", " : "") + hex(at[i], 4);
    return text;
}

// ---------------------------------------------------------------------------
// Instructions and memory

std::vector<InstructionRow> instructionRows(const task85 &t, const BreakpointSet &breakpoints, int rows)
{
    std::vector<InstructionRow> out;
    std::uint16_t at = addr16(t.PC);
    for (int row = 0; row < rows; ++row) {
        const disassembly d = disassemble(t.memory, at);
        // A breakpoint is marked only on the row whose instruction starts at its address, not when
        // it lies on an operand byte.
        InstructionRow r{at, {}, d.text, row == 0, breakpoints.has(at)};
        // The cast wraps each operand's address: a two-byte instruction at FFFF shows the bytes of
        // FFFF and 0000, and the next row starts at 0001.
        for (int i = 0; i < d.length; ++i)
            r.bytes += (i > 0 ? " " : "") + hex(t.memory[static_cast<std::uint16_t>(at + i)], 2);
        if (const char *note = instructionnote(t.memory[at]))
            r.text += std::string("  ; ") + note;
        out.push_back(std::move(r));
        at = static_cast<std::uint16_t>(at + d.length);
    }
    return out;
}

// Leaves out the instruction bytes, but a note on the opcode is spoken because it is part of
// `text`.
std::string instructionSpoken(const InstructionRow &row)
{
    std::string spoken = hex(row.address, 4) + " " + row.text;
    if (row.atPC)
        spoken += ", at PC";
    if (row.breakpoint)
        spoken += ", breakpoint";
    return spoken;
}

// `fixed` matters only for `Address`; the other choices read the register anew at each call, so
// the view moves with it.
std::uint16_t followedAddress(const task85 &t, MemoryFollow follow, std::uint16_t fixed)
{
    switch (follow) {
    case MemoryFollow::PC:
        return addr16(t.PC);
    case MemoryFollow::HL:
        return hladdr(t);
    case MemoryFollow::SP:
        return addr16(t.SP);
    case MemoryFollow::Address:
        break;
    }
    return fixed;
}

// Starts exactly at `at`, without rounding down to a row boundary, and gives one character per
// byte so that the columns line up with the bytes.
std::string memoryAscii(const task85 &t, std::uint16_t at)
{
    std::string text;
    for (int i = 0; i < MEMORY_ROW_BYTES; ++i) {
        const std::uint8_t b = t.memory[static_cast<std::uint16_t>(at + i)];
        text += b >= FIRST_PRINTABLE && b <= LAST_PRINTABLE ? static_cast<char>(b) : '.';
    }
    return text;
}
