// The kit as a WebAssembly module: a thin host of the kit session for the
// web page.
//
// The page's scripts (main.js and the modules it imports) call the exported
// tavro_* functions. A key that starts a program returns to the browser
// every few milliseconds while the program runs (the module is built with
// Asyncify), so the page repaints and takes ESC; the page awaits such a key
// before it sends the next one. The memory image and the trace log are the
// core's own files in the module's in-memory file system; the page copies
// the image to the browser's storage after each save. Program files reach
// the session as bytes the page has read. Every sentence of the session
// reaches the page's status line through Module.onStatus, marked when it
// says that something went wrong. The debugger view reads the machine as
// monitor/debugview.h describes it, as JSON, and its edits go through the
// session (machineChanged, setBreakpoints) as the window's panel's do. The
// assembler panel's source is assembled here (src/asm) and, when it has no
// error, handed to the session as a program image, as a program file is.
// The page records a history of what runs, for its Step Back and History list;
// a row chosen there puts the machine as it was then on a copy, which the
// debugger view shows until the page asks for the machine again.

#include "asm/asm.h"
#include "core/files/hex.h"
#include "core/files/image.h"
#include "core/files/progfile.h"
#include "diag/diag.h"
#include "monitor/debugview.h"
#include "monitor/historyview.h"
#include "monitor/keypad.h"
#include "monitor/session.h"

#include <emscripten.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The page's side: the display as bytes (the kit's characters are Latin-1),
// the CTL box, the status line, and one turn of the browser's event loop.
EM_JS(void, page_show, (const char *text, int length, int ctl), { Module.onDisplay(text, length, ctl); });
EM_JS(void, page_status, (const char *text, int problem),
      { Module.onStatus(UTF8ToString(text), Boolean(problem)); });
EM_ASYNC_JS(void, page_yield, (double ms), { await Module.yieldToPage(ms); });

// How long a running program keeps the page before it hands it a turn.
constexpr std::chrono::milliseconds RUN_TURN{12};

// The page's log cap: the log lives in the tab's memory, which a phone's tab
// must be able to hold (the desktop's cap is set for a disk). The help page
// states it; tavro_logcap() tells the page.
constexpr std::uint64_t PAGE_LOG_CAP = std::uint64_t{4} << 20;

// The page's history: the last 100,000 instructions, enough for the last
// passes of any loop a student steps back through, in a tab's memory (the
// checkpoints stay small: a few hundred KiB for a long run).
constexpr std::size_t PAGE_HISTORY = 100'000;

// What a program file is wanted for (tavro_files_allowed).
enum FileAction : int { LOADING = 0, SAVING = 1 };

// Where a range is written before the page hands it to the browser as a
// download.
constexpr const char *SAVE_PATH = "/tmp/tavro-save.hex";
// Where the example programs are in the module's file system.
constexpr const char *EXAMPLES_DIR = "/examples/";

class PageHost : public KitHost {
public:
    void showDisplay(const std::string &text, bool ctl) override
    {
        page_show(text.data(), static_cast<int>(text.size()), ctl ? 1 : 0);
    }
    void showStatus(const std::string &sentence) override { page_status(sentence.c_str(), 0); }
    void showProblem(const std::string &sentence) override { page_status(sentence.c_str(), 1); }
    // A run paced at the kit's speed that is ahead of the kit waits here, in
    // the page's own time, so the browser is not kept busy meanwhile.
    void runTurn(double waitMs) override { page_yield(waitMs); }
};

PageHost *page = nullptr;
KitSession *session = nullptr;
std::string text;    // the last text handed to the page
std::string message; // the sentence of tavro_message
BreakpointSet breakpoints;
// The machine before the History list's chosen row ran, while the user
// looks back; null while the debugger view shows the machine as it is.
std::unique_ptr<taskcopy> past;

// `value` as a JSON string.
std::string json(std::string_view value)
{
    std::string out = "\"";
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string hex(unsigned value, int digits)
{
    char out[8];
    std::snprintf(out, sizeof out, "%0*X", digits, value);
    return out;
}

// The debugger's fields can be edited only while no program runs, and
// not while they show the past.
bool mayEdit()
{
    return session != nullptr && session->machine() != nullptr && !session->running() && past == nullptr;
}

// The machine the debugger view shows.
const task85 &shown() { return past != nullptr ? past->m : *session->machine(); }

} // namespace

extern "C" {

// Creates the machine (loading the image the page has put at mempath) and
// shows the start text.
EMSCRIPTEN_KEEPALIVE void tavro_start()
{
    if (session != nullptr)
        return;
    logcap = PAGE_LOG_CAP;
    page = new PageHost;
    session = new KitSession(*page, {.limit = 0, .turnEvery = RUN_TURN, .hostWaits = true});
    session->start();
    session->setHistory(PAGE_HISTORY);
}

// One key of the kit, named by its word (see wordOfKey: "0".."F", "S", "G",
// "M", "P", "CR", "ESC", "PREV"). While a program runs only ESC counts: it
// stops the program. Returns 0 for a word that names no key.
EMSCRIPTEN_KEEPALIVE int tavro_press(const char *word)
{
    const std::optional<Key> key = keyFromWord(word);
    if (!key)
        return 0;
    session->press(*key);
    return 1;
}

EMSCRIPTEN_KEEPALIVE int tavro_running() { return session->running() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void tavro_stop() { session->stop(); }

EMSCRIPTEN_KEEPALIVE int tavro_ctl() { return session->ctlBox() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void tavro_set_ctl(int on) { session->setCtlBox(on != 0); }

// The clock frequency, and whether runs keep to the kit's pace at it.
// tavro_set_clock takes the frequency as the user writes it, in MHz
// ("3.072"), and returns 0 for a text the kit does not take; with `tell`,
// the status line says what became of the clock.
EMSCRIPTEN_KEEPALIVE int tavro_set_clock(const char *mhz, int tell)
{
    std::string refusal;
    const bool ok = session->setClock(mhz, &refusal);
    if (tell != 0) {
        if (ok)
            session->showStatus(session->clockSentence());
        else
            session->showProblem(refusal + " " + session->clockStaysSentence());
    }
    return ok ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE const char *tavro_clock()
{
    text = session->clockText();
    return text.c_str();
}
EMSCRIPTEN_KEEPALIVE void tavro_set_kit_speed(int on) { session->setKitSpeed(on != 0); }

EMSCRIPTEN_KEEPALIVE const char *tavro_registers()
{
    text = session->registers();
    return text.c_str();
}

// The 64 KiB of simulated memory, for the page to read (the image download).
EMSCRIPTEN_KEEPALIVE std::uint8_t *tavro_memory() { return session->machine()->memory; }

// About once a second: the autosave rule for a pause in byte entry. Returns
// the number of saves so far, so the page knows when to copy the image.
EMSCRIPTEN_KEEPALIVE int tavro_tick()
{
    session->tick();
    return session->saves();
}
EMSCRIPTEN_KEEPALIVE int tavro_saves() { return session->saves(); }

// Writes the image now (the page is being hidden or handed to another tab).
// Returns 0 with the reason in tavro_message() when it could not.
EMSCRIPTEN_KEEPALIVE int tavro_save()
{
    message.clear();
    return session->saveImage(&message) ? 1 : 0;
}

// The reason of the last tavro_save that failed.
EMSCRIPTEN_KEEPALIVE const char *tavro_message() { return message.c_str(); }

// An address of four hexadecimal digits as a box of the page takes it, or
// -1 for any other text.
EMSCRIPTEN_KEEPALIVE int tavro_address(const char *digits)
{
    const std::optional<std::uint16_t> at = parsefulladdress(digits);
    return at ? *at : -1;
}

// Program files. The page reads a file and hands over its bytes; loading and
// saving are refused while a program runs.

// 1 when a program file may be loaded or saved (`action`, a FileAction)
// now; else 0, and the status line says why. The page may ask while a
// program runs.
EMSCRIPTEN_KEEPALIVE int tavro_files_allowed(int action)
{
    return session->refusedWhileRunning(action == SAVING ? KitSession::FileAction::Saving
                                                         : KitSession::FileAction::Loading)
               ? 0
               : 1;
}

// How a file of `length` bytes named `name` is read: 0 as Intel HEX, 1 as a
// binary file (which needs an address), -1 not at all (empty or too large;
// the status line says why). The page passes at most PROGFILE_MAX + 1 bytes
// of a larger file.
EMSCRIPTEN_KEEPALIVE int tavro_file_format(const char *name, const char *data, int length)
{
    const std::optional<ProgFormat> format =
        session->programFormat(name, std::string_view(data, static_cast<std::size_t>(length)));
    if (!format)
        return -1;
    return *format == ProgFormat::Binary ? 1 : 0;
}

// Loads a program file's bytes, all or nothing: Intel HEX, or binary at
// `address`. Returns 1 when it loaded; the status line says what happened.
EMSCRIPTEN_KEEPALIVE int tavro_load(const char *name, const char *data, int length, int binary, int address)
{
    const std::string_view bytes(data, static_cast<std::size_t>(length));
    return session->loadProgram(name, bytes, binary != 0 ? ProgFormat::Binary : ProgFormat::IntelHex,
                                static_cast<std::uint16_t>(address))
               ? 1
               : 0;
}

// Loads the example program `file` (see kitExamples) from the module's
// files. Returns 1 when it loaded; the status line says how to run it.
EMSCRIPTEN_KEEPALIVE int tavro_load_example(const char *file)
{
    for (const KitExample &example : kitExamples()) {
        if (example.file != file)
            continue;
        if (session->refusedWhileRunning(KitSession::FileAction::LoadingExample))
            return 0;
        std::ifstream in(std::string(EXAMPLES_DIR) + file + ".hex", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return session->loadExample(example, bytes) ? 1 : 0;
    }
    return 0;
}

// The name of the program file last loaded; empty before the first.
EMSCRIPTEN_KEEPALIVE const char *tavro_loaded_name()
{
    text = session->loadedName();
    return text.c_str();
}
// The largest program file the kit takes, in bytes.
EMSCRIPTEN_KEEPALIVE double tavro_progfile_max() { return static_cast<double>(PROGFILE_MAX); }

// The range the page offers to save: the program last loaded, else
// 4000-40FF.
EMSCRIPTEN_KEEPALIVE int tavro_range_start() { return session->rangeStart(); }
EMSCRIPTEN_KEEPALIVE int tavro_range_end() { return session->rangeEnd(); }

// Writes memory start..end (inclusive) as Intel HEX, for a download named
// `name`, to the file tavro_save_path(), which the page downloads and then
// removes. Returns 1 when it was written; the status line says what happened.
EMSCRIPTEN_KEEPALIVE int tavro_save_hex(const char *name, int start, int end)
{
    return session->saveProgram(SAVE_PATH, name, static_cast<std::uint16_t>(start),
                                static_cast<std::uint16_t>(end))
               ? 1
               : 0;
}
EMSCRIPTEN_KEEPALIVE const char *tavro_save_path() { return SAVE_PATH; }

// The size at which a run's log stops taking trace lines.
EMSCRIPTEN_KEEPALIVE double tavro_logcap() { return static_cast<double>(logcap); }

// The debugger view.

// The machine as the debugger shows it, as JSON: the registers' values
// (debugRegisters order, hexadecimal), the flags (debugFlags order, 0 or 1),
// the instructions from PC, the list of breakpoints, the address the memory
// view follows (`follow` a MemoryFollow, `fixed` for MemoryFollow::Address)
// and whether a program runs.
EMSCRIPTEN_KEEPALIVE const char *tavro_debug_state(int follow, int fixed)
{
    const task85 &t = shown();
    text = "{\"registers\":[";
    bool first = true;
    for (const DebugRegister &r : debugRegisters()) {
        text += (first ? "" : ",") + json(hex(r.get(t), r.digits));
        first = false;
    }
    text += "],\"flags\":[";
    first = true;
    for (const DebugFlag &f : debugFlags()) {
        text += first ? "" : ",";
        text += t.*f.flag != 0 ? "1" : "0";
        first = false;
    }
    text += "],\"instructions\":[";
    first = true;
    for (const InstructionRow &row : instructionRows(t, breakpoints)) {
        text += std::string(first ? "" : ",") + "{\"address\":" + std::to_string(row.address) +
                ",\"bytes\":" + json(row.bytes) + ",\"text\":" + json(row.text) +
                ",\"pc\":" + (row.atPC ? "true" : "false") +
                ",\"breakpoint\":" + (row.breakpoint ? "true" : "false") +
                ",\"spoken\":" + json(instructionSpoken(row)) + "}";
        first = false;
    }
    text += "],\"breakpoints\":" + json(breakpointsText(breakpoints));
    text += ",\"followed\":" + std::to_string(followedAddress(t, static_cast<MemoryFollow>(follow),
                                                              static_cast<std::uint16_t>(fixed)));
    text += std::string(",\"running\":") + (session->running() ? "true" : "false");
    text += std::string(",\"looking\":") + (past != nullptr ? "true" : "false") + "}";
    return text.c_str();
}

// `rows` rows of the memory view from `start` (a multiple of
// MEMORY_ROW_BYTES), as JSON: each row's address, its bytes in hexadecimal,
// its ASCII text, and which of its bytes hold a breakpoint (bit i for byte i).
EMSCRIPTEN_KEEPALIVE const char *tavro_debug_memory(int start, int rows)
{
    const task85 &t = shown();
    text = "[";
    for (int r = 0; r < rows; ++r) {
        const auto at = static_cast<std::uint16_t>(start + r * MEMORY_ROW_BYTES);
        text += std::string(r > 0 ? "," : "") + "{\"address\":" + std::to_string(at) + ",\"bytes\":[";
        unsigned breaks = 0;
        for (int i = 0; i < MEMORY_ROW_BYTES; ++i) {
            const auto a = static_cast<std::uint16_t>(at + i);
            text += (i > 0 ? "," : "") + json(hex(t.memory[a], 2));
            if (breakpoints.has(a))
                breaks |= 1U << i;
        }
        text += "],\"ascii\":" + json(memoryAscii(t, at)) + ",\"breaks\":" + std::to_string(breaks) + "}";
    }
    text += "]";
    return text.c_str();
}

// An edit of the debugger view: a register or pair (`index` in
// debugRegisters order) set to the hexadecimal digits of `digits`, a flag
// set or cleared, a byte of memory stored. Each is a change of the machine
// for the display and the autosave, as the window's panel's edits are.
// Returns 0, changing nothing, for a text the field does not take or while
// a program runs.
EMSCRIPTEN_KEEPALIVE int tavro_set_register(int index, const char *digits)
{
    const auto registers = debugRegisters();
    if (!mayEdit() || index < 0 || static_cast<std::size_t>(index) >= registers.size())
        return 0;
    const DebugRegister &r = registers[static_cast<std::size_t>(index)];
    const std::optional<unsigned> value = parseHexField(digits, r.digits);
    if (!value)
        return 0;
    r.set(*session->machine(), *value);
    session->machineChanged();
    return 1;
}

EMSCRIPTEN_KEEPALIVE int tavro_set_flag(int index, int on)
{
    const auto flags = debugFlags();
    if (!mayEdit() || index < 0 || static_cast<std::size_t>(index) >= flags.size())
        return 0;
    session->machine()->*flags[static_cast<std::size_t>(index)].flag = on != 0 ? 1 : 0;
    session->machineChanged();
    return 1;
}

EMSCRIPTEN_KEEPALIVE int tavro_store_byte(int address, const char *digits)
{
    const std::optional<unsigned> value = parseHexField(digits, 2);
    if (!mayEdit() || !value)
        return 0;
    session->machine()->memory[static_cast<std::uint16_t>(address)] = static_cast<std::uint8_t>(*value);
    session->machineChanged();
    return 1;
}

// The value of one to `digits` hexadecimal digits typed into a field of the
// debugger view, or -1 for any other text.
EMSCRIPTEN_KEEPALIVE int tavro_hex_field(const char *typed, int digits)
{
    const std::optional<unsigned> value = parseHexField(typed, digits);
    return value ? static_cast<int>(*value) : -1;
}

// Sets or clears the breakpoint at `address`; the session's runs stop there.
EMSCRIPTEN_KEEPALIVE void tavro_toggle_breakpoint(int address)
{
    breakpoints.toggle(static_cast<std::uint16_t>(address));
    session->setBreakpoints(breakpoints.driverFlags());
}

// The assembler panel.

// Assembles `source` (UTF-8, `length` bytes) of the file `name` and, when it
// has no error and `load` is nonzero, loads its program into memory as a
// program file is loaded (all or nothing; refused while a program runs);
// the status line says what became of it (asmsummary). Returns JSON: ok,
// loaded, the counts of errors and warnings, each diagnostic (error or
// not, line and column from 1, message, and the compiler's form of it), the
// listing, and the Intel HEX text of the program ("" when it has errors).
EMSCRIPTEN_KEEPALIVE const char *tavro_assemble(const char *name, const char *source, int length, int load)
{
    const std::string_view src(source, static_cast<std::size_t>(length));
    const AsmResult result = assemble(src);
    bool loaded = false;
    if (load != 0) {
        if (!result.ok()) {
            session->showProblem(asmsummary(name, result));
        } else if (session->loadProgram(name, result.image)) {
            loaded = true;
            std::string sentence = asmsummary(name, result);
            if (result.warnings > 0)
                sentence += "; " + std::to_string(result.warnings) +
                            (result.warnings == 1 ? " warning" : " warnings");
            session->showStatus(sentence);
        }
    }
    text = std::string("{\"ok\":") + (result.ok() ? "true" : "false") +
           ",\"loaded\":" + (loaded ? "true" : "false") + ",\"errors\":" + std::to_string(result.errors) +
           ",\"warnings\":" + std::to_string(result.warnings) + ",\"diagnostics\":[";
    bool first = true;
    for (const AsmDiagnostic &d : result.diagnostics) {
        text += std::string(first ? "" : ",") +
                "{\"error\":" + (d.severity == AsmSeverity::Error ? "true" : "false") +
                ",\"line\":" + std::to_string(d.line) + ",\"column\":" + std::to_string(d.column) +
                ",\"message\":" + json(d.message) + ",\"text\":" + json(asmdiagnostic(d, name, src)) + "}";
        first = false;
    }
    text += "],\"listing\":" + json(asmlisting(result, src));
    text += ",\"hex\":" + json(result.ok() ? ihextext(result.image) : std::string()) + "}";
    return text.c_str();
}

// The history: Step Back, Back to Breakpoint, and Go Back to Here for the
// row `row` of the History list (0 the newest). Each says how far it went,
// or why not, in the status line; 1 when it stepped back.
EMSCRIPTEN_KEEPALIVE int tavro_step_back() { return session->stepBack() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int tavro_back_to_breakpoint() { return session->backToBreakpoint() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int tavro_back_to(int row)
{
    return row >= 0 && session->backTo(static_cast<std::size_t>(row)) ? 1 : 0;
}

// The History list as JSON: how many instructions can be stepped back, and
// the rows (newest first) with their address, instruction, changes, how
// many of the rows ran there, and the text for a screen reader.
EMSCRIPTEN_KEEPALIVE const char *tavro_history()
{
    const runhistory *h = session->history();
    text = "{\"size\":" + std::to_string(h != nullptr ? h->size() : 0) + ",\"rows\":[";
    if (h != nullptr && !session->running()) {
        bool first = true;
        for (const HistoryRow &row : historyRows(*session->machine(), *h)) {
            text += std::string(first ? "" : ",") + "{\"address\":" + std::to_string(row.address) +
                    ",\"text\":" + json(row.text) + ",\"changes\":" + json(row.changes) +
                    ",\"runs\":" + std::to_string(row.runs) + ",\"spoken\":" + json(historySpoken(row)) + "}";
            first = false;
        }
    }
    text += "]}";
    return text.c_str();
}

// Shows the machine as it was before the instruction `row` rows from the
// newest ran (what going back to it restores) in the debugger view, and
// returns the sentence that says so; with -1, a row the history does not
// hold or while a program runs, the view shows the machine as it is and the
// text is empty. Nothing of the machine or its history changes.
EMSCRIPTEN_KEEPALIVE const char *tavro_history_look(int row)
{
    past.reset();
    text.clear();
    const runhistory *h = session->history();
    if (row < 0 || h == nullptr || session->running())
        return text.c_str();
    const auto at = static_cast<std::size_t>(row);
    const std::vector<HistoryRow> rows = historyRows(*session->machine(), *h, at + 1);
    auto copy = std::make_unique<taskcopy>(*session->machine());
    if (at >= rows.size() || !historyStateBefore(*h, at, *copy))
        return text.c_str();
    past = std::move(copy);
    text = historyLookText(rows[at], at);
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char *tavro_mempath() { return mempath.c_str(); }
EMSCRIPTEN_KEEPALIVE const char *tavro_logpath() { return logpath.c_str(); }

} // extern "C"
