// Build step: writes the keypad, the keyboard map and the example programs
// of src/monitor/keypad.h, the debugger's registers and flags of
// src/monitor/debugview.h, and the assembler's reserved words (asm/asm.h)
// for the editor's colours, as an ES module for the web page, so the page
// and the window build from one description. Usage: tavro-keypadgen OUT.
#include "asm/asm.h"
#include "monitor/debugview.h"
#include "monitor/key.h"
#include "monitor/keypad.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// `text` as a JavaScript string literal (UTF-8 passes through).
std::string quoted(std::string_view text)
{
    // Single quotes delimit the literal, so only they, the backslash and control characters need
    // escaping; a double quote passes as it is. For example, it's becomes 'it\'s'.
    std::string out = "'";
    for (char c : text) {
        // char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and pass for a
        // control character in the test against 0x20.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            // A newline becomes \x0A: four characters and the closing zero, which fit in the eight
            // bytes. Left raw, it would end the JavaScript literal in the middle.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "'";
}

// A menu title without the '&' before its mnemonic.
std::string plain(std::string_view title)
{
    std::string out;
    for (char c : title)
        if (c != '&')
            out += c;
    return out;
}

// Builds the whole module in memory, so main has a single text to write. Strings from the tables
// pass through quoted, while numbers are streamed bare and become JavaScript numbers. Renaming an
// export here breaks the page code that imports it.
std::string keypadModule()
{
    std::ostringstream js;
    js << "// The kit's keypad, keyboard map and example programs, written by tavro-keypadgen\n"
          "// from src/monitor/keypad.cpp at build time: edit that file, not this one.\n\n";
    js << "// The buttons in the kit's order (the tab order): caption, place in the grid,\n"
          "// the key word it presses (null for the SHF and CTL boxes), and what it does\n"
          "// for a screen reader where its caption does not say it.\n";
    js << "export const KEYPAD_COLUMNS = " << KEYPAD_COLUMNS << ";\n";
    js << "export const KEYPAD_ROWS = " << KEYPAD_ROWS << ";\n";
    js << "export const KEYPAD_BUTTONS = [\n";
    // Every entry ends with a comma, the last one too; JavaScript allows that in an array literal,
    // so the loops need no special case for the last entry.
    for (const KeypadButton &b : keypadButtons()) {
        js << "  {caption: " << quoted(b.caption) << ", column: " << b.column << ", row: " << b.row
           << ", word: " << (b.key ? quoted(wordOfKey(*b.key)) : std::string("null"))
           << ", description: " << quoted(b.description) << "},\n";
    }
    js << "];\n\n";
    js << "// Keyboard keys that press kit keys, only with exactly these modifiers held.\n";
    // The modifier values are exported beside the key table because each entry's modifiers field
    // is written as a bare number; the page needs these constants to tell which modifiers it
    // means.
    js << "export const MODIFIERS = {ctrl: " << CtrlModifier << ", shift: " << ShiftModifier
       << ", alt: " << AltModifier << ", meta: " << MetaModifier << ", keypad: " << KeypadModifier << "};\n";
    js << "export const KEYBOARD_KEYS = [\n";
    for (const KeyboardKey &k : keyboardKeys())
        js << "  {name: " << quoted(k.name) << ", modifiers: " << k.modifiers
           << ", word: " << quoted(wordOfKey(k.key)) << "},\n";
    js << "];\n\n";
    js << "// The example programs: file (NAME.hex with its listing NAME.lst), title,\n"
          "// start, the keys that run it, what it shows, and whether it is meant for\n"
          "// Kit Speed (said as KIT_SPEED_NOTE while Kit Speed is off).\n";
    js << "export const EXAMPLES = [\n";
    // Titles lose their '&' here, since it marks a menu mnemonic and would otherwise show up as
    // text on the page.
    for (const KitExample &e : kitExamples())
        js << "  {file: " << quoted(e.file) << ", title: " << quoted(plain(e.title)) << ", start: " << e.start
           << ", run: " << quoted(e.run) << ", result: " << quoted(e.result)
           << ", kitSpeed: " << (e.kitSpeed ? "true" : "false") << "},\n";
    js << "];\n";
    js << "export const KIT_SPEED_NOTE = " << quoted(KIT_SPEED_NOTE) << ";\n\n";
    js << "// The debugger: its registers and pairs (name, what a screen reader says,\n"
          "// hexadecimal digits) and flags in the order shown, the instructions shown\n"
          "// from PC and the bytes of a memory row.\n";
    js << "export const DEBUG_REGISTERS = [\n";
    for (const DebugRegister &r : debugRegisters())
        js << "  {name: " << quoted(r.name) << ", description: " << quoted(r.description)
           << ", digits: " << r.digits << "},\n";
    js << "];\n";
    js << "export const DEBUG_FLAGS = [\n";
    for (const DebugFlag &f : debugFlags())
        js << "  {name: " << quoted(f.name) << ", description: " << quoted(f.description) << "},\n";
    js << "];\n";
    js << "export const INSTRUCTION_ROWS = " << INSTRUCTION_ROWS << ";\n";
    js << "export const MEMORY_ROW_BYTES = " << MEMORY_ROW_BYTES << ";\n\n";
    js << "// The assembler's reserved words, upper case, for the source editor's colours.\n";
    const AsmWords words = asmwords();
    // Writes one property of ASM_WORDS. The name goes out unquoted, so it must be a valid
    // JavaScript identifier, while the words themselves are quoted. An empty list gives "[]".
    const auto list = [&js](const char *name, const std::vector<std::string_view> &names) {
        js << "  " << name << ": [";
        for (std::size_t i = 0; i < names.size(); ++i)
            js << (i > 0 ? ", " : "") << quoted(names[i]);
        js << "],\n";
    };
    js << "export const ASM_WORDS = {\n";
    list("mnemonics", words.mnemonics);
    list("registers", words.registers);
    list("directives", words.directives);
    list("operators", words.operators);
    js << "};\n";
    return js.str();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << keypadModule();
    // Closing before the test pushes out the buffered text, so a disk that fills up at the last
    // moment is noticed. A failed open leaves the stream in error as well, so this one test covers
    // opening, writing and closing.
    file.close();
    if (!file) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
