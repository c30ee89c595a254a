// tavro-grade: checks students' 8085 programs against a teacher's case
// file and reports the scores, for a terminal, a gradebook, CI systems and
// autograders. The work is src/grade's; this is the command line around it.
// It reads and writes nothing of the kit's own files (image, log, lock).
#include "grade/batch.h"
#include "grade/cases.h"
#include "grade/report.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The exit values are returned one at a time, never combined as bits. EXIT_NOOUTPUT outranks
// EXIT_NOTGRADED, because main returns a set status before it looks for a broken result. USAGE
// spells the same numbers out by hand, so a change here needs one there.
constexpr int EXIT_BADINPUT = 1;
constexpr int EXIT_NOTGRADED = 2;
constexpr int EXIT_NOOUTPUT = 4;
constexpr unsigned JOBS_MAX = 1024;

const char *const USAGE = "Usage: tavro-grade [OPTION...] CASES.toml SUBMISSION...\n"
                          "\n"
                          "Runs each submitted 8085 program once for every case of the case file\n"
                          "CASES.toml on the Tavro kit's machine, and checks what it leaves in memory,\n"
                          "registers and flags, how it ends, its T-states and its display. Prints a\n"
                          "table, one row per submission and one column per case with the points it\n"
                          "earned, then one line for each failed case saying why.\n"
                          "\n"
                          "A SUBMISSION is a program file: Intel HEX (.hex, .ihx, .ihex), binary\n"
                          "(.bin, loaded at the case file's start address, else 4000; FILE@ADDR loads\n"
                          "it at ADDR, four hex digits) or assembly source (.asm, assembled as\n"
                          "tavro-asm does); or a folder, whose program files are each a\n"
                          "submission, named by the file's name without its extension. A file that\n"
                          "cannot be read is one failed line of the report; the others are graded.\n"
                          "Each case runs on a fresh machine: memory all zero, the program loaded, the\n"
                          "case's bytes and registers set, then GO at the start address until the stop\n"
                          "opcode, the return to the monitor or the case file's limit. No memory\n"
                          "image, lock or log of the kit is read or written.\n"
                          "\n"
                          "Options:\n"
                          "  --csv FILE  writes the gradebook as CSV: a row per submission, the points\n"
                          "              of each case, the score, the most and the failures' lines\n"
                          "  --junit FILE\n"
                          "              writes JUnit XML for CI systems: a test suite per submission,\n"
                          "              a test per case\n"
                          "  --json FILE writes the autograder's JSON {\"score\", \"tests\": [...]} of the\n"
                          "              one submission there is\n"
                          "  --json-dir DIR\n"
                          "              writes that JSON for every submission to DIR/NAME.json\n"
                          "  --trace DIR writes the kit's trace log of each failing case to\n"
                          "              DIR/NAME/N-CASE.log (N the case's number), for the student\n"
                          "  -j N, --jobs N\n"
                          "              grades N submissions at once (default: one per processor)\n"
                          "  --help      prints this text\n"
                          "\n"
                          "Exit status:\n"
                          "  0  every submission was graded, whatever its score\n"
                          "  1  a bad case file or option, or no submission: nothing was graded\n"
                          "  2  the grading of a submission stopped before it ended (its line says so)\n"
                          "  4  the table or a file of --csv, --junit, --json, --json-dir or --trace\n"
                          "     could not be written (the others were)\n";

// Returns the exit status so that main can report and leave in one statement. It adds the hint at
// --help, so it suits mistakes in the command line; a fault inside the case file goes through
// complain instead.
int badinput(const std::string &message)
{
    std::fprintf(stderr, "tavro-grade: %s\nTry 'tavro-grade --help'.\n", message.c_str());
    return EXIT_BADINPUT;
}

void complain(const std::string &message) { std::fprintf(stderr, "tavro-grade: %s\n", message.c_str()); }

// Whether `arg` is option `name`, alone or as name=VALUE.
bool isoption(const std::string &arg, const std::string &name)
{
    // The '=' in the prefix test keeps names apart that begin alike: "--json-dir=out" is not
    // "--json", since a '-' and not a '=' follows there.
    return arg == name || arg.rfind(name + "=", 0) == 0;
}

// The value of the option in argv[i]: what follows its '=', else the next
// argument, which i then moves on to; nullptr when there is none.
const char *optionvalue(int argc, char **argv, int &i)
{
    // The first '=' ends the name, so a value may hold more of them: "--csv=a=b.csv" gives
    // "a=b.csv". "--csv=" gives an empty string, not nullptr, so the caller has to test for both.
    if (const char *equals = std::strchr(argv[i], '='))
        return equals + 1;
    if (i + 1 >= argc)
        return nullptr;
    // i is the caller's loop counter; moving it here keeps main from reading the value again as a
    // submission or an option. The value is taken as it stands, even when it starts with '-'.
    return argv[++i];
}

// Writes `text` to a new or emptied file at `path`.
bool writeout(const std::string &path, const std::string &text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    // The error is kept as a number of its own because the later close may overwrite errno. Zero
    // means that nothing has failed so far, and it is what lets the write loop go on.
    int error = fd < 0 ? errno : 0;
    std::size_t done = 0;
    // write may take only part of the text, so each turn starts at the first byte not yet written.
    // An empty text skips the loop and still leaves an empty file, which counts as success.
    while (error == 0 && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno and would repeat this loop forever, so it is turned into
        // EIO.
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts too. An earlier
    // error is kept, being the first cause, and the descriptor is closed in either case.
    if (fd >= 0 && ::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        complain("cannot write " + path + ": " + std::strerror(error));
    return error == 0;
}

// Makes the missing parents as well; a folder that is already there is a success. The reason for a
// failure is printed here, so callers only set their status.
bool makefolder(const std::string &dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // is_directory runs only when ec is clear and may set it again. If ec is still clear in the
    // message below, the path exists but is something other than a folder.
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        complain("cannot make the folder " + dir + ": " +
                 (ec ? ec.message() : "a file of that name is there"));
        return false;
    }
    return true;
}

} // namespace

// Every return of EXIT_BADINPUT comes before gradeall, so that status means no program was run.
// From there on a failure is only noted in status, and the remaining outputs are still tried.
int main(int argc, char **argv)
{
    // A reader that goes away is reported as an output not written.
    std::signal(SIGPIPE, SIG_IGN);
    // An empty string means that the option was not given. This holds because the loop below
    // refuses empty values.
    std::string csv, junit, json, jsonDir, traceDir;
    // 0 stands for "not given" and is passed to gradeall as it is; it cannot be typed, as --jobs
    // accepts only 1 to JOBS_MAX.
    unsigned jobs = 0;
    std::vector<std::string> positional;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options and file names may be mixed in any order. A lone "-", an empty argument and
        // whatever follows "--" count as names, which lets a file name start with '-'.
        if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return std::fflush(stdout) == 0 ? 0 : EXIT_NOOUTPUT;
        }
        struct {
            const char *name;
            std::string *value;
        } const files[] = {{"--csv", &csv},
                           {"--junit", &junit},
                           {"--json", &json},
                           {"--json-dir", &jsonDir},
                           {"--trace", &traceDir}};
        bool known = false;
        for (const auto &f : files) {
            if (!isoption(arg, f.name))
                continue;
            const char *value = optionvalue(argc, argv, i);
            if (value == nullptr || *value == '\0')
                return badinput(std::string("option \"") + f.name + "\" needs a " +
                                (std::strstr(f.name, "dir") != nullptr || std::strcmp(f.name, "--trace") == 0
                                     ? "folder"
                                     : "file"));
            *f.value = value;
            known = true;
        }
        if (known)
            continue;
        if (isoption(arg, "--jobs") || arg.rfind("-j", 0) == 0) {
            // -j N, -jN, --jobs N, --jobs=N
            const char *value = arg.size() > 2 && arg[1] == 'j' ? argv[i] + 2 : optionvalue(argc, argv, i);
            char *end = nullptr;
            const unsigned long n = value != nullptr ? std::strtoul(value, &end, 10) : 0;
            // strtoul would skip leading blanks and accept a sign, turning "-1" into a huge
            // number, hence the test for a first digit. The test of *end refuses "4x". A number
            // too large comes back as ULONG_MAX and fails the JOBS_MAX test, so errno need not be
            // read. The null test must stay first, because end is still null then.
            if (value == nullptr || *value < '0' || *value > '9' || *end != '\0' || n < 1 || n > JOBS_MAX)
                return badinput("option \"--jobs\" needs a whole number from 1 to " +
                                std::to_string(JOBS_MAX));
            jobs = static_cast<unsigned>(n);
            continue;
        }
        return badinput("unknown option \"" + arg + "\"");
    }
    if (positional.empty())
        return badinput("no case file; give it first, then the submissions");
    if (positional.size() < 2)
        return badinput("no submission after the case file " + positional[0]);

    CaseFile file;
    std::string error;
    if (!readcases(positional[0], file, error)) {
        complain(error);
        return EXIT_BADINPUT;
    }
    std::vector<std::string> emptyFolders;
    const std::vector<Submission> subs =
        listsubmissions(std::vector<std::string>(positional.begin() + 1, positional.end()), emptyFolders);
    // An empty folder is only mentioned and leaves the exit status alone, as long as another
    // argument gave a submission.
    for (const std::string &folder : emptyFolders)
        complain(folder + " holds no program file (.hex, .ihx, .ihex, .bin, .asm)");
    if (subs.empty())
        return badinput("no submission to grade");
    // Checked before grading so that the mistake does not cost a whole run. The results.front()
    // further down relies on this check.
    if (!json.empty() && subs.size() != 1)
        return badinput("option \"--json\" writes one submission's JSON, and there are " +
                        std::to_string(subs.size()) + "; use --json-dir for one file each");

    int status = 0;
    // Without its folder the trace is given up, not the grading: the cleared name tells gradeall
    // the same as a missing --trace, and status remembers the failure.
    if (!traceDir.empty() && !makefolder(traceDir)) {
        status = EXIT_NOOUTPUT;
        traceDir.clear();
    }
    const std::vector<SubmissionResult> results = gradeall(subs, file, jobs, traceDir);

    std::fputs(tabletext(file, results).c_str(), stdout);
    // The text may still sit in stdio's buffer, so only the flush shows whether it got out. ferror
    // adds a failure that happened earlier, while fputs was emptying a full buffer.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        complain(std::string("the table could not be written to standard output: ") + std::strerror(errno));
        status = EXIT_NOOUTPUT;
    }
    for (const SubmissionResult &r : results) {
        for (const std::string &e : r.outputErrors) {
            complain(e);
            status = EXIT_NOOUTPUT;
        }
    }
    if (!csv.empty() && !writeout(csv, csvtext(file, results)))
        status = EXIT_NOOUTPUT;
    if (!junit.empty() && !writeout(junit, junittext(file, results)))
        status = EXIT_NOOUTPUT;
    if (!json.empty() && !writeout(json, jsontext(file, results.front())))
        status = EXIT_NOOUTPUT;
    if (!jsonDir.empty()) {
        if (!makefolder(jsonDir)) {
            status = EXIT_NOOUTPUT;
        } else {
            const std::string dir = jsonDir.back() == '/' ? jsonDir : jsonDir + "/";
            for (const SubmissionResult &r : results)
                if (!writeout(dir + safefilename(r.name) + ".json", jsontext(file, r)))
                    status = EXIT_NOOUTPUT;
        }
    }
    // A missing output is reported before a broken grading, so a run with both ends with 4 and not
    // 2.
    if (status != 0)
        return status;
    for (const SubmissionResult &r : results)
        if (r.broken)
            return EXIT_NOTGRADED;
    return 0;
}
