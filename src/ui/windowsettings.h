// What the window keeps between starts, in the user's settings
// (~/.config/tavro/tavro.conf): the zoom, whether the debugger panel is
// open, docked or floating and where, whether the assembler panel is open,
// the clock frequency, Kit Speed and the size of the run history.
// Used by the main window.
#pragma once

#include <QPoint>

#include <cstddef>
#include <cstdint>

class DebuggerPanel;
class KitView;

class WindowSettings {
public:
    WindowSettings(KitView &view, DebuggerPanel &debugger);

    // The panel as it was left (a floating one waits for the window to
    // come up), then the zoom.
    void restore();
    // Keeps the zoom and the panel's state; nothing while restoring.
    void save() const;
    // Once the window is up: a panel left floating comes up where it was,
    // or at `beside` when it has no place of its own.
    void showFloatingPanel(QPoint beside);

    // The clock frequency as kept, or the default when none or none valid is.
    static std::uint32_t clockKhz();
    static void keepClockKhz(std::uint32_t khz);
    static bool kitSpeed();
    static void keepKitSpeed(bool on);
    // How many instructions the run history keeps (0: none), as kept under
    // the key "debugger/historySize".
    static std::size_t historySize();
    static void keepHistorySize(std::size_t steps);
    // Whether the assembler panel was open when the window last went.
    static bool assemblerOpen();
    static void keepAssemblerOpen(bool open);

private:
    KitView &kit;
    DebuggerPanel &panel;
    bool restoring = false;
    bool floatingAtStart = false;
};
