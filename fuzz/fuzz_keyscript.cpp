// The tavro-cli key-word reader on any text, against a plain reading of the
// same text: white-space separated words, '#' to the end of the line a
// comment, each word one of the names below in any case or a run of hex
// digits (one key each). An accepted script gives the keys its words name; a refused one names its
// first word that is no key; keys already in the list are kept.
#include "cli/keyscript.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

#define CHECK(cond, text)                                                                                    \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "broken: %s: %s\n", #cond, std::string(text).c_str());                      \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

std::string canonical(const ScriptWord &k)
{
    switch (k.kind) {
    case WordKind::Key:
        return std::string(wordOfKey(k.key));
    case WordKind::Ctl:
        return "CTL";
    case WordKind::Shf:
        return "SHF";
    case WordKind::Regs:
        return "REGS";
    case WordKind::Time:
        return "TIME";
    case WordKind::Back:
        return "BACK";
    }
    return "?";
}

// The words of `text`, as a reader of the script would see them.
std::vector<std::string> words(const std::string &text)
{
    std::vector<std::string> out;
    std::string word;
    bool comment = false;
    for (char c : text) {
        if (c == '\n')
            comment = false;
        const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (comment || blank || c == '#') {
            if (!word.empty())
                out.push_back(word);
            word.clear();
            comment = comment || c == '#';
            continue;
        }
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (!word.empty())
        out.push_back(word);
    return out;
}

bool named(const std::string &word)
{
    static const char *const NAMES[] = {"0",  "1",   "2",    "3",   "4",   "5",    "6",    "7",   "8", "9",
                                        "A",  "B",   "C",    "D",   "E",   "F",    "S",    "G",   "M", "P",
                                        "CR", "ESC", "PREV", "CTL", "SHF", "REGS", "TIME", "BACK"};
    for (const char *n : NAMES)
        if (word == n)
            return true;
    return false;
}

// A word of hexadecimal digits, as an address or byte is written: one key
// for each digit.
bool hexword(const std::string &word)
{
    for (char c : word)
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0)
            return false;
    return !word.empty();
}

// The words as the keys they press.
std::vector<std::string> expand(const std::vector<std::string> &words)
{
    std::vector<std::string> keys;
    for (const std::string &w : words) {
        if (named(w))
            keys.push_back(w);
        else
            for (char c : w)
                keys.push_back(std::string(1, c));
    }
    return keys;
}

bool same(const std::vector<ScriptWord> &a, const std::vector<ScriptWord> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || (a[i].kind == WordKind::Key && a[i].key != b[i].key))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool oneline = data[0] & 1;
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::vector<ScriptWord> before{{WordKind::Key, Key::Esc}};
    std::vector<ScriptWord> keys = before;
    std::string error;
    const bool ok = parsekeys(text, "input", oneline, keys, error);
    CHECK(keys.size() >= before.size() && keys.front().key == Key::Esc, "keys already there are kept");
    CHECK(keys.size() - before.size() <= text.size(), "more keys than characters");
    for (const ScriptWord &k : keys)
        CHECK(k.kind != WordKind::Key || k.key <= Key::Prev, std::to_string(static_cast<int>(k.key)));
    const std::vector<std::string> seen = words(text);
    std::size_t firstBad = 0;
    while (firstBad < seen.size() && (named(seen[firstBad]) || hexword(seen[firstBad])))
        ++firstBad;
    CHECK(ok == (firstBad == seen.size()), ok ? "accepted \"" + seen[firstBad] + "\"" : error);
    if (!ok) {
        CHECK(error.find("(input") != std::string::npos, error);
        std::string upper;
        for (char c : error)
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        CHECK(upper.find("\"" + seen[firstBad] + "\"") != std::string::npos,
              error + " does not name " + seen[firstBad]);
        return 0;
    }
    CHECK(error.empty(), error);
    const std::vector<std::string> pressed = expand(seen);
    CHECK(keys.size() - before.size() == pressed.size(), std::to_string(pressed.size()) + " keys");
    for (std::size_t i = 0; i < pressed.size(); ++i)
        CHECK(canonical(keys[before.size() + i]) == pressed[i],
              pressed[i] + " read as " + canonical(keys[before.size() + i]));
    std::string again;
    for (std::size_t i = before.size(); i < keys.size(); ++i)
        again += canonical(keys[i]) + " ";
    std::vector<ScriptWord> reread = before;
    CHECK(parsekeys(again, "again", true, reread, error), error);
    CHECK(same(keys, reread), again);
    return 0;
}
