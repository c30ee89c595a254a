// The kit as a WebAssembly module: the monitor's host for the web page.
//
// The page (kit.js) calls the exported tavro_* functions. A key that starts a
// program returns to the browser every few milliseconds while the program
// runs (the module is built with Asyncify), so the page repaints and takes
// ESC; the page awaits such a key before it sends the next one. The memory
// image and the trace log are the core's own files in the module's
// in-memory file system; the page copies the image to the browser's storage
// after each save. Program files reach the kit as bytes the page has read
// and go through the same reader and writer as the window's, with the same
// sentences for the status line.

#include "core/cpu/exec.h"
#include "core/cpu/opcodes.h"
#include "core/cpu/task85.h"
#include "core/cpu/timing.h"
#include "core/files/image.h"
#include "core/files/progfile.h"
#include "diag/diag.h"
#include "monitor/autosave.h"
#include "monitor/key.h"
#include "monitor/monitor.h"

#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The page's side: the display as bytes (the kit's characters are Latin-1),
// the CTL box, and one turn of the browser's event loop.
EM_JS(void, page_show, (const char *text, int length, int ctl), { Module.onDisplay(text, length, ctl); });
EM_JS(void, page_status, (const char *text), { Module.onStatus(UTF8ToString(text)); });
EM_ASYNC_JS(void, page_yield, (double ms), { await Module.yieldToPage(ms); });

// How long a running program keeps the page before it hands it a turn.
constexpr double RUN_TURN_MS = 12.0;

// Where the page offers to save when no program has been loaded.
constexpr std::uint16_t SAVE_START_DEFAULT = 0x4000, SAVE_END_DEFAULT = 0x40FF;
// What a program file is wanted for (tavro_files_allowed).
enum FileAction : int { LOADING = 0, SAVING = 1 };

// Where a range is written before the page hands it to the browser as a
// download.
constexpr const char *SAVE_PATH = "/tmp/tavro-save.hex";

class WebKit : public MonitorHost {
public:
    KeypadMonitor monitor{*this};
    runcontrol control;
    std::unique_ptr<AutoSaver> autosave;
    bool ctlBox = false;
    std::uint32_t clockKhz = CLOCK_KHZ_DEFAULT;
    bool kitSpeed = false;
    double turnStart = 0;
    // Where a paced run started: the wall clock and the T-states counted.
    double runStart = 0;
    std::uint64_t runCycles = 0;
    // The range Save offers: the program last loaded.
    std::uint16_t rangeStart = SAVE_START_DEFAULT, rangeEnd = SAVE_END_DEFAULT;
    // The start address of the program last loaded, or -1 when it had none.
    int loadStart = -1;

    void showDisplay() override
    {
        ctlBox = monitor.ctlSet();
        const std::string &text = monitor.displayText();
        page_show(text.data(), static_cast<int>(text.size()), ctlBox ? 1 : 0);
    }
    bool readCtl() override { return ctlBox; }

    void runStarting() override
    {
        control.pacekhz = kitSpeed ? clockKhz : 0;
        runStart = emscripten_get_now();
        runCycles = monitor.task->stats.tstates;
        page_status("Running\u2026");
    }
    void activityEnded(ActivityEnd how) override
    {
        page_status(statusline(how, *monitor.task, clockKhz).c_str());
    }

    // Between slices: a turn for the page every few milliseconds. A run paced
    // at the kit's speed that is ahead of the kit waits here, in the page's
    // own time, until the kit would have caught up, so the driver finds
    // nothing left to wait for and the browser is not kept busy meanwhile.
    void onSlice()
    {
        const double now = emscripten_get_now();
        double wait = 0;
        if (control.pacekhz != 0) {
            const double due =
                runStart + static_cast<double>(monitor.task->stats.tstates - runCycles) / control.pacekhz;
            wait = due - now;
        }
        if (wait < 1 && now - turnStart < RUN_TURN_MS)
            return;
        page_yield(wait > 0 ? wait : 0);
        turnStart = emscripten_get_now();
    }
};

WebKit *kit = nullptr;
std::string text;    // the last text handed to the page
std::string message; // the sentence of tavro_message

} // namespace

extern "C" {

// Creates the machine (loading the image the page has put at mempath) and
// shows the start text.
EMSCRIPTEN_KEEPALIVE void tavro_start()
{
    if (kit != nullptr)
        return;
    kit = new WebKit;
    kit->monitor.task = inittask();
    loadhandlers(*kit->monitor.task);
    kit->autosave = std::make_unique<AutoSaver>(*kit->monitor.task);
    kit->control.onslice = [] { kit->onSlice(); };
    kit->monitor.control = &kit->control;
    kit->showDisplay();
}

// One key of the kit, named by its word (see wordOfKey: "0".."F", "S", "G",
// "M", "P", "CR", "ESC", "PREV"). While a program runs only ESC counts: it
// stops the program. Returns 0 for a word that names no key.
EMSCRIPTEN_KEEPALIVE int tavro_press(const char *word)
{
    const std::optional<Key> key = keyFromWord(word);
    if (!key)
        return 0;
    KeypadMonitor &m = kit->monitor;
    if (m.running()) {
        if (*key == Key::Esc)
            kit->control.stop = true;
        return 1;
    }
    kit->control.stop = false;
    kit->turnStart = emscripten_get_now();
    m.press(*key);
    kit->autosave->afterKey(m);
    return 1;
}

EMSCRIPTEN_KEEPALIVE int tavro_running() { return kit->monitor.running() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void tavro_stop() { kit->control.stop = true; }

EMSCRIPTEN_KEEPALIVE int tavro_ctl() { return kit->ctlBox ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void tavro_set_ctl(int on) { kit->ctlBox = on != 0; }

// The clock frequency, and whether runs keep to the kit's pace at it.
// tavro_set_clock takes the frequency as the user writes it, in MHz ("3.072"),
// and returns 0 for a text the kit does not take.
EMSCRIPTEN_KEEPALIVE int tavro_set_clock(const char *mhz)
{
    std::uint32_t khz = 0;
    if (!parseclock(mhz, khz))
        return 0;
    kit->clockKhz = khz;
    return 1;
}
EMSCRIPTEN_KEEPALIVE const char *tavro_clock()
{
    text = mhztext(kit->clockKhz);
    return text.c_str();
}
EMSCRIPTEN_KEEPALIVE void tavro_set_kit_speed(int on) { kit->kitSpeed = on != 0; }

EMSCRIPTEN_KEEPALIVE const char *tavro_registers()
{
    text = registersText(*kit->monitor.task);
    return text.c_str();
}

// The 64 KiB of simulated memory, for the page to read (saving a range).
EMSCRIPTEN_KEEPALIVE std::uint8_t *tavro_memory() { return kit->monitor.task->memory; }

// About once a second: the autosave rule for a pause in byte entry. Returns
// the number of saves so far, so the page knows when to copy the image.
EMSCRIPTEN_KEEPALIVE int tavro_tick()
{
    kit->autosave->tick(kit->monitor);
    return kit->autosave->saves();
}
EMSCRIPTEN_KEEPALIVE int tavro_saves() { return kit->autosave->saves(); }

// Writes the image now (the page is being hidden or handed to another tab).
// Returns 0 with the reason in tavro_message() when it could not.
EMSCRIPTEN_KEEPALIVE int tavro_save()
{
    if (kit->monitor.running())
        return 0;
    message.clear();
    return saveimage(*kit->monitor.task, &message) ? 1 : 0;
}

// The sentence of the last call that has one: an error, or what a program
// file's load or save did.
EMSCRIPTEN_KEEPALIVE const char *tavro_message() { return message.c_str(); }

// Program files. The page reads a file and hands over its bytes; loading and
// saving are refused while a program runs, as in the window.

// 1 when a program file may be loaded or saved (`action`, a FileAction)
// now; else 0, with the reason. The page may ask while a program runs.
EMSCRIPTEN_KEEPALIVE int tavro_files_allowed(int action)
{
    if (!kit->monitor.running())
        return 1;
    message = std::string("A program is running: press ESC to stop it before ") +
              (action == SAVING ? "saving a file." : "loading a file.");
    return 0;
}

// How a file of `length` bytes named `name` is read: 0 as Intel HEX, 1 as a
// binary file (which needs an address), -1 not at all (empty or too large;
// the reason in tavro_message). The name's extension decides; a name
// without one of the program extensions is Intel HEX when its first
// character other than a blank is a colon. The page passes at most
// PROGFILE_MAX + 1 bytes of a larger file.
EMSCRIPTEN_KEEPALIVE int tavro_file_kind(const char *name, const char *data, int length)
{
    const std::size_t size = static_cast<std::size_t>(length);
    if (size == 0) {
        message = std::string(name) + " is empty";
        return -1;
    }
    if (size > PROGFILE_MAX) {
        message = std::string(name) + " is larger than 4 MiB";
        return -1;
    }
    if (hasprogextension(name))
        return progformat(name, false) == ProgFormat::Binary ? 1 : 0;
    const std::string_view bytes(data, size);
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes[first] == ':' ? 0 : 1;
}

// Loads a program file's bytes, all or nothing: Intel HEX, or binary at
// `address`. A good file changes memory (and PC, for a start address) and
// is saved to the image at once, as a completed command is. Returns 1 with
// the summary, or 0 with the error, in tavro_message.
EMSCRIPTEN_KEEPALIVE int tavro_load(const char *name, const char *data, int length, int binary, int address)
{
    if (!tavro_files_allowed(LOADING))
        return 0;
    const std::string_view bytes(data, static_cast<std::size_t>(length));
    ProgramImage image;
    const bool ok = binary != 0
                        ? parsebinary(bytes, static_cast<std::uint16_t>(address), name, image, message)
                        : parseihex(bytes, name, image, message);
    if (!ok)
        return 0;
    applyprogram(image, *kit->monitor.task);
    kit->monitor.machineChanged();
    kit->autosave->commandDone(kit->monitor);
    if (image.count > 0) {
        kit->rangeStart = image.low;
        kit->rangeEnd = image.high;
    }
    kit->loadStart = image.start ? *image.start : -1;
    message = loadsummary(name, image);
    return 1;
}

// The start address of the program last loaded, or -1 when it gave none.
EMSCRIPTEN_KEEPALIVE int tavro_load_start() { return kit->loadStart; }
// The largest program file the kit takes, in bytes.
EMSCRIPTEN_KEEPALIVE double tavro_progfile_max() { return static_cast<double>(PROGFILE_MAX); }

// The range the page offers to save: the program last loaded, else
// SAVE_START_DEFAULT..SAVE_END_DEFAULT.
EMSCRIPTEN_KEEPALIVE int tavro_range_start() { return kit->rangeStart; }
EMSCRIPTEN_KEEPALIVE int tavro_range_end() { return kit->rangeEnd; }

// Writes memory start..end (inclusive) as Intel HEX, for a download named
// `name`, to the file tavro_save_path(), which the page downloads and then
// removes. Returns 1 with the summary, or 0 with the error, in tavro_message.
EMSCRIPTEN_KEEPALIVE int tavro_save_hex(const char *name, int start, int end)
{
    if (!tavro_files_allowed(SAVING))
        return 0;
    if (!saveprogram(SAVE_PATH, name, ProgFormat::IntelHex, kit->monitor.task->memory, start, end, message))
        return 0;
    message = savesummary(name, static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end));
    return 1;
}
EMSCRIPTEN_KEEPALIVE const char *tavro_save_path() { return SAVE_PATH; }

// The size at which a run's log stops taking trace lines.
EMSCRIPTEN_KEEPALIVE double tavro_logcap() { return static_cast<double>(logcap); }

EMSCRIPTEN_KEEPALIVE const char *tavro_mempath() { return mempath.c_str(); }
EMSCRIPTEN_KEEPALIVE const char *tavro_logpath() { return logpath.c_str(); }

} // extern "C"
