/*
 * Turns the text of a key script into a list of ScriptWords and holds the usage text that
 * describes those words. parsekeys splits the text at white space, drops comments and hands each
 * word to parseword, which knows the kit's keys and a few extra words. A word that parseword
 * refuses but that consists of hex digits is split into one key per digit. The first word that
 * fits neither way stops the parse with a message giving its place. Nothing is pressed here: the
 * caller gets the list and acts on it.
 */
#include "cli/keyscript.h"

#include "core/files/hex.h"

#include <array>
#include <cctype>

namespace {

// Pairs a word that is not a kit key with the kind parseword reports for it. The word must be in
// upper case, because the input is raised to upper case before it is compared.
struct HostWord {
    const char *word;
    WordKind kind;
};

constexpr std::array<HostWord, 5> HOST_WORDS = {{
    {"CTL", WordKind::Ctl},
    {"SHF", WordKind::Shf},
    {"REGS", WordKind::Regs},
    {"TIME", WordKind::Time},
    {"BACK", WordKind::Back},
}};

// The cast matters: isspace is undefined for negative values, which a byte above 0x7F has where
// char is signed.
bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

} // namespace

// Reads one whole word, either a kit key or one of HOST_WORDS. On false, out is left as it was, so
// parsekeys can go on to try the word as hex digits.
bool parseword(const std::string &word, ScriptWord &out)
{
    // Kit keys come first, so a word that is both a key and a host word would be read as the key.
    // The word is passed as typed; the upper-casing below serves the host words only, so "regs"
    // finds REGS.
    if (const std::optional<Key> key = keyFromWord(word)) {
        out = {WordKind::Key, *key};
        return true;
    }
    std::string upper;
    for (char c : word)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const HostWord &h : HOST_WORDS) {
        if (upper == h.word) {
            // Key::D0 only fills the field here. Look at the kind first: the key has a meaning
            // only with WordKind::Key.
            out = {h.kind, Key::D0};
            return true;
        }
    }
    return false;
}

// Appends to out without clearing it, so several texts can be gathered into one list. On false,
// out still holds the words before the bad one; a caller that wants all or nothing must not use it
// then. origin names the source of the text in the message, and oneline leaves the line number out
// of it.
bool parsekeys(const std::string &text, const std::string &origin, bool oneline, std::vector<ScriptWord> &out,
               std::string &error)
{
    int line = 1;
    std::size_t lineStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Must come before the blank test: a newline is white space too, and taken there it would
        // not advance the line count. lineStart becomes the index of the first character after the
        // newline.
        if (c == '\n') {
            ++line;
            lineStart = ++i;
        } else if (blank(c)) {
            ++i;
        } else if (c == '#') {
            // Stops at the newline without consuming it, so the branch above still counts the
            // line.
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else {
            const std::size_t start = i;
            // A '#' ends a word even without a space before it: "4000#start" gives the word 4000
            // and then a comment. The first character is known to be neither blank nor '#', so the
            // word is never empty and i moves on.
            while (i < text.size() && !blank(text[i]) && text[i] != '#')
                ++i;
            const std::string word = text.substr(start, i - start);
            ScriptWord k{};
            // The whole word is tried before its digits, so a single digit such as "C" is found
            // here as a key. "3E" is no key word, falls through to the hex branch and adds two
            // entries.
            if (parseword(word, k)) {
                out.push_back(k);
            } else if (allhexdigits(word)) {
                // An address or a byte as a listing shows it (4000, 3E):
                // each digit is a key of its own.
                for (char digit : word) {
                    parseword(std::string(1, digit), k);
                    out.push_back(k);
                }
            } else {
                // Columns count bytes from 1, a tab being one. In "S FOO" the bad word starts at
                // index 2 of its line, which gives column 3.
                const std::size_t column = start - lineStart + 1;
                error = "unknown key \"" + word + "\" (" + origin;
                if (!oneline)
                    error += ", line " + std::to_string(line);
                // For a one-line text column 1 says nothing new and is left out: a lone FOO gives
                // only the origin in the brackets, while "S FOO" adds "column 3".
                if (!oneline || column > 1)
                    error += ", column " + std::to_string(column);
                error += ")";
                return false;
            }
        }
    }
    return true;
}

// The words under "Keys" that are not kit keys repeat HOST_WORDS, and the rules for '#' and for
// several hex digits repeat parsekeys; a change to either needs one here. The adjacent literals
// join into one string, so each line has to carry its own newline.
const char *const USAGE = "Usage: tavro-cli [--limit N] [--clock MHZ] [--kit-speed] [--history N]\n"
                          "                 [--load FILE[@ADDR]]... [--save FILE START END]... [KEY...]\n"
                          "       tavro-cli [--load FILE[@ADDR]]... --list START END\n"
                          "\n"
                          "Presses the keys of the Tavro 8085 trainer kit and prints every text its\n"
                          "display shows, one per line, starting with the text at start (\"TAVRO\").\n"
                          "The keys come from the arguments or, when there are none, from standard\n"
                          "input: words separated by white space, in upper or lower case; '#' starts a\n"
                          "comment to the end of the line.\n"
                          "\n"
                          "The memory image Tavro.mem in the temporary directory ($TMPDIR, else /tmp)\n"
                          "is loaded at start and written back when the keys are done; a run or single\n"
                          "step writes its trace to TavroLog.txt in the same directory. One kit at a\n"
                          "time uses an image: to run independent kits side by side, give each its\n"
                          "own directory, as in TMPDIR=/tmp/kit2 tavro-cli ...\n"
                          "\n"
                          "Keys:\n"
                          "  0-9 A-F   the hexadecimal keys (C at \"COMAND=\" opens COMPARE?); a word\n"
                          "            of several hex digits presses them in turn: 4000, 3E\n"
                          "  S G M P   the command and option keys\n"
                          "  CR        CR (Enter)\n"
                          "  ESC       ESC, back to \"COMAND=\"\n"
                          "  PREV      the previous-address key (Ctrl+Enter in the window)\n"
                          "  CTL       toggles the CTL box, as a click on it does\n"
                          "  SHF       toggles the SHF box (it has no effect)\n"
                          "  REGS      prints the six lines of the registers box\n"
                          "  TIME      prints one line on the last program activity (the GO run, or\n"
                          "            the single steps since SSTEP was chosen): \"N instructions,\n"
                          "            M T-states, S s at F MHz\"\n"
                          "  BACK      steps back one instruction of the history (--history) and\n"
                          "            prints the display; with nothing to step back it says why on\n"
                          "            standard error\n"
                          "\n"
                          "Options:\n"
                          "  --limit N  interrupt a run (GO) after N instructions; the kit then shows\n"
                          "             \"COMAND=\" and the keys go on\n"
                          "  --clock MHZ\n"
                          "             the kit's clock frequency for TIME and --kit-speed, 0.5 to 20\n"
                          "             MHz with at most three decimals (default 3.072)\n"
                          "  --kit-speed\n"
                          "             runs programs as fast as a real kit at the clock frequency,\n"
                          "             so each display text comes when the kit would show it\n"
                          "  --history N\n"
                          "             records the last N instructions of runs and single steps\n"
                          "             (off by default), for BACK; a key that stores a byte or a\n"
                          "             register, or a --load, ends the history\n"
                          "  --load FILE[@ADDR]\n"
                          "             loads a program file into memory before the first key, in\n"
                          "             the order given: Intel HEX (.hex, .ihx, .ihex; its records\n"
                          "             give the addresses, a start record sets PC), or binary\n"
                          "             (.bin, or any name with @ADDR) at ADDR, four hex digits,\n"
                          "             or assembly source (.asm), assembled first: its errors and\n"
                          "             warnings go to standard error as tavro-asm writes them.\n"
                          "             A bad file, or a source with an error, stops everything\n"
                          "             before any key (status 1)\n"
                          "  --save FILE START END\n"
                          "             after the last key, writes memory START through END (hex)\n"
                          "             to FILE: binary for a .bin name, else Intel HEX\n"
                          "  --list START END\n"
                          "             prints the instructions of the memory image from START\n"
                          "             through END (hexadecimal addresses), one a line: address,\n"
                          "             bytes and Intel mnemonic, \"; not emulated\" after one the kit\n"
                          "             does not emulate, after any --load; no key is pressed, the\n"
                          "             image is not written\n"
                          "  --help     prints this text\n"
                          "\n"
                          "Exit status:\n"
                          "  0  all keys pressed, memory image saved\n"
                          "  1  bad option or unknown key: nothing pressed, the image untouched\n"
                          "  2  fatal error of the simulator (the image is not saved)\n"
                          "  3  a run was interrupted by --limit, or the keys by Ctrl+C, a\n"
                          "     termination signal or a closed terminal (the image is saved)\n"
                          "  4  the memory image or a --save file could not be saved (the image is\n"
                          "     saved when it can)\n"
                          "  5  standard output could not be written (the keys were pressed and the\n"
                          "     image saved)\n"
                          "  6  the memory image is in use by another Tavro (a window or tavro-cli):\n"
                          "     nothing pressed, the image untouched\n";
