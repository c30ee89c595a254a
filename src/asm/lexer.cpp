// Cutting a source line into tokens, reading numbers and strings, and naming
// the characters that do not belong.
#include "asm/lexer.h"

#include <array>
#include <cstdio>

namespace {

// Cuts a source line from left to right and turns the first character or number it cannot take
// into a place and a message. lexline drives this: the small character tests choose the kind of
// token, numbervalue checks a number while it is cut, and decode, lookalike, foreign and stray
// word the complaint about a misplaced character. sourcelines supplies lines in the form lexline
// expects. A token carries no value, so numbervalue and stringvalue work it out from the token's
// text. Lines and tokens are views, so the source text must outlive both.
bool isletter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isdigit(char c) { return c >= '0' && c <= '9'; }
bool namestart(char c) { return isletter(c) || c == '?' || c == '@' || c == '_'; }
bool namechar(char c) { return namestart(c) || isdigit(c); }
// A carriage return is blank because sourcelines takes off only one per line: a line ending in CR
// CR LF still reaches lexline with a CR at its end.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A character a string may hold: printable ASCII and the tab.
bool stringchar(unsigned char c) { return c == '\t' || (c >= 0x20 && c < 0x7F); }

// The code point at `at` of `s` and its length in bytes; length 0 when the
// bytes there are not UTF-8.
struct Decoded {
    char32_t code = 0;
    int length = 0;
};

// Needs `at` below s.size(), because the lead byte is read unchecked. The lead byte gives the
// length and the top bits of the code, and each following byte adds six bits: EF BC 8C starts as
// 0F, becomes 3FC after BC and FF0C after 8C. Callers must test for length 0 before they advance
// by it, or they would stand still.
Decoded decode(std::string_view s, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(s[at]);
    int length = 0;
    char32_t code = 0;
    if (lead < 0x80)
        return {lead, 1};
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return {};
    }
    // A character cut off by the end of the text is refused here, before the loop can read past
    // it.
    if (at + static_cast<std::size_t>(length) > s.size())
        return {};
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80)
            return {};
        code = code << 6 | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and values past Unicode are not UTF-8.
    static constexpr std::array<char32_t, 5> LEAST = {0, 0, 0x80, 0x800, 0x10000};
    // LEAST is indexed by length, so its entries 0 and 1 are padding. C0 AF decodes to 2F, below
    // the 80 that two bytes must reach, and is refused.
    if (code < LEAST[static_cast<std::size_t>(length)] || (code >= 0xD800 && code <= 0xDFFF) ||
        code > 0x10FFFF)
        return {};
    return {code, length};
}

struct LookAlike {
    char32_t code;
    // Brings its own article, because the messages set it into a sentence as it stands.
    const char *name;
    const char *looks; // the character it looks like; "" for an invisible one
};

// Characters that text copied from a PDF, a word processor or a web page
// brings along in place of the ones the assembler reads. The full-width
// forms of ASCII (FF01 to FF5E) are found by their code.
constexpr std::array<LookAlike, 56> LOOKALIKES = {{
    {0x00A0, "a no-break space", " "},
    {0x00B4, "an acute accent", "'"},
    {0x00D7, "a multiplication sign", "*"},
    {0x00F7, "a division sign", "/"},
    {0x02B9, "a modifier letter prime", "'"},
    {0x02BC, "a modifier letter apostrophe", "'"},
    {0x037E, "a Greek question mark", ";"},
    {0x0391, "a Greek capital alpha", "A"},
    {0x0392, "a Greek capital beta", "B"},
    {0x0395, "a Greek capital epsilon", "E"},
    {0x0397, "a Greek capital eta", "H"},
    {0x039C, "a Greek capital mu", "M"},
    {0x039D, "a Greek capital nu", "N"},
    {0x039F, "a Greek capital omicron", "O"},
    {0x03A1, "a Greek capital rho", "P"},
    {0x03A4, "a Greek capital tau", "T"},
    {0x03A7, "a Greek capital chi", "X"},
    {0x0410, "a Cyrillic capital A", "A"},
    {0x0412, "a Cyrillic capital VE", "B"},
    {0x0415, "a Cyrillic capital IE", "E"},
    {0x041A, "a Cyrillic capital KA", "K"},
    {0x041C, "a Cyrillic capital EM", "M"},
    {0x041D, "a Cyrillic capital EN", "H"},
    {0x041E, "a Cyrillic capital O", "O"},
    {0x0420, "a Cyrillic capital ER", "P"},
    {0x0421, "a Cyrillic capital ES", "C"},
    {0x0422, "a Cyrillic capital TE", "T"},
    {0x0425, "a Cyrillic capital HA", "X"},
    {0x0430, "a Cyrillic small a", "a"},
    {0x0435, "a Cyrillic small ie", "e"},
    {0x043E, "a Cyrillic small o", "o"},
    {0x0440, "a Cyrillic small er", "p"},
    {0x0441, "a Cyrillic small es", "c"},
    {0x0445, "a Cyrillic small ha", "x"},
    {0x2002, "an en space", " "},
    {0x2003, "an em space", " "},
    {0x2009, "a thin space", " "},
    {0x200B, "a zero-width space", ""},
    {0x200C, "a zero-width non-joiner", ""},
    {0x200D, "a zero-width joiner", ""},
    {0x2010, "a hyphen", "-"},
    {0x2011, "a non-breaking hyphen", "-"},
    {0x2012, "a figure dash", "-"},
    {0x2013, "an en dash", "-"},
    {0x2014, "an em dash", "-"},
    {0x2018, "a left single quotation mark", "'"},
    {0x2019, "a right single quotation mark", "'"},
    {0x201A, "a single low quotation mark", ","},
    {0x201C, "a left double quotation mark", "\""},
    {0x201D, "a right double quotation mark", "\""},
    {0x2032, "a prime", "'"},
    {0x202F, "a narrow no-break space", " "},
    {0x2060, "a word joiner", ""},
    {0x2212, "a minus sign", "-"},
    {0x3000, "an ideographic space", " "},
    {0xFEFF, "a zero-width no-break space", ""},
}};

// The first and last code of Unicode's full-width forms of printable ASCII,
// and the distance from each to its ASCII character.
constexpr char32_t FULLWIDTH_FIRST = 0xFF01, FULLWIDTH_LAST = 0xFF5E, FULLWIDTH_SHIFT = 0xFEE0;

std::string codename(char32_t code)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(code));
    return buf;
}

// "the character "，" (U+FF0C, a full-width comma) looks like "," but is
// not one: type ","": what to say of the look-alike `code`, written
// `written`, or "" when it is none.
std::string lookalike(char32_t code, std::string_view written)
{
    std::string name, looks;
    for (const LookAlike &l : LOOKALIKES) {
        if (l.code == code) {
            name = l.name;
            looks = l.looks;
        }
    }
    // FF0C less FEE0 is 2C, the comma. The shift lands on 21 to 7E, so the cast to char loses
    // nothing.
    if (code >= FULLWIDTH_FIRST && code <= FULLWIDTH_LAST) {
        looks = std::string(1, static_cast<char>(code - FULLWIDTH_SHIFT));
        name = "a full-width \"" + looks + "\"";
    }
    // This test has to come before the one on `looks`: an unknown character and an invisible one
    // both leave `looks` empty, and only the empty name tells them apart.
    if (name.empty())
        return {};
    const std::string shown =
        "the character \"" + std::string(written) + "\" (" + codename(code) + ", " + name + ")";
    if (looks.empty())
        return "an invisible character, " + name + " (" + codename(code) + "), is here: delete it";
    if (looks == " ")
        return shown + " looks like a space but is not one: type a plain space";
    if (looks == "\"")
        return shown + " is not a quote of 8085 assembly: strings and characters are written in plain single "
                       "quotes ('A')";
    return shown + " looks like \"" + looks + "\" but is not one: type \"" + looks + "\"";
}

// What to say of the non-ASCII character `code`, written `written`, outside
// a string and a comment.
std::string foreign(char32_t code, std::string_view written)
{
    std::string message = lookalike(code, written);
    if (message.empty())
        message = "the character \"" + std::string(written) + "\" (" + codename(code) +
                  ") is not part of 8085 assembly language; only comments may hold it";
    return message;
}

// What to say of the ASCII character `c` where no token can start.
std::string stray(char c)
{
    // `c` must be ASCII; the callers send other bytes through decode. From inside a string only
    // control characters arrive here, since stringchar accepts the printable ones.
    const std::string shown = std::string("\"") + c + "\"";
    switch (c) {
    case '"':
        return "strings and characters are written in single quotes: 'TEXT'";
    case '#':
        return shown + " does not belong here: a value needs no mark (MVI A,5)";
    case '&':
        return shown + " is not an operator here: write AND";
    case '|':
        return shown + " is not an operator here: write OR";
    case '^':
        return shown + " is not an operator here: write XOR";
    case '~':
    case '!':
        return shown + " is not an operator here: write NOT";
    case '%':
        return shown + " is not an operator here: write MOD";
    case '<':
    case '>':
        return shown + " is not an operator here: write SHL or SHR to shift";
    case '[':
    case ']':
        return shown + " does not belong here: the byte at the address in HL is the register M (MOV A,M)";
    case '.':
        return shown + " does not belong here: directives are written without a dot (ORG, DB)";
    default:
        break;
    }
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "a control character (%02XH) is in the line: delete it", u);
        return buf;
    }
    return "the character " + shown + " does not belong here";
}

// Why a number as written is not one, with a hint for a hexadecimal number
// that lacks its H.
std::string notanumber(std::string_view text, std::string_view why)
{
    // The hint is added only when each character as written is a hexadecimal digit. 0FF gets 0FFH
    // suggested; 0FG does not, since an H would not make it a number.
    std::string message = std::string(text) + " is not a number: " + std::string(why);
    bool hex = true;
    for (char c : text)
        hex = hex && (isdigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'));
    if (hex)
        message += "; a hexadecimal number ends with H: " + std::string(text) + "H";
    return message;
}

const char *basename(int base)
{
    switch (base) {
    case 2:
        return "binary";
    case 8:
        return "octal";
    case 16:
        return "hexadecimal";
    default:
        return "decimal";
    }
}

} // namespace

std::string uppercase(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

int columnat(std::string_view line, int offset)
{
    // Walks whole characters up to the byte, stepping one byte where decode fails so that the loop
    // still moves on. With a two-byte é first, offset 2 is column 2. An offset past the end gives
    // the column just after the last character.
    int column = 1;
    std::size_t at = 0;
    while (at < line.size() && at < static_cast<std::size_t>(offset)) {
        const Decoded d = decode(line, at);
        at += d.length > 0 ? static_cast<std::size_t>(d.length) : 1;
        ++column;
    }
    return column;
}

// `text` must not be empty, since its last character is read at once. That character settles the
// base before a digit is looked at, so a final B or D is a suffix and not a hexadecimal digit: 1B
// is binary 1, while 1BH is 27. `value` is set only on success and `message` only on failure.
bool numbervalue(std::string_view text, std::int64_t &value, std::string &message)
{
    const std::string upper = uppercase(text);
    const char last = upper.back();
    int base = 10;
    std::string_view digits = upper;
    if (!isdigit(last)) {
        switch (last) {
        case 'H':
            base = 16;
            break;
        case 'B':
            base = 2;
            break;
        case 'O':
        case 'Q':
            base = 8;
            break;
        case 'D':
            base = 10;
            break;
        default:
            message = notanumber(text, std::string("it ends in ") + text.back() +
                                           ", where a number ends in a digit or in H, B, O, Q or D");
            return false;
        }
        digits.remove_suffix(1);
    }
    std::int64_t v = 0;
    for (char c : digits) {
        // A character that is no digit in these bases gets 99, above the largest base, so the one
        // comparison below catches it as well as a digit too large, such as the 2 in 12B.
        const int d = isdigit(c) ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99);
        if (d >= base) {
            message = notanumber(text, std::string("\"") + c + "\" is not a " + basename(base) + " digit");
            // A binary or decimal number that only a hexadecimal base makes
            // sense of already got the hint; one in H did not need it.
            if (base == 16)
                message = std::string(text) + " is not a number: \"" + c + "\" is not a hexadecimal digit";
            return false;
        }
        v = v * base + d;
        // Tested after each digit, so `v` never goes above 65535 * 16 + 15 and a number of any
        // length cannot overflow it. 65536 is reached as 6553 * 10 + 6 and refused.
        if (v > 0xFFFF) {
            message =
                "the number " + std::string(text) + " does not fit in 16 bits (the largest is 0FFFFH, 65535)";
            return false;
        }
    }
    value = v;
    return true;
}

std::string stringvalue(std::string_view token)
{
    std::string out;
    for (std::size_t i = 1; i + 1 < token.size(); ++i) {
        out += token[i];
        if (token[i] == '\'')
            ++i; // '' stands for one quote
    }
    return out;
}

bool lexline(std::string_view line, std::vector<Token> &tokens, LineFault &fault)
{
    // Fills in the fault and returns false, so that one statement can stop lexline. Tokens cut
    // before the fault stay in the vector, which lexline does not clear.
    const auto fail = [&](std::size_t at, std::size_t length, std::string message) {
        fault = {static_cast<int>(at), static_cast<int>(length), std::move(message)};
        return false;
    };
    const auto add = [&](TokenKind kind, std::size_t at, std::size_t end) {
        tokens.push_back({kind, static_cast<int>(at), static_cast<int>(end - at), line.substr(at, end - at)});
    };
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        const std::size_t start = i;
        if (blank(c)) {
            ++i;
        } else if (c == ';') {
            // The comment is not read, so it may hold bytes that are faults elsewhere. A semicolon
            // within quotes does not get here, since the string branch consumes it.
            break;
        } else if (namestart(c)) {
            while (i < line.size() && namechar(line[i]))
                ++i;
            add(TokenKind::Name, start, i);
        } else if (isdigit(c)) {
            // Letters are taken too, so that 5X is one faulty number and not the number 5 followed
            // by the name X.
            while (i < line.size() && namechar(line[i]))
                ++i;
            std::int64_t value = 0;
            std::string message;
            if (!numbervalue(line.substr(start, i - start), value, message))
                return fail(start, i - start, message);
            add(TokenKind::Number, start, i);
        } else if (c == '\'') {
            ++i;
            while (true) {
                // Tested on each pass, because `i` may have just moved to the end by one or by
                // two. The fault points at the opening quote.
                if (i >= line.size())
                    return fail(start, 1, "this string has no closing quote (')");
                if (line[i] == '\'') {
                    // The pair has to be tested before the closing quote, or 'IT''S' would become
                    // two strings. Two quotes with no third after them are an empty string; three
                    // have no closing quote.
                    if (i + 1 < line.size() && line[i + 1] == '\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                const auto u = static_cast<unsigned char>(line[i]);
                if (!stringchar(u)) {
                    if (u < 0x80)
                        return fail(i, 1, stray(line[i]));
                    const Decoded d = decode(line, i);
                    if (d.length == 0)
                        return fail(i, 1, "the bytes here are not UTF-8 text: save the source as UTF-8");
                    const std::string_view written = line.substr(i, static_cast<std::size_t>(d.length));
                    std::string message = lookalike(d.code, written);
                    if (message.empty())
                        message = "the character \"" + std::string(written) + "\" (" + codename(d.code) +
                                  ") is not ASCII: the kit's strings hold ASCII characters only";
                    return fail(i, written.size(), message);
                }
                ++i;
            }
            add(TokenKind::String, start, i);
        } else if (c == '$') {
            ++i;
            add(TokenKind::Dollar, start, i);
        } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '(' || c == ')' || c == ',' ||
                   c == ':') {
            // One character makes one token: the minus of -5 is not part of the number.
            ++i;
            add(TokenKind::Punct, start, i);
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            const Decoded d = decode(line, i);
            if (d.length == 0)
                return fail(i, 1, "the bytes here are not UTF-8 text: save the source as UTF-8");
            return fail(i, static_cast<std::size_t>(d.length),
                        foreign(d.code, line.substr(i, static_cast<std::size_t>(d.length))));
        } else {
            return fail(i, 1, stray(c));
        }
    }
    return true;
}

std::vector<std::string_view> sourcelines(std::string_view source)
{
    if (source.substr(0, 3) == "\xEF\xBB\xBF")
        source.remove_prefix(3);
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    // A final line end adds no empty line: NOP and a LF make one line, and an empty source has
    // none. Without a last LF, `eol` is the size of the source and `at` ends one past it, which
    // stops the loop.
    while (at < source.size()) {
        std::size_t eol = source.find('\n', at);
        if (eol == std::string_view::npos)
            eol = source.size();
        std::string_view line = source.substr(at, eol - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        at = eol + 1;
    }
    return lines;
}
