// The assembler's passes. The first cuts every line into tokens, defines
// the labels and fixes every line's address (an instruction's length never
// depends on a value, so only ORG, DS and SET need their values at once);
// the EQU names whose values refer further down are worked out after it;
// the second pass evaluates the operands and writes the bytes.
#include "asm/asm.h"
#include "asm/forms.h"
#include "asm/lexer.h"
#include "core/cpu/entries.h"
#include "core/tools/disasm.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

namespace {

// Values are whole numbers that 16 bits hold with or without a sign.
constexpr std::int64_t WORD_MIN = -65536, WORD_MAX = 65535;
// Only the low eight bits are written, so -1 and 255 both give FF, and -256 gives 00.
constexpr std::int64_t BYTE_MIN = -256, BYTE_MAX = 255;
// One past the highest address. The location counter may reach it, after a byte at FFFF, but no
// byte may be placed there.
constexpr std::int32_t ADDRESS_SPACE = 0x10000;
// SHL past this count leaves nothing that 16 bits hold.
constexpr std::int64_t SHIFT_MAX = 17;
// Parentheses and operators of one value nested deeper than this are
// refused, so that the recursion that follows them stays small whatever the
// source.
constexpr int NESTING_MAX = 64;
constexpr std::uint32_t BITS16 = 0xFFFF;

enum class Directive : std::uint8_t { None, Org, End, Equ, Set, Db, Dw, Ds };

struct DirectiveName {
    std::string_view name;
    Directive directive;
};
constexpr std::array<DirectiveName, 7> DIRECTIVES = {{
    {"ORG", Directive::Org},
    {"END", Directive::End},
    {"EQU", Directive::Equ},
    {"SET", Directive::Set},
    {"DB", Directive::Db},
    {"DW", Directive::Dw},
    {"DS", Directive::Ds},
}};

// Compares exactly, so the caller has to pass the word in upper case.
Directive directiveof(std::string_view upper)
{
    for (const DirectiveName &d : DIRECTIVES)
        if (d.name == upper)
            return d.directive;
    return Directive::None;
}

enum class Op : std::uint8_t { None, High, Low, Mod, Shl, Shr, Not, And, Or, Xor };
struct OperatorName {
    std::string_view name;
    Op op;
};
constexpr std::array<OperatorName, 9> OPERATORS = {{
    {"HIGH", Op::High},
    {"LOW", Op::Low},
    {"MOD", Op::Mod},
    {"SHL", Op::Shl},
    {"SHR", Op::Shr},
    {"NOT", Op::Not},
    {"AND", Op::And},
    {"OR", Op::Or},
    {"XOR", Op::Xor},
}};

// Op::None also stands for + - * and /, which are punctuation tokens; the expression code tests
// for those with is().
Op operatorof(const Token &t)
{
    if (t.kind != TokenKind::Name)
        return Op::None;
    const std::string upper = uppercase(t.text);
    for (const OperatorName &o : OPERATORS)
        if (o.name == upper)
            return o.op;
    return Op::None;
}

// The instructions that take a register and those that take a value in its
// place, for the hint when one is written with the other's operand.
struct Sibling {
    std::string_view withRegister, withValue;
};
constexpr std::array<Sibling, 11> SIBLINGS = {{
    {"MOV", "MVI"},
    {"ADD", "ADI"},
    {"ADC", "ACI"},
    {"SUB", "SUI"},
    {"SBB", "SBI"},
    {"ANA", "ANI"},
    {"XRA", "XRI"},
    {"ORA", "ORI"},
    {"CMP", "CPI"},
    {"LDAX", "LDA"},
    {"STAX", "STA"},
}};

// The register pairs as other assemblers write them, and as Intel does.
struct PairName {
    std::string_view written, intel;
};
// Used for hints in error messages only: undefined() and instructionone() look a wrong name up
// here to tell the reader Intel's spelling.
constexpr std::array<PairName, 4> PAIRS = {{{"BC", "B"}, {"DE", "D"}, {"HL", "H"}, {"AF", "PSW"}}};

// Takes the two digits in front of the final H, which drops the leading 0 that a number starting
// with a letter gets: 0CFH becomes CF.
std::string hex2(unsigned v)
{
    const std::string h = intelhex(v & 0xFF, 2);
    return h.substr(h.size() - 3, 2);
}

// "0A0H (160)", "-12H (-18)".
std::string valuetext(std::int64_t v)
{
    // The sign is split off first, so the hexadecimal part is that of the magnitude. Two digits
    // serve up to 255, four up to 65535, and a value just out of range gets a fifth: 65536 shows
    // as 10000H (65536).
    const std::uint64_t magnitude = v < 0 ? static_cast<std::uint64_t>(-v) : static_cast<std::uint64_t>(v);
    const int digits = magnitude > 0xFF ? 4 : 2;
    return (v < 0 ? "-" : "") +
           intelhex(static_cast<unsigned>(magnitude), digits + (magnitude > BITS16 ? 1 : 0)) + " (" +
           std::to_string(v) + ")";
}

// Names longer than this are not compared for a likely slip.
constexpr std::size_t NAME_COMPARED = 63;

// The distance between two names: letters added, removed, changed or two
// neighbours swapped.
int distance(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size(), m = b.size();
    // The rows below have room for 63 letters and the empty prefix. The longer length returned
    // here is above any allowance slips() gives, so such a name is never suggested.
    if (n > NAME_COMPARED || m > NAME_COMPARED)
        return static_cast<int>(std::max(n, m));
    // Three rows of the usual edit distance table are enough: `cur` for the first i letters of
    // `a`, `prev` for i - 1, and `prev2` for i - 2, which only the swap needs.
    std::array<int, NAME_COMPARED + 1> prev2{}, prev{}, cur{};
    for (std::size_t j = 0; j <= m; ++j)
        prev[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        cur[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
            // Two neighbours swapped count as one change, not two. For MVO against MOV, at i = j =
            // 3, prev2[1] is the distance of M to M, 0, so the result is 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                cur[j] = std::min(cur[j], prev2[j - 2] + 1);
        }
        prev2 = prev;
        prev = cur;
    }
    return prev[m];
}

// Of `candidates` (upper case, with their spelling), the one nearest to
// `upper` within `allowed` changes, or "" when none is that near. The
// allowance grows with the name's length, so a short name is not matched to
// anything at all.
template <typename Candidates>
std::string nearest(std::string_view upper, const Candidates &candidates, int allowed)
{
    // Starting one above the allowance makes the first accepted candidate lie within it. A
    // candidate exactly at this starting value fails too, since no name sorts before the empty
    // `foundUpper`.
    int best = allowed + 1;
    std::string found, foundUpper;
    for (const auto &[candUpper, spelling] : candidates) {
        const std::size_t longer = std::max(candUpper.size(), upper.size());
        const std::size_t shorter = std::min(candUpper.size(), upper.size());
        // A name is not offered as a correction of itself. The difference in length is the least
        // the distance can be, so a candidate beyond the allowance is dropped without working the
        // table out.
        if (candUpper == upper || static_cast<int>(longer - shorter) > allowed)
            continue;
        const int d = distance(upper, candUpper);
        // Of equally near names the first in the alphabet wins. The declared names come from a
        // hash map, whose order is not fixed, and without this rule the same source could give
        // different messages.
        if (d < best || (d == best && candUpper < foundUpper)) {
            best = d;
            found = spelling;
            foundUpper = candUpper;
        }
    }
    return found;
}

// The changes a typing slip in a name of this length may make.
int slips(std::size_t length) { return length <= 3 ? 1 : length <= 6 ? 2 : 3; }

// A hexadecimal number written without its leading digit: A0H, FFh.
bool lookshex(std::string_view name)
{
    // At least one digit has to stand before the H. Only undefined() asks, so a label such as
    // EACH, which also fits the pattern, is unaffected as long as it is defined.
    if (name.size() < 2 || (name.back() != 'H' && name.back() != 'h'))
        return false;
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        const char c = name[i];
        const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!digit)
            return false;
    }
    return true;
}

// Two bases are in use: the spans in `lineTokens` index the whole `tokens` vector, while operand
// spans count from the first token of their line, as tok() expects.
struct Span {
    int begin = 0, end = 0; // token indices, end excluded
    bool empty() const { return begin == end; }
};

enum class StmtKind : std::uint8_t { None, Label, Instruction, Db, Dw, Ds, Org, End, Equ, Set };

// What the first pass learned about a line and the second pass needs to write it. The first pass
// fills it in; afterwards only `failed` and the opcode of a numbered instruction change.
struct Stmt {
    StmtKind kind = StmtKind::None;
    // Set with the line's first error, or silently when the line uses a name whose own definition
    // failed. The second pass writes nothing for a line that arrives with it set.
    bool failed = false;
    std::int32_t loc = 0;  // $
    std::int32_t size = 0; // bytes written or reserved
    // Null for directives; an instruction reaches the second pass with it set.
    const AsmMnemonic *mnemonic = nullptr;
    int opcode = -1; // known after the first pass but for RST
    int head = -1;   // token of the mnemonic or directive
    std::vector<Span> operands;
};

// Pending is an EQU whose expression met a name from further down. Resolving marks the names on
// the stack of resolve(), so meeting one again there shows that definitions wait on each other in
// a circle. Bad is a definition that already has its error, so lines that use it fail without
// another message.
enum class EquState : std::uint8_t { Known, Pending, Resolving, Bad };

// One entry for each SET line whose expression was evaluated. The entries are kept because a use
// of the name takes the value in force at its own line, also in the second pass, when the last
// value is long known.
struct SetValue {
    int line = 0; // line index of the SET
    std::int64_t value = 0;
    bool bad = false;
};

// Keyed by the name in upper case in the table, while `name` keeps the spelling for messages and
// the listing. `line` counts from 0, so messages and the result add 1.
struct Symbol {
    std::string name;
    AsmSymbolKind kind = AsmSymbolKind::Label;
    int line = 0; // line index of the definition
    std::int64_t value = 0;
    EquState state = EquState::Known;
    // In rising order of line, because the first pass goes through the source from top to bottom;
    // the lookup in Expr::name() relies on that.
    std::vector<SetValue> history; // SET
};

// How names are looked up while an expression is evaluated.
enum class Mode : std::uint8_t {
    Now,   // ORG, DS, SET: only names defined above; anything else is an error
    Try,   // EQU in the first pass: a name defined further down leaves the value unknown
    Final, // the second pass, and EQU names worked out after the first
};

// An evaluated value; `known` is false only in Mode::Try.
struct Value {
    // Also false in Mode::Final when an EQU name that was met is still pending; `waitsOn` then
    // points to it.
    bool known = true;
    // A mere placeholder while `known` is false, so it must not be used as a divisor or judged
    // against a range.
    std::int64_t v = 0;
};

class Assembler;

// One expression of one line, evaluated by recursive descent in Intel's
// order of precedence.
class Expr {
public:
    // `at` is what $ stands for, the address of the statement. `what` is the directive named in
    // messages about names defined further down.
    Expr(Assembler &assembler, int line, Span span, Mode lookup, std::int64_t at, std::string_view what)
        : as(assembler)
        , li(line)
        , pos(span.begin)
        , end(span.end)
        , mode(lookup)
        , dollar(at)
        , context(what)
    {}

    // False when the expression has an error; `fault` then says what and
    // where (with no message when the error was reported elsewhere: a name
    // whose own definition failed).
    bool evaluate(Value &out);

    // Only the first fault is kept; what fails after it is mostly a consequence.
    LineFault fault;
    bool faulted = false;
    std::string registerName; // set when the fault is a register written as a value
    // While EQU names are worked out after the first pass: the first name
    // met that is not worked out yet, which leaves the value unknown.
    Symbol *waitsOn = nullptr;

private:
    // One function for each level of precedence, the loosest first, each calling the next for its
    // operands: OR and XOR, AND, NOT, + and -, a sign, then * / MOD SHL SHR, then HIGH and LOW,
    // then a single value. In 1+2*3 addexpr() takes the 1, and its right operand comes back from
    // mulexpr() as 6, which gives 7.
    Value orexpr();
    Value andexpr();
    Value notexpr();
    Value addexpr();
    Value signedexpr();
    Value mulexpr();
    Value highexpr();
    Value primary();
    Value name(const Token &t);
    // The functions that fail return a Value, so that a parsing function can report and leave in
    // one statement. The value means nothing; `faulted` is what callers must look at.
    Value fail(const Token &t, std::string message);
    Value failend(std::string message);
    Value quiet();
    Value checked(const Token &op, Value v);
    bool enter(const Token &t);
    const Token *peek() const;

    Assembler &as;
    int li;
    int pos, end;
    Mode mode;
    std::int64_t dollar;
    std::string_view context; // "ORG", "DS", "SET": what takes no forward reference
    int depth = 0;            // of parentheses and operators with one value
};

// Holds what the passes share, most of it in vectors with one entry per source line, indexed by
// `li` from 0. run() fixes the order: lex() finds all names, passone() fixes addresses and
// symbols, resolve() finishes the EQU names left open, and passtwo() writes the bytes. Each step
// depends on the ones before it being done for the whole source. An object serves for one run,
// because run() moves the result out.
class Assembler {
public:
    explicit Assembler(std::string_view source);
    AsmResult run();

private:
    friend class Expr;

    void lex();
    void passone(int li);
    void statement(int li, int label, int head, const AsmMnemonic *mnemonic, Directive directive);
    void instructionone(int li, Stmt &s);
    void symbolone(int li, int nameTok, int head, Directive directive);
    void definelabel(int li, int tok, std::int32_t value);
    bool reserved(int li, const Token &t, const char *what);
    bool split(int li, int from, std::vector<Span> &out);
    bool count(int li, const Stmt &s, std::size_t least, std::size_t most, const std::string &needs);
    bool evaluate(int li, Span span, Mode mode, std::string_view context, Value &out,
                  const std::string &registerHint = {});
    bool report(int li, Expr &e, const std::string &registerHint = {});
    void resolve(Symbol &first);
    void passtwo(int li);
    void instructiontwo(int li, Stmt &s, std::vector<std::uint8_t> &bytes);
    bool operand(int li, Span span, std::int64_t least, std::int64_t most, const char *what, std::int64_t &v,
                 const std::string &registerHint = {});
    void emit(int li, const Stmt &s, const std::vector<std::uint8_t> &bytes);
    std::string undefined(const Token &t) const;
    void error(int li, int offset, int length, std::string message);
    void error(int li, const Token &t, std::string message)
    {
        error(li, t.offset, t.length, std::move(message));
    }
    void warning(int li, const Token &t, std::string message);
    int endof(int li) const;
    const Token &tok(int li, int i) const
    {
        return tokens[static_cast<std::size_t>(lineTokens[li].begin) + static_cast<std::size_t>(i)];
    }
    int tokcount(int li) const { return lineTokens[li].end - lineTokens[li].begin; }
    std::string_view text(int li, Span span) const;

    // Views, not copies: the text they point to has to outlive this object.
    std::vector<std::string_view> lines;
    // The tokens of all lines in one vector. Only lex() makes it grow, so references taken through
    // tok() in the later passes stay good.
    std::vector<Token> tokens;
    std::vector<Span> lineTokens; // of each line, into `tokens`
    // Lines the lexer could not read to their end; the tokens found before the fault are still
    // there.
    std::vector<bool> lexFailed;
    std::vector<Stmt> stmts;
    // Errors raised on each line, counted even when they are not reported; only the first one is.
    std::vector<int> lineErrors;
    std::vector<std::uint32_t> lineBytes; // bytes each line wrote into the image
    // Every name some line defines: upper case -> as written.
    std::unordered_map<std::string, std::string> declared;
    std::unordered_map<std::string, Symbol> symbols;
    // The address the next statement gets, from 0 up to and including 10000H.
    std::int32_t loc = 0;
    int lexedLines = 0; // the lines up to END; those after it are not assembled
    bool warnedAfterEnd = false;
    AsmResult result;
};

// --- Expressions -----------------------------------------------------------

const Token *Expr::peek() const
{
    // Ends at the expression's own span, not at the line's end, so one operand cannot read into
    // the next. `pos` counts from the line's first token and is shifted to an index of the whole
    // vector here.
    return pos < end
               ? &as.tokens[static_cast<std::size_t>(as.lineTokens[li].begin) + static_cast<std::size_t>(pos)]
               : nullptr;
}

Value Expr::fail(const Token &t, std::string message)
{
    if (!faulted) {
        faulted = true;
        fault = {t.offset, t.length, std::move(message)};
    }
    return {true, 0};
}

Value Expr::failend(std::string message)
{
    // Points behind the last token of the line with length 0, as there is no text to mark.
    if (!faulted) {
        faulted = true;
        fault = {as.endof(li), 0, std::move(message)};
    }
    return {true, 0};
}

Value Expr::quiet()
{
    // Leaves `fault.message` empty on purpose: report() takes that as a sign to fail the line
    // without a message, since the line that defines the name already has one.
    faulted = true;
    return {true, 0};
}

bool Expr::enter(const Token &t)
{
    // The 65th level is refused. A refused level stays counted, which does no harm because the
    // fault ends the evaluation; callers that go on must lower `depth` themselves.
    if (++depth <= NESTING_MAX)
        return true;
    fail(t, "this value nests parentheses and operators more than " + std::to_string(NESTING_MAX) + " deep");
    return false;
}

// A result that 16 bits no longer hold is an error at its operator.
Value Expr::checked(const Token &op, Value v)
{
    // Unknown values pass, as their number is a placeholder. Checking after each arithmetic
    // operator also keeps the 64-bit sums small: the largest product of two values in range,
    // -65536 times -65536, is 2 to the 32nd.
    if (v.known && (v.v < WORD_MIN || v.v > WORD_MAX))
        return fail(op, "this " + uppercase(op.text) + " gives " + valuetext(v.v) +
                            ", which 16 bits do not hold (values lie in -65536 to 65535)");
    return v;
}

bool Expr::evaluate(Value &out)
{
    if (pos >= end) {
        failend("a value is missing here");
        return false;
    }
    out = orexpr();
    // The parser stops at the first token that cannot go on the expression. Anything left is a
    // fault: in 5 6 the 6 lacks an operator before it, and in 5) the parenthesis was never opened.
    if (!faulted && pos < end) {
        const Token &t = *peek();
        if (t.is(')'))
            fail(t, "this \")\" has no \"(\" before it");
        else
            fail(t, "an operator or a comma is missing before " + std::string(t.text));
    }
    return !faulted;
}

Value Expr::orexpr()
{
    Value v = andexpr();
    while (!faulted && peek() != nullptr) {
        const Token &t = *peek();
        const Op op = operatorof(t);
        // OR and XOR share one level and are worked out from left to right.
        if (op != Op::Or && op != Op::Xor)
            break;
        ++pos;
        const Value r = andexpr();
        // A result is known only when both sides are. No range check is needed: OR, XOR and AND of
        // two values from -65536 to 65535 stay in that range.
        v = {v.known && r.known, op == Op::Or ? (v.v | r.v) : (v.v ^ r.v)};
    }
    return v;
}

Value Expr::andexpr()
{
    Value v = notexpr();
    while (!faulted && peek() != nullptr && operatorof(*peek()) == Op::And) {
        ++pos;
        const Value r = notexpr();
        v = {v.known && r.known, v.v & r.v};
    }
    return v;
}

Value Expr::notexpr()
{
    // NOT takes in the arithmetic after it: NOT 1+2 is NOT 3, which is -4, or FC as a byte. A run
    // of NOTs recurses, which is why it passes through enter().
    if (peek() != nullptr && operatorof(*peek()) == Op::Not) {
        if (!enter(*peek()))
            return {true, 0};
        ++pos;
        const Value v = notexpr();
        --depth;
        return {v.known, ~v.v};
    }
    return addexpr();
}

Value Expr::addexpr()
{
    Value v = signedexpr();
    while (!faulted && peek() != nullptr && (peek()->is('+') || peek()->is('-'))) {
        const Token &op = *peek();
        ++pos;
        const Value r = signedexpr();
        // Folding into `v` at once makes the operators group to the left: 10-3-2 is 7-2, which is
        // 5.
        v = checked(op, {v.known && r.known, op.is('+') ? v.v + r.v : v.v - r.v});
    }
    return v;
}

// A sign binds as + and - do: -7/2 is -(7/2).
Value Expr::signedexpr()
{
    // The binding matters most for SHR: -1 SHR 1 is -(1 SHR 1), which is 0, whereas a sign bound
    // to the 1 alone would give 7FFFH.
    if (peek() != nullptr && (peek()->is('+') || peek()->is('-'))) {
        const Token &op = *peek();
        if (!enter(op))
            return {true, 0};
        ++pos;
        const Value v = signedexpr();
        --depth;
        return checked(op, {v.known, op.is('-') ? -v.v : v.v});
    }
    return mulexpr();
}

Value Expr::mulexpr()
{
    Value v = highexpr();
    while (!faulted && peek() != nullptr) {
        const Token &op = *peek();
        const Op named = operatorof(op);
        if (!op.is('*') && !op.is('/') && named != Op::Mod && named != Op::Shl && named != Op::Shr)
            break;
        ++pos;
        const Value r = highexpr();
        if (faulted)
            break;
        const bool known = v.known && r.known;
        // An unknown operand carries the placeholder 0. Going on with it would report a division
        // by zero for a divisor that is only defined further down.
        if (!known) {
            v = {false, 0};
            continue;
        }
        if ((op.is('/') || named == Op::Mod) && r.v == 0)
            return fail(op, "division by zero");
        if ((named == Op::Shl || named == Op::Shr) && r.v < 0)
            return fail(op, "a shift count cannot be negative (" + std::to_string(r.v) + ")");
        // Division cuts toward zero, so (0-7)/2 is -3 and (0-7) MOD 2 is -1. SHL multiplies, so it
        // also works on negative values: (0-1) SHL 16 is -65536 and still fits. From a count of 17
        // on, a value other than 0 is given 65536, which checked() refuses, so no huge shift is
        // ever carried out. SHR works on the 16-bit pattern and fills with zeros: (0-2) SHR 1 is
        // 7FFFH.
        std::int64_t result = 0;
        if (op.is('*'))
            result = v.v * r.v;
        else if (op.is('/'))
            result = v.v / r.v;
        else if (named == Op::Mod)
            result = v.v % r.v;
        else if (named == Op::Shl)
            result = r.v >= SHIFT_MAX ? (v.v == 0 ? 0 : WORD_MAX + 1) : v.v * (std::int64_t{1} << r.v);
        else
            result = r.v >= 16 ? 0 : (v.v & BITS16) >> r.v;
        v = checked(op, {true, result});
    }
    return v;
}

Value Expr::highexpr()
{
    // HIGH and LOW bind tighter than any other operator: HIGH 4016H+1 is 40H+1, or 41H, not the
    // high byte of 4017H. Both give 0 to 255, also for negative values: HIGH (0-1) is 0FFH.
    if (peek() != nullptr) {
        const Op op = operatorof(*peek());
        if (op == Op::High || op == Op::Low) {
            if (!enter(*peek()))
                return {true, 0};
            ++pos;
            const Value v = highexpr();
            --depth;
            return {v.known, op == Op::High ? (v.v >> 8) & 0xFF : v.v & 0xFF};
        }
    }
    return primary();
}

Value Expr::primary()
{
    const Token *p = peek();
    if (p == nullptr) {
        // Naming the token before the gap makes the message concrete: 5+ gives "+ needs a value
        // after it".
        if (pos > 0) {
            const Token &before = as.tok(li, pos - 1);
            return failend(std::string(before.text) + " needs a value after it");
        }
        return failend("a value is missing here");
    }
    const Token &t = *p;
    ++pos;
    switch (t.kind) {
    case TokenKind::Number: {
        std::int64_t v = 0;
        std::string message;
        numbervalue(t.text, v, message);
        return {true, v};
    }
    case TokenKind::String: {
        const std::string s = stringvalue(t.text);
        if (s.empty())
            return fail(t, "an empty string has no value");
        if (s.size() > 2)
            return fail(t, "a string of " + std::to_string(s.size()) +
                               " characters has no value here: only DB takes a string of more than two");
        std::int64_t v = 0;
        // The first character becomes the high byte: 'AB' is 4142H, which DW writes low byte first
        // as 42 41. The cast keeps characters above 7F from being sign extended.
        for (char c : s)
            v = v << 8 | static_cast<unsigned char>(c);
        return {true, v};
    }
    case TokenKind::Dollar:
        return {true, dollar};
    case TokenKind::Name:
        return name(t);
    case TokenKind::Punct:
        break;
    }
    // Parentheses and signs lead back into the recursion, so they count as a level; each branch
    // below lowers `depth` again.
    if ((t.is('(') || t.is('+') || t.is('-')) && !enter(t))
        return {true, 0};
    if (t.is('(')) {
        const Value v = orexpr();
        --depth;
        if (faulted)
            return v;
        const Token *close = peek();
        // The position tells the two cases apart: nothing left in the span is reported at the end
        // of the line, another token at that token.
        if (close == nullptr || !close->is(')'))
            return close == nullptr ? failend("the \"(\" has no \")\" to close it")
                                    : fail(*close, "a \")\" is missing before " + std::string(close->text));
        ++pos;
        return v;
    }
    if (t.is('+') || t.is('-')) {
        // A sign after an operator (3*-2) binds to the value after it.
        const Value v = highexpr();
        --depth;
        return checked(t, {v.known, t.is('-') ? -v.v : v.v});
    }
    if (t.is(','))
        return fail(t, "a value is missing before this comma");
    return fail(t, "a value is missing before " + std::string(t.text));
}

Value Expr::name(const Token &t)
{
    const std::string upper = uppercase(t.text);
    // Reserved words are sorted out before the symbol table is asked, because "not defined" would
    // be a misleading answer for MOV or HIGH.
    if (operatorof(t) != Op::None)
        return fail(t, upper + " needs a value before it");
    if (isregister(upper)) {
        registerName = upper;
        return fail(t, upper + " is a register, not a value");
    }
    if (findmnemonic(upper) != nullptr || directiveof(upper) != Directive::None)
        return fail(t, upper + " is " + (findmnemonic(upper) != nullptr ? "an instruction" : "a directive") +
                           ", not a value");
    const auto found = as.symbols.find(upper);
    if (found == as.symbols.end()) {
        // Once all definitions have been read, a name missing from the table will not come any
        // more, even if some line tried to define it. Before that, being declared is what
        // separates a name from further down from a misspelt one.
        if (as.declared.count(upper) == 0 || mode == Mode::Final)
            return fail(t, as.undefined(t));
        if (mode == Mode::Try)
            return {false, 0};
        return fail(t, std::string(t.text) + " is defined further down; " + std::string(context) +
                           " takes only names defined above it");
    }
    Symbol &sym = found->second;
    switch (sym.kind) {
    case AsmSymbolKind::Label:
        return {true, sym.value};
    case AsmSymbolKind::Equ:
        switch (sym.state) {
        case EquState::Known:
            return {true, sym.value};
        case EquState::Bad:
            return quiet();
        case EquState::Resolving:
            return fail(t, "the value of " + sym.name + " depends on itself");
        // What a pending name means depends on the mode: in the first pass an EQU simply becomes
        // pending too, a directive that needs its value at once fails, and resolve() learns
        // through `waitsOn` what to work out first.
        case EquState::Pending:
            if (mode == Mode::Try)
                return {false, 0};
            if (mode == Mode::Now)
                return fail(t, "the value of " + sym.name + " depends on names defined further down; " +
                                   std::string(context) + " takes only values known above it");
            if (waitsOn == nullptr)
                waitsOn = &sym;
            return {false, 0};
        }
        break;
    case AsmSymbolKind::Set:
        // Finds the latest SET above this line. The line itself does not count, so N SET N+1 reads
        // the older N. With N SET 1, DB N, N SET N+1, DB N the bytes are 1 and 2, although the
        // name's last value is 2 when the second pass writes the first DB.
        for (auto it = sym.history.rbegin(); it != sym.history.rend(); ++it) {
            if (it->line < li) {
                // A SET that failed still hides the ones before it; falling back to an older value
                // would give the line a wrong number without a word.
                if (it->bad)
                    return quiet();
                return {true, it->value};
            }
        }
        return fail(t, sym.name + " is used before its first SET, at line " + std::to_string(sym.line + 1));
    }
    return quiet();
}

// --- The passes ------------------------------------------------------------

Assembler::Assembler(std::string_view source)
    : lines(sourcelines(source))
{
    // Every vector indexed by line gets its full size here, so the passes can index by `li`
    // without a check.
    const std::size_t n = lines.size();
    lineTokens.resize(n);
    lexFailed.resize(n);
    stmts.resize(n);
    lineErrors.resize(n);
    lineBytes.resize(n);
    result.lines.resize(n);
    result.codeAt.resize(n);
}

void Assembler::error(int li, int offset, int length, std::string message)
{
    // One error a line: what follows the first is seldom worth reading.
    if (lineErrors[li]++ > 0)
        return;
    // Keeps the second pass from writing bytes for the line. Later errors on it return above, when
    // the mark is already set.
    stmts[static_cast<std::size_t>(li)].failed = true;
    const std::string_view line = lines[static_cast<std::size_t>(li)];
    // `offset` counts bytes while a column counts characters, so the two differ after a character
    // of several bytes.
    result.diagnostics.push_back(
        {AsmSeverity::Error, li + 1, columnat(line, offset), offset, length, std::move(message)});
    ++result.errors;
}

// A warning neither marks the line as failed nor counts towards its one error, so the bytes are
// still written.
void Assembler::warning(int li, const Token &t, std::string message)
{
    const std::string_view line = lines[static_cast<std::size_t>(li)];
    result.diagnostics.push_back(
        {AsmSeverity::Warning, li + 1, columnat(line, t.offset), t.offset, t.length, std::move(message)});
    ++result.warnings;
}

int Assembler::endof(int li) const
{
    // Just behind the last token, where a missing operand would go. A line without tokens gives
    // its full length.
    const int n = tokcount(li);
    if (n == 0)
        return static_cast<int>(lines[static_cast<std::size_t>(li)].size());
    const Token &last = tok(li, n - 1);
    return last.offset + last.length;
}

std::string_view Assembler::text(int li, Span span) const
{
    if (span.empty())
        return {};
    // Cut from the line itself, so that spaces between the tokens stay as written in hints that
    // repeat an operand.
    const Token &first = tok(li, span.begin), &last = tok(li, span.end - 1);
    return lines[static_cast<std::size_t>(li)].substr(
        static_cast<std::size_t>(first.offset),
        static_cast<std::size_t>(last.offset + last.length - first.offset));
}

// The likeliest explanation comes first: a number without its leading digit (A0H, to be written
// 0A0H), then a register pair under another name, then a misspelt name.
std::string Assembler::undefined(const Token &t) const
{
    const std::string written(t.text);
    if (lookshex(written))
        return written + " is not defined; a hexadecimal number starts with a digit: write 0" + written;
    std::string message = written + " is not defined";
    const std::string upper = uppercase(written);
    for (const PairName &p : PAIRS)
        if (p.written == upper)
            return message + "; the register pair " + upper + " is written " + std::string(p.intel);
    const std::string near = nearest(upper, declared, slips(upper.size()));
    if (!near.empty())
        message += "; did you mean " + near + "?";
    return message;
}

// Cuts every line into tokens up to the one of END, and notes every name
// the lines define, so that a name used before its line can be told from
// one that is not defined at all.
void Assembler::lex()
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int li = static_cast<int>(i);
        // Lines after END never get here and keep the span 0 to 0, that is, no tokens.
        lineTokens[i].begin = static_cast<int>(tokens.size());
        LineFault fault;
        if (!lexline(lines[i], tokens, fault)) {
            lexFailed[i] = true;
            error(li, fault.offset, fault.length, fault.message);
        }
        lineTokens[i].end = static_cast<int>(tokens.size());
        const int n = tokcount(li);
        if (n == 0)
            continue;
        const Token &first = tok(li, 0);
        const bool labelled = n > 1 && first.kind == TokenKind::Name && tok(li, 1).is(':');
        // A line cut short by a character that does not belong still
        // defines its label, so its uses are not errors too.
        if (lexFailed[i]) {
            // emplace keeps an entry that is already there, so the spelling of the first
            // definition is the one suggested in messages.
            if (labelled)
                declared.emplace(uppercase(first.text), std::string(first.text));
            continue;
        }
        const int head = labelled ? 2 : 0;
        // END is looked for as early as here, because the text after it need not be assembly
        // language and must not raise lexer errors.
        if (head < n && tok(li, head).kind == TokenKind::Name && uppercase(tok(li, head).text) == "END") {
            if (labelled)
                declared.emplace(uppercase(first.text), std::string(first.text));
            lexedLines = li + 1;
            return;
        }
        if (n < 2 || first.kind != TokenKind::Name)
            continue;
        const Token &second = tok(li, 1);
        // Has to accept the same forms as passone(): NAME: with anything after it, NAME EQU, NAME
        // SET, and a label whose colon was forgotten, as in LOOP MOV A,B. A form missing here
        // would make uses above it say "not defined" instead of "defined further down".
        bool defines = labelled;
        if (!defines && second.kind == TokenKind::Name) {
            const std::string upper = uppercase(second.text);
            const Directive d = directiveof(upper);
            const std::string word = uppercase(first.text);
            defines = d == Directive::Equ || d == Directive::Set ||
                      (findmnemonic(word) == nullptr && directiveof(word) == Directive::None &&
                       (findmnemonic(upper) != nullptr || d != Directive::None));
        }
        if (defines)
            declared.emplace(uppercase(first.text), std::string(first.text));
    }
    lexedLines = static_cast<int>(lines.size());
}

// True means the name cannot be used and the error has been raised, so callers just return.
bool Assembler::reserved(int li, const Token &t, const char *what)
{
    const std::string upper = uppercase(t.text);
    const char *kind = nullptr;
    if (isregister(upper))
        kind = "a register";
    else if (findmnemonic(upper) != nullptr)
        kind = "an instruction";
    else if (directiveof(upper) != Directive::None)
        kind = "a directive";
    else
        for (const OperatorName &o : OPERATORS)
            if (o.name == upper)
                kind = "an operator";
    if (kind == nullptr)
        return false;
    error(li, t, upper + " is " + kind + "; " + what + " needs a name of its own");
    return true;
}

void Assembler::definelabel(int li, int tokIndex, std::int32_t value)
{
    const Token &t = tok(li, tokIndex);
    if (reserved(li, t, "a label"))
        return;
    const std::string upper = uppercase(t.text);
    // The first definition stays as it is; a second one gets the error and changes nothing, so
    // uses keep one meaning.
    const auto [it, added] = symbols.try_emplace(upper);
    if (!added) {
        error(li, t,
              std::string(t.text) + " is already defined at line " + std::to_string(it->second.line + 1));
        return;
    }
    it->second.name = std::string(t.text);
    it->second.kind = AsmSymbolKind::Label;
    it->second.line = li;
    // The value can be 10000H, for a label behind a byte at FFFF.
    it->second.value = value;
}

// Cuts the tokens from `from` on into operands at the commas outside
// parentheses; false, with an error, for an operand left empty.
bool Assembler::split(int li, int from, std::vector<Span> &out)
{
    const int n = tokcount(li);
    if (from >= n)
        return true;
    // Commas inside parentheses stay in the operand, where the expression then reports them. The
    // depth may fall below 0 after a stray ")", and commas still split there.
    int depth = 0;
    int start = from;
    for (int i = from; i <= n; ++i) {
        if (i < n && tok(li, i).is('('))
            ++depth;
        else if (i < n && tok(li, i).is(')'))
            --depth;
        // The loop runs one step past the last token, so the end of the line closes the last
        // operand just as a comma closes the others. MVI A,(1+2) gives the spans of A and of
        // (1+2).
        if (i == n || (depth <= 0 && tok(li, i).is(','))) {
            if (i == start) {
                if (i == n)
                    error(li, endof(li), 0, "an operand is missing after the last comma");
                else
                    error(li, tok(li, i), "an operand is missing before this comma");
                return false;
            }
            out.push_back({start, i});
            start = i + 1;
        }
    }
    return true;
}

// Checks the number of operands of a directive.
bool Assembler::count(int li, const Stmt &s, std::size_t least, std::size_t most, const std::string &needs)
{
    // With too many operands the error stands at the first one that is too many, with too few at
    // the end of the line.
    const std::size_t n = s.operands.size();
    if (n >= least && n <= most)
        return true;
    if (n > most)
        error(li, tok(li, s.operands[most].begin), needs);
    else
        error(li, endof(li), 0, needs);
    return false;
}

bool Assembler::evaluate(int li, Span span, Mode mode, std::string_view context, Value &out,
                         const std::string &registerHint)
{
    // $ is taken from the statement's `loc`, which therefore has to be set before any operand is
    // evaluated.
    Expr e(*this, li, span, mode, stmts[static_cast<std::size_t>(li)].loc, context);
    if (e.evaluate(out))
        return true;
    return report(li, e, registerHint);
}

// Reports the fault of an expression that failed; false.
bool Assembler::report(int li, Expr &e, const std::string &registerHint)
{
    // The hint only makes sense when a register stands where a value belongs; other faults keep
    // their message as it is.
    if (!e.registerName.empty())
        e.fault.message += registerHint;
    if (!e.fault.message.empty())
        error(li, e.fault.offset, e.fault.length, e.fault.message);
    else
        stmts[static_cast<std::size_t>(li)].failed = true;
    return false;
}

void Assembler::passone(int li)
{
    Stmt &s = stmts[static_cast<std::size_t>(li)];
    // Set for every line, also blank ones and those after END, so each line has an address to
    // show.
    s.loc = loc;
    if (li >= lexedLines) {
        const std::string_view line = lines[static_cast<std::size_t>(li)];
        const std::size_t first = line.find_first_not_of(" \t\r");
        // One warning is enough, at the first line after END that is neither blank nor a comment.
        if (!warnedAfterEnd && first != std::string_view::npos && line[first] != ';') {
            warnedAfterEnd = true;
            const int offset = static_cast<int>(first);
            result.diagnostics.push_back({AsmSeverity::Warning, li + 1, columnat(line, offset), offset, 0,
                                          "the lines after END are not assembled"});
            ++result.warnings;
        }
        return;
    }
    const int n = tokcount(li);
    if (lexFailed[static_cast<std::size_t>(li)]) {
        // Mirrors lex(), which declared this label despite the fault: without the definition here,
        // every use of it would become an error of its own.
        if (n > 1 && tok(li, 0).kind == TokenKind::Name && tok(li, 1).is(':'))
            definelabel(li, 0, loc);
        return;
    }
    if (n == 0)
        return;
    int pos = 0;
    int label = -1;
    if (tok(li, 0).kind == TokenKind::Name && n > 1 && tok(li, 1).is(':')) {
        label = 0;
        pos = 2;
    } else if (tok(li, 0).is(':')) {
        error(li, tok(li, 0), "a colon ends a label, but there is no label before it");
        return;
    }
    // A label alone takes the current address, the one the next statement will get unless an ORG
    // comes between.
    if (pos == n) {
        s.kind = StmtKind::Label;
        definelabel(li, label, loc);
        return;
    }
    const Token &head = tok(li, pos);
    if (head.kind != TokenKind::Name) {
        if (label >= 0)
            definelabel(li, label, loc);
        if (head.kind == TokenKind::Number)
            error(li, head,
                  "a line cannot start with a number; bytes are written with DB: DB " +
                      std::string(head.text));
        else
            error(li, head, "an instruction or a directive is missing before " + std::string(head.text));
        return;
    }
    // Only a line with a label already taken gets here: without one, this colon would have made
    // the first name the label above. So `label` is a good index.
    if (pos + 1 < n && tok(li, pos + 1).is(':')) {
        definelabel(li, label, loc);
        error(li, head,
              "a line has one label at most; put " + std::string(head.text) + ": on a line of its own");
        return;
    }
    const std::string word = uppercase(head.text);
    const Directive directive = directiveof(word);
    const AsmMnemonic *mnemonic = findmnemonic(word);
    // An unknown first word followed by a name is either NAME EQU or NAME SET, the regular form of
    // these two, or a label that lacks its colon.
    if (mnemonic == nullptr && directive == Directive::None && label < 0 && pos + 1 < n &&
        tok(li, pos + 1).kind == TokenKind::Name) {
        const std::string next = uppercase(tok(li, pos + 1).text);
        const Directive d = directiveof(next);
        if (d == Directive::Equ || d == Directive::Set) {
            symbolone(li, pos, pos + 1, d);
            return;
        }
        if (const AsmMnemonic *m = findmnemonic(next); m != nullptr || d != Directive::None) {
            // The rest of the line is read as if the colon were there, so the
            // lines after it keep their addresses and the label its uses.
            const Token &name = tok(li, pos);
            error(li, name,
                  std::string(name.text) +
                      " is not an instruction; a label ends with a colon: " + std::string(name.text) + ":");
            // The error is already raised, so whatever else is wrong on the line goes unreported;
            // the call is there for the label and the size.
            statement(li, pos, pos + 1, m, d);
            return;
        }
    }
    // Reached by NAME: EQU value, which is accepted like the form without a colon, and by EQU or
    // SET with no name at all.
    if (directive == Directive::Equ || directive == Directive::Set) {
        if (label < 0)
            error(li, head, word + " needs a name before it: NAME " + word + " value");
        else
            symbolone(li, label, pos, directive);
        return;
    }
    if (mnemonic == nullptr && directive == Directive::None) {
        if (label >= 0)
            definelabel(li, label, loc);
        // Built on first use and kept, since only a line with an unknown word needs it.
        static const std::vector<std::pair<std::string, std::string>> known = [] {
            std::vector<std::pair<std::string, std::string>> words;
            for (const AsmMnemonic &m : asmmnemonics())
                words.emplace_back(std::string(m.name), std::string(m.name));
            for (const DirectiveName &d : DIRECTIVES)
                words.emplace_back(std::string(d.name), std::string(d.name));
            return words;
        }();
        std::string message = std::string(head.text) + " is not an instruction or a directive";
        // A name alone on its line is more likely a label without its colon,
        // unless it is one slip from an instruction.
        const bool alone = label < 0 && pos + 1 == n;
        const std::string near = nearest(word, known, alone ? 1 : slips(word.size()));
        if (!near.empty())
            message += "; did you mean " + near + "?";
        else if (alone)
            message += "; a label ends with a colon: " + std::string(head.text) + ":";
        error(li, head, message);
        return;
    }
    // From here on the line has either a mnemonic or a directive other than EQU and SET;
    // statement() counts on that.
    statement(li, label, pos, mnemonic, directive);
}

void Assembler::statement(int li, int label, int head, const AsmMnemonic *mnemonic, Directive directive)
{
    Stmt &s = stmts[static_cast<std::size_t>(li)];
    s.head = head;
    s.mnemonic = mnemonic;
    const Token &h = tok(li, head);
    // Split before the label is defined, but acted on after it, so a line with a bad operand list
    // still defines its label.
    const bool operandsGood = split(li, head + 1, s.operands);
    if (directive == Directive::Org) {
        s.kind = StmtKind::Org;
        Value v;
        if (operandsGood && count(li, s, 1, 1, "ORG takes one address") &&
            evaluate(li, s.operands[0], Mode::Now, "ORG", v)) {
            // A refused address leaves `loc` where it was, and the lines below go on from there.
            if (v.v < 0 || v.v > WORD_MAX)
                error(li, tok(li, s.operands[0].begin),
                      "ORG needs an address from 0 to 0FFFFH, not " + valuetext(v.v));
            else
                loc = static_cast<std::int32_t>(v.v);
        }
        // ORG is the one statement whose label gets the address after it: START: ORG 4000H makes
        // START 4000H. For the others the label is defined before the size is added.
        s.loc = loc;
        if (label >= 0)
            definelabel(li, label, loc);
        return;
    }
    if (label >= 0)
        definelabel(li, label, loc);
    if (!operandsGood)
        return;
    switch (directive) {
    case Directive::End:
        s.kind = StmtKind::End;
        // Only the number of operands is checked here. The start address is evaluated in the
        // second pass, so it may use an EQU name whose value is still open now.
        count(li, s, 0, 1, "END takes at most one address, where the program starts");
        return;
    case Directive::Ds: {
        s.kind = StmtKind::Ds;
        Value v;
        // The count has to be known at once, because the address of every line below depends on
        // it.
        if (!count(li, s, 1, 1, "DS takes one count of bytes") ||
            !evaluate(li, s.operands[0], Mode::Now, "DS", v))
            return;
        if (v.v < 0 || v.v > WORD_MAX) {
            error(li, tok(li, s.operands[0].begin),
                  "DS needs a count from 0 to 0FFFFH, not " + valuetext(v.v));
            return;
        }
        s.size = static_cast<std::int32_t>(v.v);
        break;
    }
    case Directive::Db:
    case Directive::Dw:
        s.kind = directive == Directive::Db ? StmtKind::Db : StmtKind::Dw;
        if (!count(li, s, 1, SIZE_MAX,
                   directive == Directive::Db ? "DB needs at least one value or string"
                                              : "DW needs at least one value"))
            return;
        for (const Span &item : s.operands) {
            // Only a string standing alone gives one byte per character; as part of an expression
            // it is one value. DB 'AB',5,'C'+1 takes 2+1+1 = 4 bytes. passtwo() makes the same
            // distinction, and the two have to agree or the addresses would not match the bytes.
            const bool string = item.end - item.begin == 1 && tok(li, item.begin).kind == TokenKind::String;
            s.size += directive == Directive::Dw ? 2
                      : string ? static_cast<std::int32_t>(stringvalue(tok(li, item.begin).text).size())
                               : 1;
        }
        break;
    default:
        s.kind = StmtKind::Instruction;
        // Set before the registers are checked, so an instruction with a wrong register still
        // takes its room and the lines below keep their addresses.
        s.size = mnemonic->length;
        instructionone(li, s);
        break;
    }
    // Ending exactly at 10000H is allowed: one byte at FFFF fits, while three bytes from FFFE
    // would end at 10001H and are refused.
    if (loc + s.size > ADDRESS_SPACE) {
        error(li, h,
              "the program runs past 0FFFFH: " + std::to_string(s.size) + (s.size == 1 ? " byte" : " bytes") +
                  " from " + intelhex(static_cast<unsigned>(loc), 4) + " do not fit");
        // Left at the end of memory, so each later line that needs room fails as well until an ORG
        // moves the address back.
        loc = ADDRESS_SPACE;
        return;
    }
    loc += s.size;
}

// The register operands of an instruction, checked against the forms of its
// mnemonic; the opcode when the registers fix it.
void Assembler::instructionone(int li, Stmt &s)
{
    const AsmMnemonic &m = *s.mnemonic;
    // MVI has one register and a value, MOV two registers and no value, so both expect 2. A
    // numbered instruction such as RST takes just its number.
    const std::size_t expected =
        m.numbered ? 1 : static_cast<std::size_t>(m.registerCount) + (m.operand != OperandKind::None ? 1 : 0);
    if (s.operands.size() != expected) {
        std::string message;
        if (expected == 0)
            message = std::string(m.name) + " takes no operand";
        else
            message = std::string(m.name) + " needs " + std::to_string(expected) +
                      (expected == 1 ? " operand" : " operands") + ", not " +
                      std::to_string(s.operands.size()) + ": " + formdescription(m);
        if (s.operands.size() > expected)
            error(li, tok(li, s.operands[expected].begin), message);
        else
            error(li, endof(li), 0, message);
        return;
    }
    // The number may be an expression with names defined further down, so instructiontwo() picks
    // the opcode.
    if (m.numbered)
        return;
    std::array<std::string_view, 2> regs{};
    std::array<std::string, 2> upper{};
    for (std::size_t k = 0; k < static_cast<std::size_t>(m.registerCount); ++k) {
        const Span span = s.operands[k];
        const Token &first = tok(li, span.begin);
        const auto &allowed = m.allowed[k];
        // A register can only be one name token; anything longer, such as A+1, is treated as a
        // value.
        const bool single = span.end - span.begin == 1 && first.kind == TokenKind::Name;
        upper[k] = single ? uppercase(first.text) : std::string();
        if (single && std::find(allowed.begin(), allowed.end(), upper[k]) != allowed.end()) {
            regs[k] = *std::find(allowed.begin(), allowed.end(), upper[k]);
            continue;
        }
        if (single) {
            for (const PairName &p : PAIRS)
                if (p.written == upper[k]) {
                    error(li, first,
                          "the register pair " + upper[k] + " is written " + std::string(p.intel) + ": " +
                              std::string(m.name) + " takes " + alternatives(allowed));
                    return;
                }
            if (isregister(upper[k])) {
                error(li, first,
                      std::string(m.name) + " takes " + alternatives(allowed) + " here, not " + upper[k]);
                return;
            }
        }
        std::string message =
            std::string(m.name) + " takes a register here (" + alternatives(allowed) + "), not a value";
        for (const Sibling &sib : SIBLINGS) {
            // The hint is given only when the wrong operand is the last register. MOV A,05H fails
            // at k = 1 with two registers, so it suggests MVI A,05H; MOV 5,A fails at k = 0 and
            // gets none, since MVI would not help there.
            if (sib.withRegister != m.name || k + 1 != static_cast<std::size_t>(m.registerCount))
                continue;
            std::string operands;
            for (std::size_t j = 0; j < s.operands.size(); ++j)
                operands += (j > 0 ? "," : "") + std::string(text(li, s.operands[j]));
            message += ": for a value use " + std::string(sib.withValue) + " " + operands;
        }
        error(li, first, message);
        return;
    }
    s.opcode = formopcode(
        m, std::span<const std::string_view>(regs.data(), static_cast<std::size_t>(m.registerCount)));
    // Each register can be allowed in its place and the combination still not exist: MOV M,M has
    // no code of its own, as 76H is HLT.
    if (s.opcode < 0) {
        std::string written = std::string(m.name) + " " + upper[0];
        if (m.registerCount > 1)
            written += "," + upper[1];
        error(li, tok(li, s.head), written + " is not an instruction of the 8085");
    }
}

void Assembler::symbolone(int li, int nameTok, int head, Directive directive)
{
    Stmt &s = stmts[static_cast<std::size_t>(li)];
    s.head = head;
    s.kind = directive == Directive::Equ ? StmtKind::Equ : StmtKind::Set;
    const Token &name = tok(li, nameTok);
    const char *word = directive == Directive::Equ ? "EQU" : "SET";
    if (reserved(li, name, directive == Directive::Equ ? "EQU" : "SET"))
        return;
    if (!split(li, head + 1, s.operands) ||
        !count(li, s, 1, 1,
               std::string(word) + " takes one value: " + std::string(name.text) + " " + word + " value"))
        return;
    const std::string upper = uppercase(name.text);
    auto found = symbols.find(upper);
    // EQU needs a name nobody has defined, while SET may come again for a name that was itself
    // made by SET, but not for a label or an EQU name.
    if (found != symbols.end() && (directive == Directive::Equ || found->second.kind != AsmSymbolKind::Set)) {
        std::string message =
            std::string(name.text) + " is already defined at line " + std::to_string(found->second.line + 1);
        if (directive == Directive::Equ && found->second.kind == AsmSymbolKind::Equ)
            message += "; a name whose value changes is defined with SET";
        error(li, name, message);
        return;
    }
    if (found == symbols.end()) {
        // The table is node based, so a Symbol stays at its address when others are added;
        // resolve() relies on that when it keeps pointers.
        found = symbols.try_emplace(upper).first;
        found->second.name = std::string(name.text);
        found->second.line = li;
        found->second.kind = directive == Directive::Equ ? AsmSymbolKind::Equ : AsmSymbolKind::Set;
    }
    Symbol &sym = found->second;
    Value v;
    // EQU may look further down, as no address depends on it yet. SET has to be known now, because
    // the history records its value line by line.
    const bool good =
        evaluate(li, s.operands[0], directive == Directive::Equ ? Mode::Try : Mode::Now, word, v);
    if (directive == Directive::Set) {
        // Recorded even when the expression failed, so that uses below fail silently instead of
        // taking the value of an earlier SET.
        sym.history.push_back({li, v.v, !good});
        sym.value = v.v;
        return;
    }
    sym.value = v.v;
    // The value stored for a pending name is only a placeholder until resolve() replaces it.
    sym.state = !good ? EquState::Bad : v.known ? EquState::Known : EquState::Pending;
}

// Works out an EQU name whose value refers to names further down, and the
// ones it waits on first, with a stack of its own: a long chain of names
// needs no deep recursion.
void Assembler::resolve(Symbol &first)
{
    // The name on top is tried again from the start each time one it waited on is done. With P EQU
    // Q+1, Q EQU R+1 and R EQU 5, starting at P: Q is known only after R, which gives 6, and then
    // P gives 7.
    std::vector<Symbol *> waiting{&first};
    first.state = EquState::Resolving;
    while (!waiting.empty()) {
        Symbol &sym = *waiting.back();
        const Stmt &s = stmts[static_cast<std::size_t>(sym.line)];
        // Evaluated as if on its own line: $ is the address there, and a SET name has the value in
        // force there, whichever name asked for it.
        Expr e(*this, sym.line, s.operands[0], Mode::Final, s.loc, "EQU");
        Value v;
        const bool good = e.evaluate(v);
        // An error in the expression goes before waiting, as no other value could mend it. A name
        // is marked as being resolved the moment it is pushed, so it cannot be pushed twice and
        // the loop ends.
        if (good && e.waitsOn != nullptr) {
            e.waitsOn->state = EquState::Resolving;
            waiting.push_back(e.waitsOn);
            continue;
        }
        waiting.pop_back();
        if (!good) {
            report(sym.line, e);
            // Names further down the stack that wait on this one now fail without a message, so a
            // circle is reported once.
            sym.state = EquState::Bad;
            continue;
        }
        sym.value = v.v;
        sym.state = EquState::Known;
    }
}

bool Assembler::operand(int li, Span span, std::int64_t least, std::int64_t most, const char *what,
                        std::int64_t &v, const std::string &registerHint)
{
    // On failure `v` keeps what the caller put in it. Callers start it at 0 and still write the
    // bytes, so the line keeps the size the first pass gave it.
    Value value;
    if (!evaluate(li, span, Mode::Final, "", value, registerHint))
        return false;
    if (value.v < least || value.v > most) {
        error(li, tok(li, span.begin), "the value " + valuetext(value.v) + " does not fit in " + what);
        return false;
    }
    v = value.v;
    return true;
}

void Assembler::instructiontwo(int li, Stmt &s, std::vector<std::uint8_t> &bytes)
{
    const AsmMnemonic &m = *s.mnemonic;
    if (m.numbered) {
        Value n;
        if (!evaluate(li, s.operands[0], Mode::Final, "", n))
            return;
        // The forms are numbered from 0, so eight of them, as RST has, allow 0 to 7.
        const auto last = static_cast<std::int64_t>(m.forms.size()) - 1;
        if (n.v < 0 || n.v > last) {
            error(li, tok(li, s.operands[0].begin),
                  std::string(m.name) + " takes 0 to " + std::to_string(last) + ", not " + valuetext(n.v));
            return;
        }
        // `regs` only views this string, so it has to live until the opcode is found.
        const std::string digit = std::to_string(n.v);
        const std::array<std::string_view, 1> regs = {digit};
        s.opcode = formopcode(m, regs);
    }
    const auto op = static_cast<std::uint8_t>(s.opcode);
    bytes.push_back(op);
    if (m.operand != OperandKind::None) {
        // MVI A,B: the hint names the instruction that takes the register.
        std::string hint;
        // The whole operand list is repeated under the other mnemonic: MVI A,B is answered with
        // MOV A,B. The text is built in any case, but report() uses it only when the operand names
        // a register.
        for (const Sibling &sib : SIBLINGS) {
            if (sib.withValue != m.name)
                continue;
            std::string operands;
            for (std::size_t j = 0; j < s.operands.size(); ++j)
                operands += (j > 0 ? "," : "") + std::string(text(li, s.operands[j]));
            hint = ": for a register use " + std::string(sib.withRegister) + " " + uppercase(operands);
        }
        const bool word = m.operand == OperandKind::Data16 || m.operand == OperandKind::Addr16;
        std::int64_t v = 0;
        const Span span = s.operands.back();
        if (word)
            operand(li, span, WORD_MIN, WORD_MAX, "a word (-65536 to 65535)", v, hint);
        else
            operand(li, span, BYTE_MIN, BYTE_MAX, "a byte (-256 to 255)", v, hint);
        // The low byte goes first, as the processor reads it: LXI H,4016H is 21 16 40. Negative
        // values come out in two's complement, -2 as FE or FE FF.
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        if (word)
            bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    // Only a warning: the program is valid for an 8085, but a run on the kit would not do what it
    // says. The stop opcode is left out because ending a run is its purpose.
    if (!emulated(op) && op != STOPOPCODE) {
        std::string shown(m.name);
        const std::string_view regs = opcodeinfos[op].registers;
        if (!regs.empty())
            shown += " " + std::string(regs);
        std::string what =
            shown + " is not emulated on this kit: a run skips " +
            (bytes.size() > 1 ? "its opcode with a warning in the log and runs the next byte as an opcode"
                              : "it with a warning in the log and goes on") +
            "; end a program with RST 1 (the stop opcode " + hex2(STOPOPCODE) + ") or JMP " +
            intelhex(RETURNENTRY, 4) + " (back to the monitor)";
        warning(li, tok(li, s.head), what);
    }
}

void Assembler::emit(int li, const Stmt &s, const std::vector<std::uint8_t> &bytes)
{
    result.codeAt[static_cast<std::size_t>(li)] = static_cast<std::uint32_t>(result.code.size());
    result.code.insert(result.code.end(), bytes.begin(), bytes.end());
    int overlap = -1;
    ProgramImage &img = result.image;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        // Stays below 10000H, because statement() refused any line that does not fit and such a
        // line writes nothing.
        const auto at = static_cast<std::size_t>(s.loc) + k;
        // The byte written first stays. The rest of the line is still gone through, but only the
        // first address that clashes is reported.
        if (img.given[at]) {
            if (overlap < 0)
                overlap = static_cast<int>(at);
            continue;
        }
        img.bytes[at] = bytes[k];
        img.given[at] = true;
        // While nothing is written, low and high are both 0 and mean nothing; the test of the
        // count lets the first byte set both.
        if (img.count == 0 || at < img.low)
            img.low = static_cast<std::uint16_t>(at);
        if (img.count == 0 || at > img.high)
            img.high = static_cast<std::uint16_t>(at);
        ++img.count;
    }
    if (overlap >= 0) {
        // The line that wrote there first: overlaps are rare, so it is looked
        // for only now.
        int first = 0;
        // Goes by what each earlier line wrote. The first whose range holds the address is the one
        // that put the byte there, since later ones met it already given.
        for (int j = 0; j < li && first == 0; ++j) {
            const auto from = static_cast<std::int32_t>(stmts[static_cast<std::size_t>(j)].loc);
            if (lineBytes[static_cast<std::size_t>(j)] > 0 && overlap >= from &&
                overlap < from + static_cast<std::int32_t>(lineBytes[static_cast<std::size_t>(j)]))
                first = j + 1;
        }
        lineBytes[static_cast<std::size_t>(li)] = static_cast<std::uint32_t>(bytes.size());
        error(li, tok(li, s.head),
              "these bytes overlap those of line " + std::to_string(first) + " at " +
                  intelhex(static_cast<unsigned>(overlap), 4));
        return;
    }
    lineBytes[static_cast<std::size_t>(li)] = static_cast<std::uint32_t>(bytes.size());
    if (bytes.empty())
        return;
    auto &blocks = result.blocks;
    // Worked out in 32 bits, so a block that ends at FFFF does not seem to end at 0. An ORG to the
    // very address reached so far goes on with the same block.
    if (!blocks.empty() && blocks.back().address + blocks.back().size == static_cast<std::uint32_t>(s.loc))
        blocks.back().size += static_cast<std::uint32_t>(bytes.size());
    else
        blocks.push_back({static_cast<std::uint16_t>(s.loc), static_cast<std::uint32_t>(bytes.size())});
}

void Assembler::passtwo(int li)
{
    Stmt &s = stmts[static_cast<std::size_t>(li)];
    AsmLine &line = result.lines[static_cast<std::size_t>(li)];
    // A line just past FFFF has 10000H as its place, which shows as address 0000 here.
    line.address = static_cast<std::uint16_t>(s.loc & static_cast<std::int32_t>(BITS16));
    // Set for lines without bytes too, so that every index is valid and such a line points to
    // where the next bytes start.
    result.codeAt[static_cast<std::size_t>(li)] = static_cast<std::uint32_t>(result.code.size());
    std::vector<std::uint8_t> bytes;
    if (!s.failed) {
        switch (s.kind) {
        case StmtKind::Instruction:
            instructiontwo(li, s, bytes);
            break;
        case StmtKind::Db:
        case StmtKind::Dw:
            for (const Span &item : s.operands) {
                const Token &first = tok(li, item.begin);
                // The same test as in statement(), where the size was counted.
                if (s.kind == StmtKind::Db && item.end - item.begin == 1 && first.kind == TokenKind::String) {
                    const std::string chars = stringvalue(first.text);
                    if (chars.empty())
                        error(li, first, "an empty string ('') gives no byte");
                    bytes.insert(bytes.end(), chars.begin(), chars.end());
                    continue;
                }
                std::int64_t v = 0;
                if (s.kind == StmtKind::Db) {
                    operand(li, item, BYTE_MIN, BYTE_MAX, "a byte (-256 to 255)", v);
                    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
                } else {
                    operand(li, item, WORD_MIN, WORD_MAX, "a word (-65536 to 65535)", v);
                    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
                    bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
                }
            }
            break;
        case StmtKind::End:
            if (!s.operands.empty()) {
                std::int64_t v = 0;
                if (operand(li, s.operands[0], WORD_MIN, WORD_MAX, "an address (-65536 to 65535)", v)) {
                    // Reduced to 16 bits, so a start of -1 means FFFF.
                    result.image.start = static_cast<std::uint16_t>(v & BITS16);
                    line.value = static_cast<std::int32_t>(v & BITS16);
                }
            }
            break;
        default:
            break;
        }
        if (!bytes.empty())
            emit(li, s, bytes);
    }
    // Asked again, since the second pass may have failed the line itself. Such a line reports no
    // kind and no size, though `code` can hold its bytes.
    if (s.failed) {
        line.kind = AsmLineKind::None;
        return;
    }
    switch (s.kind) {
    case StmtKind::Label:
        line.kind = AsmLineKind::Label;
        break;
    case StmtKind::Instruction:
        line.kind = AsmLineKind::Instruction;
        line.size = static_cast<std::uint32_t>(s.size);
        break;
    case StmtKind::Db:
    case StmtKind::Dw:
        line.kind = AsmLineKind::Data;
        line.size = static_cast<std::uint32_t>(s.size);
        break;
    case StmtKind::Ds:
        line.kind = AsmLineKind::Reserve;
        line.size = static_cast<std::uint32_t>(s.size);
        break;
    case StmtKind::Org:
        line.kind = AsmLineKind::Origin;
        break;
    case StmtKind::End:
        line.kind = AsmLineKind::End;
        break;
    case StmtKind::Equ:
    case StmtKind::Set: {
        line.kind = AsmLineKind::Equate;
        // The name is token 0 with and without a colon. It is in the table, because a line that
        // could not define it has failed and returned above.
        const Symbol &sym = symbols.at(uppercase(tok(li, 0).text));
        // A SET line shows the value it gave, not the last one the name had.
        if (s.kind == StmtKind::Set) {
            for (const SetValue &h : sym.history)
                if (h.line == li)
                    line.value = static_cast<std::int32_t>(h.value);
        } else {
            line.value = static_cast<std::int32_t>(sym.value);
        }
        break;
    }
    case StmtKind::None:
        break;
    }
}

AsmResult Assembler::run()
{
    // Has to go through the whole source before the first pass, which asks `declared` about names
    // from further down.
    lex();
    for (int li = 0; li < static_cast<int>(lines.size()); ++li)
        passone(li);
    // From the bottom up: a name refers further down, so what it waits on is
    // mostly worked out already.
    for (int li = static_cast<int>(lines.size()) - 1; li >= 0; --li) {
        const Stmt &s = stmts[static_cast<std::size_t>(li)];
        // A failed EQU may have no entry in the table, and at() would throw for it.
        if (s.kind == StmtKind::Equ && !s.failed) {
            Symbol &sym = symbols.at(uppercase(tok(li, 0).text));
            if (sym.state == EquState::Pending)
                resolve(sym);
        }
    }
    for (int li = 0; li < static_cast<int>(lines.size()); ++li)
        passtwo(li);

    for (const auto &[upper, sym] : symbols) {
        // Names that never got a value are left out instead of being listed with a placeholder.
        if (sym.kind == AsmSymbolKind::Equ && sym.state != EquState::Known)
            continue;
        result.symbols.push_back({sym.name, sym.kind, static_cast<std::int32_t>(sym.value), sym.line + 1});
    }
    // The hash map hands the names over in no useful order; comparing in upper case puts loop next
    // to LOOP1.
    std::sort(result.symbols.begin(), result.symbols.end(), [](const AsmSymbol &a, const AsmSymbol &b) {
        const std::string ua = uppercase(a.name), ub = uppercase(b.name);
        return ua != ub ? ua < ub : a.name < b.name;
    });
    std::stable_sort(result.diagnostics.begin(), result.diagnostics.end(),
                     [](const AsmDiagnostic &a, const AsmDiagnostic &b) {
                         return a.line != b.line ? a.line < b.line : a.column < b.column;
                     });
    if (result.errors > 0) {
        // Nothing of a source with errors may reach the machine: the image
        // is emptied where it was written.
        ProgramImage &img = result.image;
        // With no byte written, low and high are no range to clear. Clearing only between them is
        // enough, since emit() keeps them around every byte it writes.
        if (img.count > 0) {
            std::fill(img.bytes.begin() + img.low, img.bytes.begin() + img.high + 1, 0);
            std::fill(img.given.begin() + img.low, img.given.begin() + img.high + 1, false);
        }
        img.count = 0;
        img.low = img.high = 0;
        img.start.reset();
        result.blocks.clear();
    }
    // A member is not moved on return by itself; without the move the whole memory image would be
    // copied.
    return std::move(result);
}

} // namespace

// The result owns its strings and vectors, so the caller may let go of `source` afterwards.
AsmResult assemble(std::string_view source) { return Assembler(source).run(); }

bool isasmsource(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    // A slash behind the last dot means the dot belongs to a folder, as in lib.asm/readme.
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
        return false;
    const std::string_view ext = path.substr(dot + 1);
    // Setting bit 5 turns an upper case letter into its lower case one: 41H, A, becomes 61H. No
    // other character can turn into one of these three letters.
    return ext.size() == 3 && (ext[0] | 0x20) == 'a' && (ext[1] | 0x20) == 's' && (ext[2] | 0x20) == 'm';
}

AsmWords asmwords()
{
    AsmWords words;
    for (const AsmMnemonic &m : asmmnemonics())
        words.mnemonics.push_back(m.name);
    const std::span<const std::string_view> registers = asmregisters();
    words.registers.assign(registers.begin(), registers.end());
    for (const DirectiveName &d : DIRECTIVES)
        words.directives.push_back(d.name);
    // Only the operators that are words are in this table; signs such as + and * are not.
    for (const OperatorName &o : OPERATORS)
        words.operators.push_back(o.name);
    return words;
}
