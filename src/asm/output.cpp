// What the assembler gives a person: the diagnostics in the form of
// compilers, the listing, the kit's keys, the one-line summary; and the
// lookups between lines and addresses.
#include "asm/asm.h"
#include "asm/lexer.h"
#include "core/files/hex.h"

#include <algorithm>
#include <cstdio>

namespace {

// Turns an assembly result into text for a person, and finds the line of an address or the address
// for a line. Each function returns its text and writes no file. The result refers to the source
// by line number, byte offset and column, so the functions that show source lines split it again
// with sourcelines and need the very text that was assembled. Entry i of result.lines describes
// source line i + 1, and codeAt[i] says where its bytes begin in result.code.
constexpr const char *DASH = "\u2013";   // between the ends of a range
// Four bytes in hex with spaces between take 11 columns, the width listinghead gives them; a
// larger value needs a wider field there.
constexpr std::size_t LISTING_BYTES = 4; // bytes on one line of the listing
constexpr std::size_t KEY_BYTES = 8;     // bytes on one line of the keys
constexpr int TAB = 8;

std::string plural(int n, const char *word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

// The line with its tabs turned into spaces to the next multiple of 8.
std::string expandtabs(std::string_view line)
{
    std::string out;
    // Columns count from the start of the source line, not of the listing row, so the text keeps
    // its own alignment. At column 3 a tab becomes 5 spaces; at column 8 it becomes 8.
    int column = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            const int spaces = TAB - column % TAB;
            out.append(static_cast<std::size_t>(spaces), ' ');
            column += spaces;
            continue;
        }
        out += c;
        // A UTF-8 character takes one column, whatever its bytes.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++column;
    }
    return out;
}

std::string diagnostictext(const AsmDiagnostic &d, std::string_view name, std::string_view line)
{
    std::string out = std::string(name) + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) +
                      ": " + (d.severity == AsmSeverity::Error ? "error: " : "warning: ") + d.message + "\n";
    out += std::string(line) + "\n";
    // The caret under the column: a tab where the line has one, else a space
    // for each character before it.
    const std::string_view before = line.substr(0, std::min(line.size(), static_cast<std::size_t>(d.offset)));
    // The offset counts bytes while the printed column counts characters. A two-byte é before the
    // fault adds one space, since its second byte is a continuation. An offset past the end puts
    // the caret right after the line's text.
    for (std::size_t i = 0; i < before.size(); ++i) {
        const char c = before[i];
        if (c == '\t')
            out += '\t';
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            out += ' ';
    }
    out += "^\n";
    return out;
}

// The start of a listing line: the address (or blanks), the bytes column
// and the line number (or blanks).
std::string listinghead(const std::string &address, const std::string &bytes, int number)
{
    char buf[64];
    // Number 0 marks a row that carries on the bytes of the row above.
    if (number > 0)
        std::snprintf(buf, sizeof buf, "%-4s  %-11s %5d  ", address.c_str(), bytes.c_str(), number);
    else
        std::snprintf(buf, sizeof buf, "%-4s  %-11s", address.c_str(), bytes.c_str());
    return buf;
}

std::string bytesfrom(const std::vector<std::uint8_t> &code, std::size_t from, std::size_t n)
{
    // The caller must keep from + n within `code`; no bound is checked here.
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text += (i > 0 ? " " : "") + hex2(code[from + i]);
    return text;
}

std::string trimright(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

std::string asmdiagnostic(const AsmDiagnostic &d, std::string_view name, std::string_view source)
{
    // A line number outside the source, such as 0, gives an empty line; the message and the caret
    // are still shown.
    const std::vector<std::string_view> lines = sourcelines(source);
    const std::string_view line = d.line >= 1 && static_cast<std::size_t>(d.line) <= lines.size()
                                      ? lines[static_cast<std::size_t>(d.line) - 1]
                                      : std::string_view();
    return diagnostictext(d, name, line);
}

std::string asmdiagnostics(const AsmResult &result, std::string_view name, std::string_view source)
{
    const std::vector<std::string_view> lines = sourcelines(source);
    std::string out;
    for (const AsmDiagnostic &d : result.diagnostics) {
        const std::string_view line = d.line >= 1 && static_cast<std::size_t>(d.line) <= lines.size()
                                          ? lines[static_cast<std::size_t>(d.line) - 1]
                                          : std::string_view();
        out += diagnostictext(d, name, line);
    }
    return out;
}

std::string asmlisting(const AsmResult &result, std::string_view source)
{
    const std::vector<std::string_view> lines = sourcelines(source);
    std::string out;
    std::size_t next = 0; // the next diagnostic to show
    for (std::size_t i = 0; i < lines.size() && i < result.lines.size(); ++i) {
        const AsmLine &line = result.lines[i];
        const int number = static_cast<int>(i) + 1;
        std::string address, bytes;
        std::size_t shown = 0, total = 0, from = 0;
        switch (line.kind) {
        case AsmLineKind::Instruction:
        case AsmLineKind::Data:
            from = result.codeAt[i];
            // `from` must not exceed the size of the code, because the subtraction is unsigned and
            // would wrap. The minimum keeps the row within the bytes that exist.
            total = std::min<std::size_t>(line.size, result.code.size() - from);
            shown = std::min(total, LISTING_BYTES);
            address = hex4(line.address);
            bytes = bytesfrom(result.code, from, shown);
            break;
        case AsmLineKind::Label:
        case AsmLineKind::Reserve:
        case AsmLineKind::Origin:
            address = hex4(line.address);
            break;
        case AsmLineKind::Equate:
            bytes = "= " + hex4(static_cast<unsigned>(line.value));
            break;
        case AsmLineKind::End:
            // A negative value means that there is no start address to show.
            if (line.value >= 0)
                bytes = "start " + hex4(static_cast<unsigned>(line.value));
            break;
        case AsmLineKind::None:
            break;
        }
        out += trimright(listinghead(address, bytes, number) + expandtabs(lines[i])) + "\n";
        // Long data goes on over the lines after it.
        for (std::size_t k = shown; k < total; k += LISTING_BYTES) {
            // With 10 bytes of data at 4000, the first row shows 4, then 4 follow at 4004 and 2 at
            // 4008.
            const std::size_t n = std::min(LISTING_BYTES, total - k);
            out += trimright(listinghead(hex4(line.address + static_cast<unsigned>(k)),
                                         bytesfrom(result.code, from + k, n), 0)) +
                   "\n";
        }
        for (; next < result.diagnostics.size() && result.diagnostics[next].line <= number; ++next) {
            const AsmDiagnostic &d = result.diagnostics[next];
            out += "*** " + std::string(d.severity == AsmSeverity::Error ? "error" : "warning") +
                   " at column " + std::to_string(d.column) + ": " + d.message + "\n";
        }
    }
    out += "\nSymbols:\n";
    std::size_t width = 0;
    for (const AsmSymbol &s : result.symbols)
        width = std::max(width, s.name.size());
    for (const AsmSymbol &s : result.symbols) {
        std::string row = "  " + s.name + std::string(width - s.name.size() + 2, ' ');
        row += s.value > 0xFFFF ? std::string("10000") : hex4(static_cast<unsigned>(s.value));
        if (s.value < 0)
            row += " (" + std::to_string(s.value) + ")";
        if (s.kind == AsmSymbolKind::Equ)
            row += "  EQU";
        else if (s.kind == AsmSymbolKind::Set)
            row += "  SET";
        out += row + "\n";
    }
    if (result.symbols.empty())
        out += "  none\n";
    out += "\n" + plural(result.errors, "error") + ", " + plural(result.warnings, "warning") + "\n";
    return out;
}

std::string asmkeys(const AsmResult &result)
{
    if (!result.ok())
        return {};
    std::string out;
    // Each block opens with its own address, and rows of up to eight bytes follow. A block of 10
    // bytes at 4000 gives a row of 8 marked # 4000 and a row of 2 marked # 4008.
    for (const AsmBlock &block : result.blocks) {
        out += "ESC S CR CR " + hex4(block.address) + " CR\n";
        for (std::uint32_t k = 0; k < block.size; k += KEY_BYTES) {
            const std::uint32_t n = std::min<std::uint32_t>(KEY_BYTES, block.size - k);
            const auto at = static_cast<std::uint16_t>(block.address + k);
            std::string row;
            for (std::uint32_t j = 0; j < n; ++j)
                row += hex2(result.image.bytes[static_cast<std::uint16_t>(at + j)]) + " CR ";
            out += row + " # " + hex4(at) + "\n";
        }
    }
    // With no block there is no command to end, so the text stays empty, even when a start address
    // is known.
    if (result.blocks.empty())
        return out;
    out += "ESC\n";
    if (result.image.start)
        out += "# run it with ESC G CR CR " + hex4(*result.image.start) + " CR\n";
    return out;
}

std::string asmsummary(std::string_view name, const AsmResult &result)
{
    if (!result.ok()) {
        std::string s = std::string(name) + ": " + plural(result.errors, "error");
        for (const AsmDiagnostic &d : result.diagnostics) {
            if (d.severity == AsmSeverity::Error) {
                s += "; the first, at line " + std::to_string(d.line) + ": " + d.message;
                break;
            }
        }
        return s;
    }
    const ProgramImage &img = result.image;
    std::string s = "Assembled " + std::string(name) + ": ";
    // The range runs to the last address used, so gaps can make it wider than the count: bytes at
    // 4000 to 4002 and at 4010 are 4 bytes, 4000 to 4010.
    if (img.count == 0)
        s += "no bytes";
    else
        s += plural(static_cast<int>(img.count), "byte") + ", " + hex4(img.low) + DASH + hex4(img.high);
    if (img.start)
        s += ", start " + hex4(*img.start);
    return s;
}

int asmlineat(const AsmResult &result, std::uint16_t address)
{
    // Matches only the address where an instruction begins, so an address inside one, or in data,
    // gives 0, which is no line number. Of two instructions at one address the earlier line wins.
    for (std::size_t i = 0; i < result.lines.size(); ++i) {
        const AsmLine &line = result.lines[i];
        if (line.kind == AsmLineKind::Instruction && line.address == address)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

std::optional<std::uint16_t> asmbreakaddress(const AsmResult &result, int line)
{
    // Goes down from the given line to the first instruction, so a comment or a label yields the
    // instruction after it. A line of 0 or less starts at the top; one past the end gives nullopt.
    for (std::size_t i = line > 0 ? static_cast<std::size_t>(line) - 1 : 0; i < result.lines.size(); ++i)
        if (result.lines[i].kind == AsmLineKind::Instruction)
            return result.lines[i].address;
    return std::nullopt;
}
