// The tavro-cli key-word reader on any text: an accepted script names only
// real keys and reads back the same from their canonical names; a refused
// one says where, and the words before it are all it kept.
#include "cli/keyscript.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

#define CHECK(cond, text)                                                                                            \
    do {                                                                                                             \
        if (!(cond)) {                                                                                               \
            std::fprintf(stderr, "broken: %s: %s\n", #cond, std::string(text).c_str());                             \
            std::abort();                                                                                            \
        }                                                                                                            \
    } while (0)

std::string canonical(const KeyWord &k)
{
    switch (k.key) {
    case KeyName::Hex:
        return std::string(1, static_cast<char>(k.code));
    case KeyName::S:
        return "S";
    case KeyName::G:
        return "G";
    case KeyName::M:
        return "M";
    case KeyName::P:
        return "P";
    case KeyName::Cr:
        return "CR";
    case KeyName::Esc:
        return "ESC";
    case KeyName::Prev:
        return "PREV";
    case KeyName::Ctl:
        return "CTL";
    case KeyName::Shf:
        return "SHF";
    case KeyName::Regs:
        return "REGS";
    }
    return "?";
}

bool same(const std::vector<KeyWord> &a, const std::vector<KeyWord> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || (a[i].key == KeyName::Hex && a[i].code != b[i].code))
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
    const std::vector<KeyWord> before{{KeyName::Esc, 0}};
    std::vector<KeyWord> keys = before;
    std::string error;
    const bool ok = parsekeys(text, "input", oneline, keys, error);
    CHECK(keys.size() >= before.size() && keys.front().key == KeyName::Esc, "keys already there are kept");
    CHECK(keys.size() - before.size() <= text.size(), "more keys than characters");
    for (const KeyWord &k : keys)
        if (k.key == KeyName::Hex)
            CHECK((k.code >= '0' && k.code <= '9') || (k.code >= 'A' && k.code <= 'F'), std::to_string(k.code));
    if (!ok) {
        CHECK(error.rfind("input", std::string::npos) != std::string::npos, error);
        return 0;
    }
    CHECK(error.empty(), error);
    std::string again;
    for (std::size_t i = before.size(); i < keys.size(); ++i)
        again += canonical(keys[i]) + " ";
    std::vector<KeyWord> reread = before;
    CHECK(parsekeys(again, "again", true, reread, error), error);
    CHECK(same(keys, reread), again);
    return 0;
}
