// tavro-cli: the kit without a window. Presses the keys given on the command
// line or on standard input and prints every text the display shows.
//
// This folder (src/cli) is that program: its main, the key-word reader
// (keyscript.h) and the program-file options (progopts.h). No Qt; it uses
// src/monitor, src/core and src/diag. Nothing in src/ uses it; its tests and
// the key-word fuzz target use keyscript.h.

#include "cli/keyscript.h"
#include "cli/progopts.h"
#include "core/cpu/task85.h"
#include "core/cpu/timing.h"
#include "core/files/hex.h"
#include "core/tools/disasm.h"
#include "monitor/session.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Ctrl+C, a termination request or a closed terminal interrupts a run, skips the keys still to
// come and lets the image be saved as usual.
std::atomic<bool> *runstop = nullptr;
volatile std::sig_atomic_t quitting = 0;

extern "C" void onquit(int)
{
    quitting = 1;
    if (runstop != nullptr)
        runstop->store(true);
}

constexpr int EXIT_BADINPUT = 1;
constexpr int EXIT_INTERRUPTED = 3;
constexpr int EXIT_NOTSAVED = 4;
constexpr int EXIT_NOOUTPUT = 5;
constexpr int EXIT_INUSE = 6;

// The longest history --history takes: 100 million instructions, 2.6 GB.
constexpr std::uint64_t HISTORY_MOST = 100'000'000;

void printline(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

// The session's host: the display is a line of standard output, the CTL box
// the session's own. Standard output stays as it always was: what the log
// knows of instructions that are not emulated goes to standard error after
// each run or step that met some.
class Console : public KitHost {
public:
    void showDisplay(const std::string &text, bool) override
    {
        printline(text);
        ++shown;
    }
    void activityEnded(ActivityEnd) override
    {
        if (!session->metUnemulated())
            return;
        std::fflush(stdout);
        std::fprintf(stderr, "tavro-cli: %s\n", session->unemulatedSentence().c_str());
    }

    KitSession *session = nullptr;
    int shown = 0; // display texts printed so far
};

// One word of the script; true when it pressed a key.
bool press(KitSession &session, Console &console, const ScriptWord &w)
{
    switch (w.kind) {
    case WordKind::Key:
        return session.press(w.key);
    case WordKind::Ctl:
        session.setCtlBox(!session.ctlBox());
        break;
    case WordKind::Shf:
        break;
    case WordKind::Regs:
        printline(session.registers());
        break;
    case WordKind::Time:
        printline(session.timeLineText());
        break;
    case WordKind::Back: {
        // The display as after a key: shown by the step back itself while
        // single stepping, else as it stands.
        const int before = console.shown;
        if (!session.stepBack()) {
            std::fflush(stdout);
            std::fprintf(stderr, "tavro-cli: %s\n", session.status().c_str());
        }
        if (console.shown == before)
            printline(session.display());
        break;
    }
    }
    return false;
}

int badinput(const std::string &message)
{
    std::fprintf(stderr, "tavro-cli: %s\nTry 'tavro-cli --help'.\n", message.c_str());
    return EXIT_BADINPUT;
}

// A program file that cannot be loaded: nothing runs, the image untouched.
int loaderror(const std::string &message)
{
    std::fprintf(stderr, "tavro-cli: %s\n", message.c_str());
    return EXIT_BADINPUT;
}

// A whole number from 1 up, or 0 when `text` is not one.
std::uint64_t parsecount(const char *text)
{
    if (*text < '0' || *text > '9')
        return 0;
    errno = 0;
    char *end = nullptr;
    const unsigned long long n = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0')
        return 0;
    return n;
}

// Prints the listing of START through END from the image without writing it.
int printlisting(std::uint16_t start, std::uint16_t end, const std::vector<LoadRequest> &loads)
{
    task85 *t = inittask();
    // Loaded files are listed as they would be run, without being saved.
    for (const LoadRequest &load : loads)
        applyprogram(load.image, *t);
    for (const std::string &line : listing(t->memory, start, end))
        std::printf("%s\n", line.c_str());
    releasetask(t);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tavro-cli: the listing could not be written to standard output: %s\n",
                     std::strerror(errno));
        return EXIT_NOOUTPUT;
    }
    return 0;
}

// Whether `arg` is option `name`, alone or as name=VALUE.
bool isoption(const std::string &arg, const std::string &name)
{
    return arg == name || arg.rfind(name + "=", 0) == 0;
}

// The value of the option in argv[i]: what follows its '=', else the next
// argument, which i then moves on to; nullptr when there is none. `valueAt`
// names the argument the value stands in.
const char *optionvalue(int argc, char **argv, int &i, std::string &valueAt)
{
    valueAt = "argument " + std::to_string(i);
    if (const char *equals = std::strchr(argv[i], '='))
        return equals + 1;
    if (i + 1 >= argc)
        return nullptr;
    ++i;
    valueAt = "argument " + std::to_string(i);
    return argv[i];
}

bool readall(std::FILE *in, std::string &text)
{
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
        text.append(buf, n);
    return std::ferror(in) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    // One display text a line, each out as soon as it is shown, so a reader
    // follows the kit live (a program may run for a long time).
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A reader that goes away (tavro-cli ... | head) must not kill the kit
    // before the image is saved: the failed writes are reported instead.
    std::signal(SIGPIPE, SIG_IGN);
    // Likewise a file size limit: the log's write fails and is reported.
    std::signal(SIGXFSZ, SIG_IGN);
    // Everything is read and checked before the first key is pressed, so bad
    // input changes nothing.
    std::uint64_t limit = 0;
    std::uint32_t clockKhz = CLOCK_KHZ_DEFAULT;
    bool kitSpeed = false;
    std::uint64_t history = 0;
    std::vector<LoadRequest> loads;
    std::vector<SaveRequest> saves;
    std::vector<ScriptWord> keys;
    bool keysGiven = false;
    std::optional<std::uint16_t> listStart, listEnd;
    std::string error;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string where = "argument " + std::to_string(i);
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return std::fflush(stdout) == 0 ? 0 : EXIT_NOOUTPUT;
        }
        if (isoption(arg, "--limit")) {
            std::string valueAt;
            const char *value = optionvalue(argc, argv, i, valueAt);
            if (value == nullptr)
                return badinput("option \"--limit\" (" + where + ") needs a number");
            limit = parsecount(value);
            if (limit == 0)
                return badinput("option \"--limit\" needs a whole number from 1 up, not \"" +
                                std::string(value) + "\" (" + valueAt + ")");
            continue;
        }
        if (isoption(arg, "--history")) {
            std::string valueAt;
            const char *value = optionvalue(argc, argv, i, valueAt);
            if (value == nullptr)
                return badinput("option \"--history\" (" + where + ") needs a number of instructions");
            history = parsecount(value);
            if (history == 0 || history > HISTORY_MOST)
                return badinput("option \"--history\" needs a whole number from 1 to " +
                                grouped(HISTORY_MOST) + ", not \"" + std::string(value) + "\" (" + valueAt +
                                ")");
            continue;
        }
        if (arg == "--kit-speed") {
            kitSpeed = true;
            continue;
        }
        if (isoption(arg, "--clock")) {
            std::string valueAt;
            const char *value = optionvalue(argc, argv, i, valueAt);
            if (value == nullptr)
                return badinput("option \"--clock\" (" + where + ") needs a frequency in MHz");
            if (!parseclock(value, clockKhz))
                return badinput(std::string("option \"--clock\" needs a frequency in MHz ") +
                                CLOCK_RANGE_TEXT + ", not \"" + value + "\" (" + valueAt + ")");
            continue;
        }
        if (arg == "--list") {
            if (i + 2 >= argc)
                return badinput("option \"--list\" (" + where + ") needs a start and an end address");
            for (int k = i + 1; k <= i + 2; ++k)
                if (!parseaddress(argv[k]))
                    return badinput("option \"--list\" needs hexadecimal addresses of 1 to 4 digits, not \"" +
                                    std::string(argv[k]) + "\" (argument " + std::to_string(k) + ")");
            listStart = parseaddress(argv[i + 1]);
            listEnd = parseaddress(argv[i + 2]);
            if (*listEnd < *listStart)
                return badinput("option \"--list\": the end address comes before the start address");
            i += 2;
            continue;
        }
        if (isoption(arg, "--load")) {
            std::string valueAt;
            const char *value = optionvalue(argc, argv, i, valueAt);
            if (value == nullptr)
                return badinput("option \"--load\" (" + where + ") needs a file, as in --load prog.hex");
            loads.emplace_back();
            const bool loadable = prepareload(value, loads.back(), error);
            // An assembly source's errors and warnings, as a compiler writes them.
            std::fwrite(loads.back().diagnostics.data(), 1, loads.back().diagnostics.size(), stderr);
            if (!loadable)
                return loaderror(error);
            continue;
        }
        if (arg == "--save") {
            if (i + 3 >= argc)
                return badinput("option \"--save\" (" + where +
                                ") needs a file, a start and an end, as in "
                                "--save prog.hex 4000 40FF");
            saves.emplace_back();
            if (!preparesave(argv[i + 1], argv[i + 2], argv[i + 3], saves.back(), error))
                return badinput(error + " (" + where + ")");
            i += 3;
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-')
            return badinput("unknown option \"" + arg + "\" (" + where + ")");
        keysGiven = true;
        if (!parsekeys(arg, where, true, keys, error))
            return badinput(error);
    }
    if (listStart) {
        if (keysGiven)
            return badinput("option \"--list\" presses no keys; give the keys in another call");
        if (!saves.empty())
            return badinput("option \"--list\" changes no memory to save; give --save in another call");
        return printlisting(*listStart, *listEnd, loads);
    }
    if (!keysGiven) {
        std::string text;
        if (!readall(stdin, text))
            return badinput(std::string("cannot read standard input: ") + std::strerror(errno));
        if (!parsekeys(text, "standard input", false, keys, error))
            return badinput(error);
    }

    // One kit per image: another one's later save would overwrite this one's
    // work, or this one's its own.
    Console console;
    KitSession session(console,
                       {.limit = limit, .turnEvery = std::chrono::milliseconds(0), .hostWaits = false});
    console.session = &session;
    if (session.lockImage("tavro-cli") != KitLock::Held) {
        std::fprintf(stderr, "tavro-cli: %s\n", session.lockRefusal().c_str());
        return EXIT_INUSE;
    }
    session.setClockKhz(clockKhz);
    session.setKitSpeed(kitSpeed);
    session.start();
    for (const LoadRequest &load : loads)
        session.loadProgram(load.path, load.image);
    session.setHistory(history);

    static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
    runstop = &session.stopFlag();
    std::signal(SIGINT, onquit);
    std::signal(SIGTERM, onquit);
    std::signal(SIGHUP, onquit);

    bool interrupted = false;
    for (const ScriptWord &w : keys) {
        if (quitting)
            break;
        if (!press(session, console, w))
            continue;
        if (const logtrouble &trouble = session.logTrouble(); !trouble.text.empty() && !trouble.onstderr)
            std::fprintf(stderr, "tavro-cli: %s\n", trouble.text.c_str());
        interrupted = interrupted || session.lastRun() == RUN_INTERRUPTED;
    }
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    const int outputError = errno;
    interrupted = interrupted || quitting;

    // The ranges are written after the last key, before the image; a range
    // that cannot be written does not keep the image from being saved.
    bool rangesSaved = true;
    for (const SaveRequest &save : saves) {
        if (!session.saveProgram(save.path, save.path, save.start, save.end)) {
            std::fprintf(stderr, "tavro-cli: %s\n", session.status().c_str());
            rangesSaved = false;
        }
    }
    if (!session.finish() || !rangesSaved)
        return EXIT_NOTSAVED; // finish has said why on standard error
    if (!written) {
        std::fprintf(stderr, "tavro-cli: the display texts could not all be written to standard output: %s\n",
                     std::strerror(outputError));
        return EXIT_NOOUTPUT;
    }
    return interrupted ? EXIT_INTERRUPTED : 0;
}
