// Key scripts for tavro-cli: the names of the kit's keys as words of text.
//
// A script is white-space separated words, case-insensitive; '#' starts a
// comment to the end of the line. Each word names one key of the kit (or one
// action of its host, such as printing the registers). Used by tavro-cli's
// main, its tests and the key-word fuzz target; no Qt.
#pragma once

#include "monitor/key.h"

#include <string>
#include <vector>

// What a word of a script stands for: a key of the keypad, or one of
// tavro-cli's own words for the boxes and the registers.
enum class WordKind {
    Key,  // presses `key`
    Ctl,  // toggles the CTL box
    Shf,  // toggles the SHF box, which does nothing
    Regs, // prints the registers box
    Time, // prints the instructions, T-states and time of the last program activity
    Back, // steps back one instruction of the history (--history)
};

struct ScriptWord {
    WordKind kind = WordKind::Key;
    Key key = Key::D0; // WordKind::Key only
};

// Reads one word of a script: what it stands for (keys as keyFromWord reads
// them, in any case), or false for a word that names nothing.
bool parseword(const std::string &word, ScriptWord &out);

// Splits `text` into key words and appends them to `out`. On an unknown word
// returns false with `error` naming the word and where it stands: `origin`
// followed by ", line L, column C" (or ", column C" for one-line text).
bool parsekeys(const std::string &text, const std::string &origin, bool oneline, std::vector<ScriptWord> &out,
               std::string &error);

// The usage text of --help.
extern const char *const USAGE;
