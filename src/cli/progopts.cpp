/*
 * Turns the values of --load and --save into requests the session can carry out later, refusing
 * bad ones with a message in `error`. A load is split into path and address, then goes by file
 * kind to the assembler, the Intel HEX reader or the binary reader, each of which yields a program
 * image. A save has only its addresses checked, as its file is written after the last key. A false
 * return may leave the request partly filled, so the caller must drop it.
 */
#include "cli/progopts.h"

#include "asm/asm.h"
#include "core/files/hex.h"

#include <sys/stat.h>

namespace {

bool exists(const std::string &path)
{
    // stat follows symbolic links and succeeds for directories too; any failure, not just a
    // missing name, counts as absent.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Assembles the source `path` for a load; `address` is what followed '@', if
// anything.
bool prepareasm(const std::string &path, const std::string &address, LoadRequest &out, std::string &error)
{
    if (!address.empty()) {
        error = path + " is assembly source, which holds its own addresses: load it without @" + address;
        return false;
    }
    std::string source;
    if (!readprogfile(path, path, source, error))
        return false;
    AsmResult result = assemble(source);
    out.path = path;
    // Set before the error check, because main prints the diagnostics whether or not the load
    // succeeds: a source that assembles can still have warnings.
    out.diagnostics = asmdiagnostics(result, path, source);
    if (!result.ok()) {
        error = std::to_string(result.errors) + (result.errors == 1 ? " error" : " errors") + " in " + path +
                "; nothing loaded";
        return false;
    }
    out.image = std::move(result.image);
    return true;
}

} // namespace

bool prepareload(const std::string &arg, LoadRequest &out, std::string &error)
{
    // FILE@ADDR when the text after the last '@' is four hexadecimal digits;
    // a name with another '@' in it is taken whole if such a file exists.
    std::string path = arg;
    bool addressGiven = false;
    std::uint16_t address = 0;
    // "prog.bin@4000" gives path "prog.bin" and address 0x4000, even if a file has that whole
    // name. "prog.bin@40" is refused unless a file is called exactly that.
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
    if (isasmsource(path))
        return prepareasm(path, addressGiven ? arg.substr(arg.rfind('@') + 1) : std::string(), out, error);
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
    // The checks above leave `address` at its initial 0 only for Intel HEX, which doesn't use it.
    return format == ProgFormat::IntelHex ? parseihex(data, path, out.image, error)
                                          : parsebinary(data, address, path, out.image, error);
}

bool preparesave(const std::string &path, const std::string &start, const std::string &end, SaveRequest &out,
                 std::string &error)
{
    // Both values must parse before the dereferences below, which would otherwise read an empty
    // optional.
    for (const std::string *value : {&start, &end}) {
        if (!parseaddress(*value)) {
            error = "option \"--save\" needs START and END as hexadecimal addresses from 0 to FFFF, not \"" +
                    *value + "\"";
            return false;
        }
    }
    out.start = *parseaddress(start);
    out.end = *parseaddress(end);
    // Equal addresses pass; 40FF to 4000 is refused.
    if (out.start > out.end) {
        error = "option \"--save\": the range " + start + "-" + end + " ends before it starts";
        return false;
    }
    out.path = path;
    return true;
}
