#include "cli/progopts.h"

#include <sys/stat.h>

namespace {

// One to four hexadecimal digits.
bool hexaddress(const std::string &text, std::uint16_t &out)
{
    if (text.empty() || text.size() > 4)
        return false;
    unsigned value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            return false;
        value = value * 16 + digit;
    }
    out = static_cast<std::uint16_t>(value);
    return true;
}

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
        if (suffix.size() == 4 && hexaddress(suffix, address)) {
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
        std::uint16_t ignored = 0;
        if (!hexaddress(*value, ignored)) {
            error = "option \"--save\" needs START and END as hexadecimal addresses from 0 to FFFF, not \"" +
                    *value + "\"";
            return false;
        }
    }
    hexaddress(start, out.start);
    hexaddress(end, out.end);
    if (out.start > out.end) {
        error = "option \"--save\": the range " + start + "-" + end + " ends before it starts";
        return false;
    }
    out.path = path;
    return true;
}

bool saverange(const SaveRequest &request, const std::uint8_t *memory, std::string &error)
{
    return saveprogram(request.path, request.path, progformat(request.path, false), memory, request.start,
                       request.end, error);
}
