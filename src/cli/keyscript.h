// Key scripts for tavro-cli: the names of the kit's keys as words of text.
//
// A script is white-space separated words, case-insensitive; '#' starts a
// comment to the end of the line. Each word names one key of the kit (or one
// action of its host, such as printing the registers).
#pragma once

#include <string>
#include <vector>

enum class KeyName {
    Hex, // 0-9, A-F; `code` is the character code of the upper-case digit
    S,
    G,
    M,
    P,
    Cr,
    Esc,
    Prev, // the previous-address key
    Ctl,  // toggles the CTL box
    Shf,  // toggles the SHF box, which does nothing
    Regs, // prints the registers box
};

struct KeyWord {
    KeyName key;
    int code; // Hex only
};

// The key a word names, or false for a word that names none.
bool keyword(const std::string &word, KeyWord &out);

// Splits `text` into key words and appends them to `out`. On an unknown word
// returns false with `error` naming the word and where it stands: `origin`
// followed by ", line L, column C" (or ", column C" for one-line text).
bool parsekeys(const std::string &text, const std::string &origin, bool oneline, std::vector<KeyWord> &out,
               std::string &error);

// The usage text of --help.
extern const char *const USAGE;
