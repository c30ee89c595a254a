// tavro-asm: the assembler as a command, like other assemblers. Reads one
// source, reports every error and warning on standard error in the form of
// compilers, and writes the program as Intel HEX or binary, the listing, and
// on request the kit's keys that enter the program. All of the work is the
// assembler's (asm/asm.h); this file reads the options and writes the files.
#include "asm/asm.h"
#include "core/files/progfile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

// Exit statuses.
constexpr int EXIT_BADINPUT = 1; // errors in the source, an unreadable source or a bad option
// Unlike status 1, this one can follow outputs that were written: after one output fails, the
// others are still tried.
constexpr int EXIT_NOOUTPUT = 4; // an output could not be written

const char *const USAGE = "Usage: tavro-asm [-o OUT] [-l LISTING] [--keys] SOURCE\n"
                          "\n"
                          "Assembles SOURCE, a program in Intel's 8080/8085 assembly language, for the\n"
                          "Tavro 8085 trainer kit. Every error and warning goes to standard error as\n"
                          "FILE:LINE:COLUMN: error: TEXT, with the source line and a caret under the\n"
                          "column. A source with errors writes nothing.\n"
                          "\n"
                          "The program goes to SOURCE with .hex in place of its extension, or to OUT:\n"
                          "Intel HEX (16 bytes a record, a start record when END names the start),\n"
                          "or raw bytes for a name ending in .bin (from the lowest to the highest\n"
                          "address written, gaps as 00).\n"
                          "\n"
                          "Options:\n"
                          "  -o OUT, --output OUT\n"
                          "             writes the program to OUT instead of SOURCE with .hex\n"
                          "  -l LISTING, --listing LISTING\n"
                          "             writes the listing to LISTING (- for standard output): each\n"
                          "             line's address, bytes, number and text, then the symbols and\n"
                          "             the counts of errors and warnings\n"
                          "  --keys     prints the kit's keys that enter the program with the\n"
                          "             substitute-memory command, one block after another, as\n"
                          "             tavro-cli reads them: tavro-asm --keys prog.asm | tavro-cli\n"
                          "  --help     prints this text\n"
                          "\n"
                          "Exit status:\n"
                          "  0  assembled (warnings allowed), every output written\n"
                          "  1  errors in the source, a source that cannot be read, or a bad option:\n"
                          "     nothing written\n"
                          "  4  an output could not be written\n";

int badinput(const std::string &message)
{
    std::fprintf(stderr, "tavro-asm: %s\nTry 'tavro-asm --help'.\n", message.c_str());
    return EXIT_BADINPUT;
}

// SOURCE with .hex in place of the extension of its last component.
std::string hexname(const std::string &source)
{
    // The dot counts only after the first character of the last component. prog.asm gives
    // prog.hex; dir.d/prog gives dir.d/prog.hex, since its dot belongs to the directory; .asm
    // gives .asm.hex. A source already named prog.hex gives its own name back, which main refuses.
    const std::size_t slash = source.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = source.rfind('.');
    const bool extension = dot != std::string::npos && dot > base;
    return (extension ? source.substr(0, dot) : source) + ".hex";
}

// Whether two names are one file: the same name, or an existing file's
// device and inode.
bool samefile(const std::string &a, const std::string &b)
{
    if (a == b)
        return true;
    // The word struct is needed because stat is also a function; this one declaration makes both
    // buffers.
    struct stat sa {
    }, sb{};
    // stat follows symbolic links, so a link to the source counts as the source, and ./prog.asm is
    // the same file as prog.asm.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The value of option `name` at argv[i] (short -oFILE, long --output=FILE,
// or the next argument); nullopt when there is none.
std::optional<std::string> value(int argc, char **argv, int &i, std::size_t prefix)
{
    // `prefix` is the length of the option itself. With 2, -oprog.bin gives prog.bin; with 8,
    // --output=prog.bin gives the same, the = passed over. An argument of just that length takes
    // the next one and moves `i`, so that main's loop does not read the file name as SOURCE. The
    // next argument may begin with a dash, as -l - needs.
    const std::string arg = argv[i];
    if (arg.size() > prefix)
        return arg.substr(arg[prefix] == '=' ? prefix + 1 : prefix);
    if (i + 1 >= argc)
        return std::nullopt;
    return std::string(argv[++i]);
}

bool writestdout(const std::string &text)
{
    // fwrite may only fill the buffer, so a full disk or a closed pipe can first show at fflush.
    // Both have to succeed, and the callers read errno right after a failure.
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

} // namespace

// Keeps every refusal ahead of the writing: first the options, then clashes between names, reading
// and assembling, and only then the outputs. A refusal at one of the earlier steps returns 1 with
// no file written.
int main(int argc, char **argv)
{
    // A reader that goes away (tavro-asm --keys ... | head) is reported as
    // an output that could not be written.
    std::signal(SIGPIPE, SIG_IGN);
    std::optional<std::string> out, listing;
    std::optional<std::string> source;
    bool keys = false;
    // Turned off by --, after which a name such as -x.asm can be given as SOURCE.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Acts as soon as it is met, whatever follows; a bad option before it is reported instead.
        if (options && (arg == "--help" || arg == "-h")) {
            std::fputs(USAGE, stdout);
            return std::fflush(stdout) == 0 ? 0 : EXIT_NOOUTPUT;
        }
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if (options && arg == "--keys") {
            keys = true;
            continue;
        }
        // The branches below only choose where the value goes and how long the option itself is;
        // the code after them reads the value for both options in both spellings.
        std::optional<std::string> *target = nullptr;
        std::size_t prefix = 0;
        const char *name = nullptr;
        if (options && (arg.rfind("-o", 0) == 0 && arg.rfind("--", 0) != 0)) {
            target = &out, prefix = 2, name = "-o";
        } else if (options && (arg == "--output" || arg.rfind("--output=", 0) == 0)) {
            target = &out, prefix = 8, name = "--output";
        } else if (options && (arg.rfind("-l", 0) == 0 && arg.rfind("--", 0) != 0)) {
            target = &listing, prefix = 2, name = "-l";
        } else if (options && (arg == "--listing" || arg.rfind("--listing=", 0) == 0)) {
            target = &listing, prefix = 9, name = "--listing";
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return badinput("unknown option \"" + arg + "\"");
        } else {
            // A lone dash lands here too, since the test above wants more than one character.
            if (source)
                return badinput("one SOURCE at a time: \"" + *source + "\" and \"" + arg + "\"");
            source = arg;
            continue;
        }
        // -o and --output share one target, so giving both counts as twice. The test has to come
        // before the assignment, which would replace the first value.
        if (*target)
            return badinput(std::string("option \"") + name + "\" is given twice");
        *target = value(argc, argv, i, prefix);
        // Catches a missing argument as well as an empty one, such as --output= with nothing after
        // it.
        if (!*target || (*target)->empty())
            return badinput(std::string("option \"") + name + "\" needs a file name");
    }
    if (!source)
        return badinput("no SOURCE to assemble");
    const std::string output = out ? *out : hexname(*source);
    if (listing && *listing == "-" && keys)
        return badinput("the listing (-l -) and --keys cannot both go to standard output");
    // With prog.hex as SOURCE and no -o, the derived name is the source itself, and writing the
    // program would destroy it.
    if (samefile(output, *source))
        return badinput("the program would be written over the source " + *source + ": name it with -o");
    if (listing && *listing != "-" && samefile(*listing, *source))
        return badinput("the listing would be written over the source " + *source);
    if (listing && *listing != "-" && samefile(*listing, output))
        return badinput("the listing and the program would be written to the same file " + output);

    std::string text, error;
    if (!readprogfile(*source, *source, text, error)) {
        std::fprintf(stderr, "tavro-asm: %s\n", error.c_str());
        return EXIT_BADINPUT;
    }
    const AsmResult result = assemble(text);
    const std::string diagnostics = asmdiagnostics(result, *source, text);
    // Written before the outcome is tested, so that warnings also appear for a source that
    // assembles.
    std::fwrite(diagnostics.data(), 1, diagnostics.size(), stderr);
    if (!result.ok()) {
        std::fprintf(stderr, "tavro-asm: %s in %s; nothing written\n",
                     (std::to_string(result.errors) + (result.errors == 1 ? " error" : " errors")).c_str(),
                     source->c_str());
        return EXIT_BADINPUT;
    }

    int status = 0;
    // Notes the failure and lets main go on, so a program that cannot be written does not hold
    // back the listing or the keys. A later success does not reset the status.
    const auto fail = [&status](const std::string &why) {
        std::fprintf(stderr, "tavro-asm: %s\n", why.c_str());
        status = EXIT_NOOUTPUT;
    };
    const ProgramImage &image = result.image;
    std::string program;
    if (progformat(output, false) == ProgFormat::Binary) {
        // The bytes run from the lowest to the highest address, both included: bytes at 4000 to
        // 4002 and at 4010 make a file of 17. With no bytes assembled, `program` stays empty and
        // is still written.
        if (image.count > 0)
            program.assign(image.bytes.begin() + image.low, image.bytes.begin() + image.high + 1);
    } else {
        program = ihextext(image);
    }
    if (!writeprogfile(output, output, program, error))
        fail(error);
    if (listing) {
        const std::string text2 = asmlisting(result, text);
        if (*listing == "-") {
            if (!writestdout(text2))
                fail(std::string("the listing could not be written to standard output: ") +
                     std::strerror(errno));
        } else if (!writeprogfile(*listing, *listing, text2, error)) {
            fail(error);
        }
    }
    // asmkeys gives an empty text for a result with errors, but such a result has already returned
    // above.
    if (keys && !writestdout(asmkeys(result)))
        fail(std::string("the keys could not be written to standard output: ") + std::strerror(errno));
    return status;
}
