// The main window, the frame of the kit: the menu bar, the kit's view (the
// LED display over the keypad), the status bar and the debugger panel, and
// the monitor they drive, with its run control. Every key of the kit,
// clicked or typed, is pressed as the one Key its table entry gives; the
// window's own commands go by their ids. The view and its scale, program
// files, settings and the help windows each have a class of their own.
#pragma once

#include "core/cpu/exec.h"
#include "core/cpu/timing.h"
#include "monitor/autosave.h"
#include "monitor/debugview.h"
#include "monitor/monitor.h"
#include "ui/helpwindows.h"
#include "ui/splashwindow.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class DebuggerPanel;
class KitMenuBar;
class KitView;
class ProgramFiles;
class RecentFiles;
class StatusLine;
class TraceLogView;
class QAction;
class QMainWindow;
class QMenuBar;
class QStatusBar;
class WindowSettings;

class SimulatorDialog : public QDialog, public MonitorHost {
    Q_OBJECT

public:
    static constexpr int SPLASH_MS = 4000;
    // How often a running program lets the window handle its events.
    static constexpr int RUN_EVENTS_MS = 15;

    // `splashDuration`: how long the start-up picture stays alone on the
    // screen; `helpFolders`: where Help.html is looked for (see HelpWindows).
    explicit SimulatorDialog(int splashDuration = SPLASH_MS,
                             QStringList helpFolders = HelpWindows::defaultDirs());
    ~SimulatorDialog() override;

    // Makes SIGTERM, SIGINT and SIGHUP close the window as File > Exit does
    // (interrupting a run first), so the image is saved.
    static void closeOnQuitSignals();
    static std::atomic<bool> quitRequested;
    static std::atomic<runcontrol *> activeRun;

    // MonitorHost
    void showDisplay() override;
    bool readCtl() override;
    void runStarting() override;
    void activityEnded(ActivityEnd how) override;

    // A key of the kit, clicked or typed: pressed on the kit, except while
    // a program runs, which takes ESC only and stops.
    void press(Key key);
    // Raises one of the window's own commands: a menu item or an accelerator.
    void command(int id);

    QAction *action(int commandId) const;
    QMenuBar *menuBar() const;
    QStatusBar *statusBar() const;

    // Puts `message` in the status bar under the keypad, where it stays until
    // the next message; the bar's accessible name and description follow it.
    void showStatus(const QString &message);

    // A later start of the kit on the same image: comes to the front and
    // opens the program files it was given (absolute paths).
    void takeHandover(const QStringList &paths);
    // Program files from the command line or from a later start (see
    // ProgramFiles::open).
    void openProgramFiles(const QStringList &paths);

    DebuggerPanel *debugger() const { return panel; }
    // True for the debugger panel and its fields, which take the kit's keys
    // as text.
    bool panelHolds(const QObject *receiver) const;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

public slots:
    void done(int result) override;

private:
    void buildWindow();
    void buildDebugger();
    void initDialog();
    // Runs `action` (a key, or a command of the Debug menu) on the kit with
    // the run control set for it, then what follows every key: the
    // autosave rule, the panel, the log's trouble, files waiting.
    void drive(const std::function<void()> &what);
    // Debug > Reset Registers and Debug > Toggle Breakpoint (at the
    // instruction chosen in the panel, else at PC).
    void resetRegisters();
    void toggleBreakpoint(std::uint16_t at);
    // The clock and "Kit Speed" in the status bar while Kit Speed is on.
    void showKitSpeed();
    void showTraceLog();
    void showRegisters();
    void runEvents();
    // Memory or registers changed outside the keys (a load, an edit in the
    // panel): the monitor reads them afresh and the image follows.
    void machineChanged();
    static void reportSaveFailure(QWidget *owner, const std::string &why);

    void toggleDebugger();
    void toggleFloatingDebugger();
    // The panel has changed its place or closed: the window fits it.
    void panelMoved();
    // Where a floating panel goes when it has no place of its own: beside
    // the window, never over the display, and on the screen.
    QPoint besideWindow() const;
    // Moves a floating panel wholly onto its screen.
    void keepPanelOnScreen();

    // Fields of the kit.
    KitView *kit;
    KeypadMonitor monitor;
    QIcon icon;
    SplashWindow splash;
    HelpWindows help;
    ProgramFiles *files;
    RecentFiles *recent = nullptr;
    QPointer<TraceLogView> traceLog;

    KitMenuBar *menus = nullptr;
    StatusLine *status = nullptr;
    QMainWindow *dockHost = nullptr;
    DebuggerPanel *panel = nullptr;
    std::unique_ptr<WindowSettings> settings;

    BreakpointSet breakpoints; // where a GO run stops
    runcontrol runctl;
    std::uint32_t clockKhz = CLOCK_KHZ_DEFAULT;
    QElapsedTimer runClock;
    std::unique_ptr<AutoSaver> autosave;
    QTimer autosaveTimer;
    QTimer quitPoll;
    int splashMs;
    bool splashShown = false;
    bool splashPending = true; // until the start-up picture has gone
    bool closePending = false;
    bool saveFailureShown = false;
};
