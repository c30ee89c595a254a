// The assembler's instruction forms, built once from the disassembler's
// opcode table.
#include "asm/forms.h"

#include <algorithm>

namespace {

// Filled by build() on the first call of table() and constant from then on, so the spans and
// pointers the lookups return stay valid. The names are views of the text in opcodeinfos, not
// copies.
struct Table {
    std::vector<AsmMnemonic> mnemonics;
    std::vector<std::string_view> registers;
};

bool isdigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Keeps the order of first appearance, which formdescription relies on when it takes the first and
// last names as a range.
void addonce(std::vector<std::string_view> &list, std::string_view name)
{
    if (std::find(list.begin(), list.end(), name) == list.end())
        list.push_back(name);
}

Table build()
{
    Table t;
    for (int op = 0; op < 256; ++op) {
        const opcodeinfo &info = opcodeinfos[static_cast<std::size_t>(op)];
        if (info.mnemonic == nullptr)
            continue;
        AsmForm form;
        form.opcode = static_cast<std::uint8_t>(op);
        const std::string_view regs = info.registers;
        int count = 0;
        if (!regs.empty()) {
            // "B,C" splits into "B" and "C" with count 2. Without a comma find gives npos, so
            // substr takes the whole text as the one operand.
            const std::size_t comma = regs.find(',');
            form.registers[0] = regs.substr(0, comma);
            count = 1;
            if (comma != std::string_view::npos) {
                form.registers[1] = regs.substr(comma + 1);
                count = 2;
            }
        }
        const std::string_view name = info.mnemonic;
        auto it = std::find_if(t.mnemonics.begin(), t.mnemonics.end(),
                               [&](const AsmMnemonic &m) { return m.name == name; });
        // The first opcode of a mnemonic settles its operand count, operand kind and length. Later
        // ones add only forms and names, so opcodes sharing a mnemonic must agree on the rest.
        if (it == t.mnemonics.end()) {
            AsmMnemonic m;
            m.name = name;
            m.registerCount = count;
            m.operand = info.operand;
            m.numbered = count == 1 && isdigits(form.registers[0]);
            m.length = instructionlength(form.opcode);
            t.mnemonics.push_back(std::move(m));
            // push_back may move the elements, so the iterator is taken afresh.
            it = t.mnemonics.end() - 1;
        }
        for (int i = 0; i < count; ++i) {
            addonce(it->allowed[static_cast<std::size_t>(i)], form.registers[static_cast<std::size_t>(i)]);
            // The numbers of a numbered mnemonic stay out of the register names, so
            // isregister("0") is false.
            if (!it->numbered)
                addonce(t.registers, form.registers[static_cast<std::size_t>(i)]);
        }
        it->forms.push_back(form);
    }
    return t;
}

const Table &table()
{
    // Built at first use, and only once even when threads race to it.
    static const Table t = build();
    return t;
}

// The operand's name as the disassembler's operand forms write it ("data",
// "data16", "addr", "port"): the text after the last separator.
std::string_view operandname(const AsmMnemonic &m, const std::string &form)
{
    if (m.operand == OperandKind::None)
        return {};
    // "MVI B,data" gives "data". With no separator npos + 1 wraps to 0 and the whole text is
    // returned. The result points into form, which must outlive it.
    const std::size_t cut = form.find_last_of(" ,");
    return std::string_view(form).substr(cut + 1);
}

} // namespace

std::span<const AsmMnemonic> asmmnemonics() { return table().mnemonics; }

const AsmMnemonic *findmnemonic(std::string_view upper)
{
    for (const AsmMnemonic &m : table().mnemonics)
        if (m.name == upper)
            return &m;
    return nullptr;
}

bool isregister(std::string_view upper)
{
    const auto &r = table().registers;
    return std::find(r.begin(), r.end(), upper) != r.end();
}

std::span<const std::string_view> asmregisters() { return table().registers; }

int formopcode(const AsmMnemonic &m, std::span<const std::string_view> registers)
{
    for (const AsmForm &f : m.forms) {
        // The count is compared first, so the loop never reads past the form's two registers. An
        // empty list matches a mnemonic without register operands.
        bool match = registers.size() == static_cast<std::size_t>(m.registerCount);
        for (std::size_t i = 0; match && i < registers.size(); ++i)
            match = f.registers[i] == registers[i];
        if (match)
            return f.opcode;
    }
    return -1;
}

std::string alternatives(std::span<const std::string_view> names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Only the last name gets " or ": three names give "A, B or C", a single one no separator.
        if (i > 0)
            text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

std::string formdescription(const AsmMnemonic &m)
{
    std::string text(m.name);
    if (m.numbered)
        return text + " n (n: " + std::string(m.allowed[0].front()) + " to " +
               std::string(m.allowed[0].back()) + ")";
    std::string where;
    // The first form can speak for all, since the operand kind is shared. The string is kept in a
    // local because operand is a view of it.
    const std::string form = operandform(m.forms.front().opcode);
    const std::string_view operand = operandname(m, form);
    for (int i = 0; i < m.registerCount; ++i) {
        const auto &names = m.allowed[static_cast<std::size_t>(i)];
        // A set with A in it is the 8-bit registers; any other, the pairs.
        const bool single = std::find(names.begin(), names.end(), "A") != names.end();
        const char *placeholder = single ? "r" : "rp";
        text += i == 0 ? " " : ",";
        text += placeholder;
        const std::string list = std::string(placeholder) + ": " + alternatives(names);
        // Two operands with the same names, as in MOV, are explained once.
        if (where.find(list) == std::string::npos)
            where += (where.empty() ? "" : "; ") + list;
    }
    if (!operand.empty())
        text += std::string(m.registerCount > 0 ? "," : " ") + std::string(operand);
    return where.empty() ? text : text + " (" + where + ")";
}
