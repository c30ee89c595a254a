// The application: runs the main window as a modal dialog and hands the
// keys of the kit (the keypad's keyboard map) and of accelerator table 129
// (the window's own commands) to the main window, whichever window has the keyboard, except an
// open popup (a menu, a completion list, a combo box's list) or the menu bar
// after F10, an open box other than About, the registers and the help
// page's error, which all take their keys themselves, and the debugger
// panel's fields, which take the keypad's keys as text. Used by the window's
// main() and its tests.
//
// This folder (src/ui) is the window, in Qt 6 Widgets, one concern a file:
// the main window's frame, its host of the kit session, the kit's view and
// scale with its LED display, the command tables and menu bar, program
// files and their boxes, the settings kept between starts, the help windows
// and About box, the start-up picture, the debugger panel and its parts,
// and the one-window-per-image handover. It uses src/monitor, src/core and
// src/diag, and holds no logic of the kit: every key goes to the kit
// session as a Key. Nothing else in src/ may use it.
#pragma once

#include "ui/commands.h"

#include <QApplication>
#include <QPointer>

#include <span>

class KitServer;
class SimulatorDialog;
class WindowHost;

// Takes over, once, the settings of versions that named no organization
// (kept under "Unknown Organization"), when this version has none yet.
void carryOverSettings();

class SimulatorApp : public QApplication {
    Q_OBJECT

public:
    SimulatorApp(int &argc, char **argv);

    // Runs the main window to its end; returns false, there is nothing more
    // to do. `splashMs`: how long the start-up picture shows. `server`, when
    // given, brings later starts' program files to the window; `files` are
    // this start's own; `host`, when given, is the kit session the window
    // drives, its image already locked.
    bool initInstance(int splashMs, KitServer *server = nullptr, const QStringList &files = {},
                      WindowHost *host = nullptr);

    // The window that receives the accelerators' commands (none: no key is
    // translated).
    void setMainDialog(SimulatorDialog *dialog) { mainDialog = dialog; }

    // Accelerator table 129; empty when not loaded.
    std::span<const Accelerator> accelTable;

    bool notify(QObject *receiver, QEvent *event) override;

private:
    bool translateAccelerator(QObject *receiver, QEvent *event);

    QPointer<SimulatorDialog> mainDialog;
};
