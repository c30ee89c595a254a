// The main window, the frame of the kit: the menu bar, the kit's view (the
// LED display over the keypad), the status bar and the debugger panel, over
// the kit session they drive (through WindowHost). Every key of the kit,
// clicked or typed, is pressed as the one Key its table entry gives; the
// window's own commands go by their ids. The view and its scale, program
// files, settings and the help windows each have a class of their own.
#pragma once

#include "monitor/debugview.h"
#include "monitor/key.h"
#include "ui/helpwindows.h"
#include "ui/splashwindow.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class AsmPanel;
class CaseCheckDialog;
class DebuggerPanel;
class KitSession;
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
class WindowHost;
class WindowSettings;

class SimulatorDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int SPLASH_MS = 4000;

    // `splashDuration`: how long the start-up picture stays alone on the
    // screen; `helpFolders`: where Help.html is looked for (see HelpWindows);
    // `kitHost`: the session the window drives, made (and its image locked)
    // beforehand, or null for one of the window's own.
    explicit SimulatorDialog(int splashDuration = SPLASH_MS,
                             QStringList helpFolders = HelpWindows::defaultDirs(),
                             WindowHost *kitHost = nullptr);
    ~SimulatorDialog() override;

    // Makes SIGTERM, SIGINT and SIGHUP close the window as File > Exit does
    // (interrupting a run first), so the image is saved.
    static void closeOnQuitSignals();
    static std::atomic<bool> quitRequested;
    // The stop flag of the window's session while it is up.
    static std::atomic<std::atomic<bool> *> activeRun;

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
    AsmPanel *assembler() const { return asmPanel; }
    // True for the debugger and assembler panels and their fields, which
    // take the kit's keys as text.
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
    // The assembler panel in the debugger panel's place (ui/asmpanel.h).
    void buildAssembler();
    void toggleAssembler();
    // The assembler panel shown, in front, its PC line marked.
    void showAssembler();
    // File > Examples: the example's source in the assembler panel, assembled.
    void openExample(int index);
    // File > New Source, Open Source..., Save Source, Save Source As..., Assemble.
    void sourceCommand(int id);
    void initDialog();
    // What follows a key, a run or a step in the window: the panels, files
    // waiting, a close waiting.
    void afterActivity();
    // Debug > History Size...: the run history's size, kept for next time.
    void setHistorySize();
    // Debug > Reset Registers and Debug > Toggle Breakpoint (at the
    // instruction chosen in the panel, else at PC).
    void resetRegisters();
    void toggleBreakpoint(std::uint16_t at);
    // The clock and "Kit Speed" in the status bar while Kit Speed is on.
    void showKitSpeed();
    void showTraceLog();
    void showRegisters();
    static void reportSaveFailure(QWidget *owner, const std::string &why);

    // Tools > Check Against Cases.
    void checkAgainstCases();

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
    std::unique_ptr<WindowHost> ownHost; // when not given one
    WindowHost *host;
    KitSession &session;
    KitView *kit;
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
    AsmPanel *asmPanel = nullptr;
    bool debuggerInFront = false, assemblerInFront = false;
    CaseCheckDialog *caseCheck = nullptr; // made when first asked for
    std::unique_ptr<WindowSettings> settings;

    BreakpointSet breakpoints; // where a GO run stops
    QTimer quitPoll;
    int splashMs;
    bool splashShown = false;
    bool splashPending = true; // until the start-up picture has gone
    bool closePending = false;
    bool quitBySignal = false; // closing for a termination request
    bool saveFailureShown = false;
};
