// The case-file reader: TOML through toml++, then every value checked and
// turned into a CaseFile, with the first fault reported by its line.
#include "grade/cases.h"

#include "core/files/hex.h"
#include "core/files/progfile.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace {

// The position of a name is the numeric value of its CaseReg, used in both directions by registers
// and regname, so this order must match the enum.
constexpr const char *REG_NAMES[] = {"A", "B", "C", "D", "E", "H", "L", "F", "SP", "PC"};
// As with the registers, a name's position is the value of its CaseFlag.
constexpr const char *FLAG_NAMES[] = {"S", "Z", "AC", "P", "CY"};

// Words the type found in a file, article included, to end messages such as "title must be a
// string in quotes, not an integer".
const char *typetext(const toml::node &n)
{
    switch (n.type()) {
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::string:
        return "a string";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a decimal number";
    case toml::node_type::boolean:
        return "a boolean";
    default:
        return "a date or time";
    }
}

// Exactly `digits` hexadecimal digits.
bool fixedhex(std::string_view text, std::size_t digits, std::uint16_t &out)
{
    // The exact length makes "41" and "04100" wrong where four digits are wanted. The callers ask
    // for two or four, so the value fits in 16 bits; `out` is left alone on failure.
    if (text.size() != digits)
        return false;
    unsigned value = 0;
    for (char c : text) {
        const int d = hexdigit(c);
        if (d < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    out = static_cast<std::uint16_t>(value);
    return true;
}

// "case \"no carry\"" for the messages about a case's keys.
std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Reads one file. Every check that fails stores its sentence and returns
// false, so the first fault is the one reported.
class Reader {
public:
    explicit Reader(std::string_view fileName)
        : name(fileName)
    {}

    bool file(const toml::table &root, CaseFile &out);

    std::string error;

private:
    // Returns false so that a check can store its message and leave in one statement; callers pass
    // that false upward without touching the message.
    bool fail(const toml::source_region &where, const std::string &what)
    {
        error = std::string(name) + " line " + std::to_string(where.begin.line) + ": " + what;
        return false;
    }

    bool text(const toml::node &n, const std::string &what, std::string &out)
    {
        if (!n.is_string())
            return fail(n.source(), what + " must be a string in quotes, not " + typetext(n));
        out = n.as_string()->get();
        return true;
    }

    bool count(const toml::node &n, const std::string &what, std::uint64_t lowest, std::uint64_t highest,
               std::uint64_t &out);
    bool address(const toml::node &n, const std::string &what, std::uint16_t &out);
    bool bytes(const toml::table &t, const std::string &what, std::vector<CaseBytes> &out);
    bool registers(const toml::table &t, const std::string &what, std::vector<CaseRegister> &out);
    bool flags(const toml::table &t, std::vector<CaseFlagValue> &out);
    bool tstates(const toml::table &t, CaseTstates &out);
    bool expect(const toml::table &t, const std::string &caseName, CaseExpect &out);
    bool onecase(const toml::table &t, std::size_t number, GradeCase &out);

    // The table at `n`, or a refusal naming `what` it should be.
    const toml::table *table(const toml::node &n, const std::string &what)
    {
        if (const toml::table *t = n.as_table())
            return t;
        fail(n.source(), what + " must be a table, as in " + what + " = { ... }, not " + typetext(n));
        return nullptr;
    }

    // A view, not a copy: the text it was made from must outlive the reader.
    std::string_view name;
};

bool Reader::count(const toml::node &n, const std::string &what, std::uint64_t lowest, std::uint64_t highest,
                   std::uint64_t &out)
{
    if (!n.is_integer())
        return fail(n.source(), what + " must be a whole number, not " + typetext(n));
    const std::int64_t v = n.as_integer()->get();
    // The sign is tested first, because -1 cast to unsigned would become a huge number and the
    // limits would be compared with that.
    if (v < 0 || static_cast<std::uint64_t>(v) < lowest || static_cast<std::uint64_t>(v) > highest)
        return fail(n.source(), what + " must be from " + std::to_string(lowest) + " to " +
                                    std::to_string(highest) + ", not " + std::to_string(v));
    out = static_cast<std::uint64_t>(v);
    return true;
}

bool Reader::address(const toml::node &n, const std::string &what, std::uint16_t &out)
{
    std::string s;
    if (!text(n, what, s))
        return false;
    if (!fixedhex(s, 4, out))
        return fail(n.source(), what + " " + quoted(s) + " must be four hexadecimal digits, as in \"4000\"");
    return true;
}

// Reads a table of memory runs such as 4100 = "12 34", where the key is the address of the first
// byte. Runs may not overlap or pass FFFF, and they come out sorted by address.
bool Reader::bytes(const toml::table &t, const std::string &what, std::vector<CaseBytes> &out)
{
    std::map<std::uint32_t, int> taken; // address -> line that gave it
    for (auto &&[key, value] : t) {
        CaseBytes run;
        // TOML keys are text, so the address needs no quotes in the file but is checked here like
        // any other hex text.
        if (!fixedhex(key.str(), 4, run.address))
            return fail(key.source(), what + " address " + quoted(key.str()) +
                                          " must be four hexadecimal digits, as in \"4100\"");
        std::string s;
        if (!text(value, what + " at " + std::string(key.str()), s))
            return false;
        std::size_t i = 0;
        // Splits the text at blanks and tabs: "12 34" gives the pieces from 0 to 2 and from 3 to
        // 5, so the bytes 12 and 34. "1234" is a single piece of four digits and is refused.
        while (i < s.size()) {
            if (s[i] == ' ' || s[i] == '\t') {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < s.size() && s[end] != ' ' && s[end] != '\t')
                ++end;
            std::uint16_t b = 0;
            if (!fixedhex(std::string_view(s).substr(i, end - i), 2, b))
                return fail(value.source(), what + " at " + std::string(key.str()) + ": " +
                                                quoted(s.substr(i, end - i)) +
                                                " is not a byte; write each byte as two hexadecimal digits, "
                                                "separated by blanks, as in \"12 34\"");
            run.bytes.push_back(static_cast<std::uint8_t>(b));
            i = end;
        }
        if (run.bytes.empty())
            return fail(value.source(), what + " at " + std::string(key.str()) + " gives no bytes");
        // The end may equal 10000 hex, one past the last address: two bytes at FFFE fit, three do
        // not.
        if (run.address + run.bytes.size() > 0x10000)
            return fail(value.source(), what + " at " + std::string(key.str()) + ": " +
                                            std::to_string(run.bytes.size()) + " bytes run past FFFF");
        // Checks single addresses, not just keys: 4100 = "01 02 03" and 4102 = "FF" meet at 4102.
        // It also catches "4a00" beside "4A00", which are different keys to TOML. The 32-bit
        // counter can reach 10000 hex without wrapping.
        for (std::uint32_t a = run.address; a < run.address + run.bytes.size(); ++a) {
            if (!taken.emplace(a, static_cast<int>(key.source().begin.line)).second) {
                char at[8];
                std::snprintf(at, sizeof at, "%04X", a);
                return fail(key.source(), what + ": address " + at + " is given twice");
            }
        }
        out.push_back(std::move(run));
    }
    // The text of the keys does not give this order: "4B00" sorts before "4a00" as characters,
    // though its address is higher.
    std::sort(out.begin(), out.end(),
              [](const CaseBytes &x, const CaseBytes &y) { return x.address < y.address; });
    return true;
}

// Reads a table of register values. Names must match in upper case, and the number of digits
// depends on the register's width.
bool Reader::registers(const toml::table &t, const std::string &what, std::vector<CaseRegister> &out)
{
    for (auto &&[key, value] : t) {
        const auto *found = std::find(std::begin(REG_NAMES), std::end(REG_NAMES), key.str());
        if (found == std::end(REG_NAMES))
            return fail(key.source(), what + ": unknown register " + quoted(key.str()) +
                                          "; the registers are A, B, C, D, E, H, L, F, SP and PC");
        // The offset in the name table is the register's enum value.
        const auto reg = static_cast<CaseReg>(found - std::begin(REG_NAMES));
        const std::size_t digits = widereg(reg) ? 4 : 2;
        const std::string example = widereg(reg) ? "\"20FF\"" : "\"46\"";
        // Without quotes, TOML would read 46 as a decimal number, so only a string is taken as
        // hex.
        if (!value.is_string())
            return fail(value.source(),
                        what + ": " + std::string(key.str()) + " must be hexadecimal in quotes, as in " +
                            std::string(key.str()) + " = " + example + ", not " + typetext(value));
        const std::string &s = value.as_string()->get();
        std::uint16_t v = 0;
        if (!fixedhex(s, digits, v))
            return fail(value.source(), what + ": " + std::string(key.str()) + " " + quoted(s) + " must be " +
                                            (digits == 4 ? "four" : "two") + " hexadecimal digits, as in " +
                                            example);
        out.push_back({reg, v});
    }
    // Puts the registers in enum order, whatever order the file gave. TOML allows a key once per
    // table, so there are no equal entries to order.
    std::sort(out.begin(), out.end(),
              [](const CaseRegister &x, const CaseRegister &y) { return x.reg < y.reg; });
    return true;
}

bool Reader::flags(const toml::table &t, std::vector<CaseFlagValue> &out)
{
    for (auto &&[key, value] : t) {
        const auto *found = std::find(std::begin(FLAG_NAMES), std::end(FLAG_NAMES), key.str());
        if (found == std::end(FLAG_NAMES))
            return fail(key.source(), "expect.flags: unknown flag " + quoted(key.str()) +
                                          "; the flags are S, Z, AC, P and CY");
        // Both spellings are taken: CY = true and CY = 1 each store 1. Other integers are refused
        // rather than read as true.
        std::uint8_t v = 0;
        if (value.is_boolean()) {
            v = value.as_boolean()->get() ? 1 : 0;
        } else if (value.is_integer() && (value.as_integer()->get() == 0 || value.as_integer()->get() == 1)) {
            v = static_cast<std::uint8_t>(value.as_integer()->get());
        } else {
            return fail(value.source(), "expect.flags: " + std::string(key.str()) + " must be 0 or 1");
        }
        out.push_back({static_cast<CaseFlag>(found - std::begin(FLAG_NAMES)), v});
    }
    std::sort(out.begin(), out.end(),
              [](const CaseFlagValue &x, const CaseFlagValue &y) { return x.flag < y.flag; });
    return true;
}

// Fills in the limits on T-states. Single values are checked in the loop, and the rules between
// keys after it, once all of them are known.
bool Reader::tstates(const toml::table &t, CaseTstates &out)
{
    // Two to the power 62 is still within TOML's signed 64-bit integers.
    const std::uint64_t most = std::uint64_t{1} << 62;
    for (auto &&[key, value] : t) {
        std::uint64_t v = 0;
        const std::string k(key.str());
        if (k != "min" && k != "max" && k != "exact")
            return fail(key.source(),
                        "expect.tstates: unknown key " + quoted(k) + "; give min, max or exact");
        if (!count(value, "expect.tstates." + k, 0, most, v))
            return false;
        // An exact count is stored as both limits: exact = 200 gives min 200 and max 200, and the
        // flag set below tells it from a range that happens to have equal ends.
        if (k == "min")
            out.min = v;
        else if (k == "max")
            out.max = v;
        else
            out.min = out.max = v;
    }
    const bool exact = t.contains("exact");
    // This comes before the comparison of min and max, because with exact beside them the stored
    // limits would depend on which key was read last.
    if (exact && t.size() > 1)
        return fail(t.source(), "expect.tstates: exact stands alone, without min or max");
    if (t.empty())
        return fail(t.source(), "expect.tstates gives none of min, max and exact");
    // Equal limits pass; min 300 with max 200 is refused, since no run could meet both.
    if (out.min && out.max && *out.min > *out.max)
        return fail(t.source(), "expect.tstates: min " + std::to_string(*out.min) + " is more than max " +
                                    std::to_string(*out.max));
    out.exact = exact;
    return true;
}

// Reads what a case expects. A key that is absent leaves its member of `out` as it was, and
// `caseName` serves only the message about an unknown key.
bool Reader::expect(const toml::table &t, const std::string &caseName, CaseExpect &out)
{
    for (auto &&[key, value] : t) {
        const std::string k(key.str());
        if (k == "memory") {
            const toml::table *m = table(value, "expect.memory");
            if (m == nullptr || !bytes(*m, "expect.memory", out.memory))
                return false;
        } else if (k == "registers") {
            const toml::table *r = table(value, "expect.registers");
            if (r == nullptr || !registers(*r, "expect.registers", out.registers))
                return false;
        } else if (k == "flags") {
            const toml::table *f = table(value, "expect.flags");
            if (f == nullptr || !flags(*f, out.flags))
                return false;
        } else if (k == "ends") {
            std::string how;
            if (!text(value, "expect.ends", how))
                return false;
            if (how == "stop")
                out.ends = CaseEnd::Stop;
            else if (how == "monitor")
                out.ends = CaseEnd::Monitor;
            else
                return fail(value.source(),
                            "expect.ends must be \"stop\" or \"monitor\", not " + quoted(how));
        } else if (k == "tstates") {
            const toml::table *ts = table(value, "expect.tstates");
            if (ts == nullptr || !tstates(*ts, out.tstates))
                return false;
        } else if (k == "display") {
            std::string shown;
            if (!text(value, "expect.display", shown))
                return false;
            // The length is counted in bytes. A character beyond ASCII takes several, but the
            // check below refuses those in any event.
            if (shown.size() > DISPLAY_CHARS)
                return fail(value.source(), "expect.display " + quoted(shown) + " is longer than the " +
                                                std::to_string(DISPLAY_CHARS) +
                                                " characters the display shows");
            // Bytes from 80 hex up fail whether char is signed or not: as negative numbers they
            // are below 20 hex, as positive ones above 7E.
            for (char c : shown)
                if (c < 0x20 || c > 0x7E)
                    return fail(value.source(), "expect.display " + quoted(shown) +
                                                    " holds a character the display does not show; use "
                                                    "letters, digits, blanks and ASCII signs");
            out.display = shown;
        } else {
            return fail(key.source(), "unknown key " + quoted("expect." + k) + " in case " +
                                          quoted(caseName) +
                                          "; expect has memory, registers, flags, ends, tstates and display");
        }
    }
    return true;
}

// Reads one [[case]] table. `number` counts from 1 and identifies the case in messages while it
// has no usable name.
bool Reader::onecase(const toml::table &t, std::size_t number, GradeCase &out)
{
    out.line = static_cast<int>(t.source().begin.line);
    // The name is read ahead of the other keys, because the messages about those keys quote it.
    if (const toml::node *n = t.get("name")) {
        if (!text(*n, "name", out.name))
            return false;
        if (out.name.find_first_not_of(" \t") == std::string::npos)
            return fail(n->source(), "the name of case " + std::to_string(number) + " is empty");
    } else {
        return fail(t.source(), "case " + std::to_string(number) +
                                    " has no name; give it one, as in name = \"no carry\"");
    }
    for (auto &&[key, value] : t) {
        const std::string k(key.str());
        if (k == "name") {
            continue;
        } else if (k == "points") {
            if (!value.is_integer() && !value.is_floating_point())
                return fail(value.source(), std::string("points must be a number, not ") + typetext(value));
            // points = 2 and points = 2.5 are different types in TOML, so both are brought to
            // double here.
            const double p = value.is_integer() ? static_cast<double>(value.as_integer()->get())
                                                : value.as_floating_point()->get();
            // TOML also has inf and nan as decimal numbers. The comparisons alone would let nan
            // through, since it is neither below 0 nor above the limit.
            if (!std::isfinite(p) || p < 0 || p > 1e6)
                return fail(value.source(), "points must be from 0 to 1000000");
            out.points = p;
        } else if (k == "memory") {
            const toml::table *m = table(value, "memory");
            if (m == nullptr || !bytes(*m, "memory", out.memory))
                return false;
        } else if (k == "registers") {
            const toml::table *r = table(value, "registers");
            if (r == nullptr || !registers(*r, "registers", out.registers))
                return false;
        } else if (k == "expect") {
            const toml::table *e = table(value, "expect");
            if (e == nullptr || !expect(*e, out.name, out.expect))
                return false;
        } else {
            return fail(key.source(), "unknown key " + quoted(k) + " in case " + quoted(out.name) +
                                          "; a case has name, points, memory, registers and expect");
        }
    }
    return true;
}

// Checks the top-level keys first, then the cases in the order of the file.
bool Reader::file(const toml::table &root, CaseFile &out)
{
    for (auto &&[key, value] : root) {
        const std::string k(key.str());
        if (k == "title") {
            if (!text(value, "title", out.title))
                return false;
        } else if (k == "start") {
            std::uint16_t start = 0;
            if (!address(value, "start", start))
                return false;
            out.start = start;
        } else if (k == "limit") {
            // The lowest limit is 1, so a file cannot ask for runs of no length.
            if (!count(value, "limit", 1, CASE_LIMIT_MAX, out.limit))
                return false;
        } else if (k != "case") {
            // "case" passes through this loop without a check and is handled below.
            return fail(key.source(), "unknown key " + quoted(k) +
                                          "; a case file has title, start, limit and [[case]] tables");
        }
    }
    const toml::node *cases = root.get("case");
    const toml::array *list = cases != nullptr ? cases->as_array() : nullptr;
    // A single-bracket [case] makes a table instead of an array, so it is refused here with a hint
    // about the brackets.
    if (cases != nullptr && (list == nullptr || !list->is_array_of_tables()))
        return fail(cases->source(), "each case is a table of its own under [[case]], with two brackets");
    if (list == nullptr || list->empty()) {
        // There is no node to point at when cases are missing, so this message carries no line
        // number.
        error = std::string(name) + ": no cases; give each under a [[case]] line";
        return false;
    }
    std::set<std::string> names;
    for (std::size_t i = 0; i < list->size(); ++i) {
        GradeCase c;
        // as_table cannot give null here, because the list was checked to hold nothing but tables.
        if (!onecase(*list->get(i)->as_table(), i + 1, c))
            return false;
        // Names are compared exactly, so "Carry" and "carry" count as two.
        if (!names.insert(c.name).second)
            return fail(list->get(i)->source(),
                        "a second case named " + quoted(c.name) + "; every case needs a name of its own");
        out.cases.push_back(std::move(c));
    }
    return true;
}

// Refuses the text that toml++ 3.3 (Debian's) must not see: its test for
// non-ASCII white space has no answer for most code points from U+00A1 to
// U+0499 and from U+FB26 to U+FEFE (undefined behaviour). It is asked about
// a character outside strings and comments, where TOML allows no character
// beyond ASCII anyway, and about the first one after a line-ending
// backslash in a multi-line string, or after a backslash at all. A value
// without quotes (a number, a date, true) is read ahead up to the next
// blank, comma, bracket or comment, quotes and all, before it is known to be
// wrong, so a character beyond ASCII anywhere in that stretch is asked
// about too. So those are refused here, with their line, and nothing else
// is: no valid file has such a character in those places.
bool fitfortoml(std::string_view text, std::string_view name, std::string &error)
{
    // At the end of a multi-line string: up to two quotes of the string's
    // own may stand before the three that end it. How far past the first
    // the end lies.
    const auto closing = [](std::string_view at, char quote) {
        // Called where at least three quotes stand. Four quotes are one of the string's own plus
        // the closing three, and the result 3 moves `i` to the last of them; the count stops at
        // five, the most that can belong together.
        std::size_t n = 0;
        while (n < at.size() && n < 5 && at[n] == quote)
            ++n;
        return n - 1;
    };
    // Where the scan is: outside strings, in a comment, or in one of TOML's four kinds of string.
    // The kinds differ in whether a backslash escapes and whether a line end is allowed.
    enum class In { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral };
    In in = In::Plain;
    int line = 1;
    // Outside strings: whether a value comes next (after "=", in an array),
    // and the arrays and inline tables open around it.
    bool value = false;
    // One '[' or '{' for each open array or inline table, the innermost last. It decides what a
    // comma leads to: another value in an array, another key in a table.
    std::string nest;
    // In UTF-8 every byte of a character beyond ASCII has its top bit set, so testing single bytes
    // is enough.
    const auto nonascii = [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; };
    const auto refuse = [&](const char *what) {
        error = std::string(name) + " line " + std::to_string(line) + ": " + what;
        return false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const std::string_view rest = text.substr(i);
        if (c == '\n') {
            ++line;
            // Comments and single-line strings cannot go past a line end. An unclosed string is
            // left for toml++ to report, and the scan goes on from plain text.
            if (in == In::Comment || in == In::Basic || in == In::Literal)
                in = In::Plain;
            // Inside an open array a value may still follow on the next line, so the flag is
            // cleared only when nothing is open.
            if (in == In::Plain && nest.empty())
                value = false;
            continue;
        }
        switch (in) {
        case In::Plain:
            // Three quotes are tested before one, or the opening of a multi-line string would look
            // like an empty string and a new one. A '[' opens an array only where a value is due;
            // otherwise it begins a table header. After '{' a key comes next, so the flag goes
            // off.
            if (c == '#')
                in = In::Comment;
            else if (rest.substr(0, 3) == "\"\"\"")
                in = In::MultiBasic, i += 2;
            else if (rest.substr(0, 3) == "'''")
                in = In::MultiLiteral, i += 2;
            else if (c == '"')
                in = In::Basic;
            else if (c == '\'')
                in = In::Literal;
            else if (c == '=')
                value = true;
            else if (c == '[' && value)
                nest.push_back('[');
            else if (c == '{' && value)
                nest.push_back('{'), value = false;
            else if (c == ',')
                value = !nest.empty() && nest.back() == '[';
            else if (c == ']' || c == '}') {
                // Pops only the matching bracket. In a = [1, {b = 2}] the stack grows to "[{",
                // then '}' and ']' take it back to empty.
                if (!nest.empty() && nest.back() == (c == ']' ? '[' : '{'))
                    nest.pop_back();
                value = false;
            } else if (value && c != ' ' && c != '\t' && c != '\r') {
                // A value without quotes, up to where its reading stops.
                const std::size_t end = std::min(text.find_first_of(" \t\r\n,]}#", i), text.size());
                if (std::any_of(text.begin() + static_cast<std::ptrdiff_t>(i),
                                text.begin() + static_cast<std::ptrdiff_t>(end), nonascii))
                    return refuse("a character beyond ASCII in a value without quotes");
                // The loop's own step then lands on the character that ended the value, so a comma
                // or bracket is still seen.
                i = end - 1;
            } else if (nonascii(c))
                return refuse("a character beyond ASCII outside quotes and comments");
            break;
        case In::Comment:
            break;
        case In::Literal:
            // Literal strings have no escapes, so the next single quote ends the string even after
            // a backslash.
            if (c == '\'')
                in = In::Plain;
            break;
        case In::MultiLiteral:
            if (rest.substr(0, 3) == "'''") {
                // Moves to the last closing quote, so that quotes of the ending are not taken for
                // the start of a new string.
                i += closing(rest, '\'');
                in = In::Plain;
            }
            break;
        // Both kinds of double-quoted string share the backslash rules below; they differ in what
        // ends them and in the line-ending backslash.
        case In::Basic:
        case In::MultiBasic:
            if (c == '"' && in == In::Basic) {
                in = In::Plain;
            } else if (in == In::MultiBasic && rest.substr(0, 3) == "\"\"\"") {
                i += closing(rest, '"');
                in = In::Plain;
            } else if (c == '\\') {
                const auto blank = [&](std::size_t at) {
                    return at < text.size() &&
                           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r');
                };
                // `next` is the character toml++ would look at after the backslash, once the
                // blanks of a line-ending one are passed.
                std::size_t next = i + 1;
                // A line-ending backslash skips the blanks and line ends
                // after it; the character after them is read as usual.
                const bool lineending = in == In::MultiBasic && blank(next);
                if (lineending)
                    while (blank(next))
                        line += text[next++] == '\n';
                // Tested for both forms of backslash, before `i` moves past the character.
                if (next < text.size() && nonascii(text[next]))
                    return refuse("a character beyond ASCII right after a backslash, or after a line-ending "
                                  "backslash; write it without the backslash");
                if (lineending) {
                    // One step back, so the loop reads the character at `next` itself; it may be
                    // another backslash or the quotes that end the string.
                    i = next - 1;
                } else if (next < text.size()) {
                    // Skipping the escaped character keeps the quote in "a\"b" from ending the
                    // string, and the second backslash in "a\\" from escaping the closing quote.
                    i = next; // the escaped character, a quote perhaps
                    // The main loop does not see a line end skipped here, so it is counted now to
                    // keep later line numbers right.
                    line += text[next] == '\n';
                }
            }
            break;
        }
    }
    // True means that toml++ may be given the text, not that the text is valid TOML; syntax faults
    // are left to the parser.
    return true;
}

} // namespace

const char *regname(CaseReg r) { return REG_NAMES[static_cast<int>(r)]; }
const char *flagname(CaseFlag f) { return FLAG_NAMES[static_cast<int>(f)]; }

// The sum of the points of all cases; a file without cases gives 0.
double CaseFile::maxscore() const
{
    double total = 0;
    for (const GradeCase &c : cases)
        total += c.points;
    return total;
}

// Works in three stages: the character check, toml++'s parse, then Reader's check of the values.
// The first stage to fail supplies the message.
bool parsecases(std::string_view text, std::string_view name, CaseFile &out, std::string &error)
{
    if (!fitfortoml(text, name, error))
        return false;
    toml::table root;
    try {
        // toml++ reports a syntax error by throwing; it is caught here and turned into the same
        // "NAME line N:" form that Reader uses.
        root = toml::parse(text, name);
    } catch (const toml::parse_error &e) {
        std::string what(e.description());
        error = std::string(name) + " line " + std::to_string(e.source().begin.line) + ": " + what;
        return false;
    }
    Reader reader(name);
    // Built in a local and moved out at the end, so a fault halfway through leaves the caller's
    // CaseFile unchanged.
    CaseFile file;
    if (!reader.file(root, file)) {
        error = reader.error;
        return false;
    }
    out = std::move(file);
    return true;
}

bool readcases(const std::string &path, CaseFile &out, std::string &error)
{
    std::string data;
    // The program files' reader has the rules wanted here too: a regular
    // file, read whole, not empty, its errors naming it.
    if (!readprogfile(path, path, data, error))
        return false;
    // The path also serves as the name in messages, so a fault reads as "PATH line N: ...".
    return parsecases(data, path, out, error);
}
