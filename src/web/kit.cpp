// The kit as a WebAssembly module: the monitor's host for the web page.
//
// The page (kit.js) calls the exported tavro_* functions. A key that starts a
// program returns to the browser every few milliseconds while the program
// runs (the module is built with Asyncify), so the page repaints and takes
// ESC; the page awaits such a key before it sends the next one. The memory
// image and the trace log are the core's own files in the module's
// in-memory file system; the page copies the image to the browser's storage
// after each save.

#include "core/exec.h"
#include "core/opcodes.h"
#include "core/task85.h"
#include "core/timing.h"
#include "diag/diag.h"
#include "monitor/autosave.h"
#include "monitor/key.h"
#include "monitor/monitor.h"

#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace {

// The page's side: the display as bytes (the kit's characters are Latin-1),
// the CTL box, and one turn of the browser's event loop.
EM_JS(void, page_show, (const char *text, int length, int ctl), { Module.onDisplay(text, length, ctl); });
EM_JS(void, page_status, (const char *text), { Module.onStatus(UTF8ToString(text)); });
EM_ASYNC_JS(void, page_yield, (double ms), { await Module.yieldToPage(ms); });

// How long a running program keeps the page before it hands it a turn.
constexpr double RUN_TURN_MS = 12.0;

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
std::string text; // the last text handed to the page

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

// One key of the kit, named by its word (see keyWord: "0".."F", "S", "G",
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
// Returns 0 with the reason in tavro_error() when it could not.
EMSCRIPTEN_KEEPALIVE int tavro_save()
{
    if (kit->monitor.running())
        return 0;
    text.clear();
    return saveimage(*kit->monitor.task, &text) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char *tavro_error() { return text.c_str(); }

// The size at which a run's log stops taking trace lines.
EMSCRIPTEN_KEEPALIVE double tavro_logcap() { return static_cast<double>(logcap); }

EMSCRIPTEN_KEEPALIVE const char *tavro_mempath() { return mempath.c_str(); }
EMSCRIPTEN_KEEPALIVE const char *tavro_logpath() { return logpath.c_str(); }

} // extern "C"
