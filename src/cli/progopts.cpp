#include "cli/progopts.h"

#include "core/files/hex.h"

#include <sys/stat.h>

namespace {

bool exists(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

bool prepareload(const std::string &arg, LoadRequest &out, std::string &error)
{
    // FILE@ADDR when the text after the last '@' is four hexadecimal digits;
    // a name with another '@' in it is taken whole if such a file exists.
    std::string path = arg;
    bool addressGiven = false;
    std::uint16_t address = 0;
    if (const std::size_t at = arg.rfind('@'); at != std::string::npos) {
        const std::string suffix = arg.substr(at + 1);
        if (const std::optional<std::uint16_t> given = parsefulladdress(suffix)) {
            address = *given;
            path = arg.substr(0, at);
            addressGiven = true;
        } else if (!exists(arg)) {
            error = "the load address in \"" + arg + "\" must be four hexadecimal digits, as in " +
                    arg.substr(0, at) + "@4000";
            return false;
        }
    }
    const ProgFormat format = progformat(path, addressGiven);
    if (format == ProgFormat::IntelHex && addressGiven) {
        error = path + " is an Intel HEX file, which holds its own addresses: load it without @" +
                arg.substr(arg.rfind('@') + 1);
        return false;
    }
    if (format == ProgFormat::Binary && !addressGiven) {
        error = path + " is a binary file: give the address to load it at, as in " + path + "@4000";
        return false;
    }
    std::string data;
    if (!readprogfile(path, path, data, error))
        return false;
    out.path = path;
    return format == ProgFormat::IntelHex ? parseihex(data, path, out.image, error)
                                          : parsebinary(data, address, path, out.image, error);
}

bool preparesave(const std::string &path, const std::string &start, const std::string &end, SaveRequest &out,
                 std::string &error)
{
    for (const std::string *value : {&start, &end}) {
        if (!parseaddress(*value)) {
            error = "option \"--save\" needs START and END as hexadecimal addresses from 0 to FFFF, not \"" +
                    *value + "\"";
            return false;
        }
    }
    out.start = *parseaddress(start);
    out.end = *parseaddress(end);
    if (out.start > out.end) {
        error = "option \"--save\": the range " + start + "-" + end + " ends before it starts";
        return false;
    }
    out.path = path;
    return true;
}
