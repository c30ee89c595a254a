// The main window: the LED display above the keypad, the menu bar, and the
// monitor they drive. Every key, clicked or typed, raises one command; the
// command table turns a keypad command into the one Key it presses.
#pragma once

#include "core/exec.h"
#include "core/timing.h"
#include "monitor/autosave.h"
#include "monitor/monitor.h"
#include "ui/ledlabel.h"
#include "ui/splashwindow.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>
#include <string>

class QAbstractButton;
class QAction;
class QMenuBar;
class QStatusBar;

class SimulatorDialog : public QDialog, public MonitorHost {
    Q_OBJECT

public:
    static constexpr int SPLASH_MS = 4000;
    // How often a running program lets the window handle its events.
    static constexpr int RUN_EVENTS_MS = 15;

    // `splashDuration`: how long the start-up picture stays alone on the screen.
    explicit SimulatorDialog(int splashDuration = SPLASH_MS);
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

    // Where the clock frequency and Kit Speed are kept between starts.
    static constexpr const char *CLOCK_KEY = "timing/clockKHz";
    static constexpr const char *KIT_SPEED_KEY = "timing/kitSpeed";

    // Raises one command: a keypad key, a menu item or an accelerator.
    void command(int id);

    QAbstractButton *button(int controlId) const { return buttons.value(controlId); }
    QAction *action(int commandId) const { return actions.value(commandId); }
    QMenuBar *menuBar() const { return menus; }
    QStatusBar *statusBar() const { return status; }

    // Puts `message` in the status bar under the keypad, where it stays until
    // the next message; the bar's accessible name and description follow it.
    void showStatus(const QString &message);

    // A later start of the kit on the same image: comes to the front and
    // opens the program files it was given (absolute paths).
    void takeHandover(const QStringList &files);
    // Loads program files into memory, each reported in the status bar; a
    // file given while a program runs is loaded once the run has ended.
    void openProgramFiles(const QStringList &files);

    // Fields of the kit.
    LedLabel led;
    KeypadMonitor monitor;
    QIcon icon;
    SplashWindow splash;

    // Where Help.html is looked for, in this order; a relative directory is
    // taken from the current directory at the time of the lookup.
    QStringList helpDirs;

protected:
    void showEvent(QShowEvent *event) override;

public slots:
    void done(int result) override;

private:
    void buildWindow();
    void initDialog();
    void showRegisters();
    void showAbout();
    void openHelp();
    void exitKit();
    void chooseClockFrequency();
    void toggleKitSpeed();
    void runEvents();
    static void reportSaveFailure(QWidget *owner, const std::string &why);

    QMenuBar *menus = nullptr;
    QStatusBar *status = nullptr;
    QHash<int, QAbstractButton *> buttons;
    QHash<int, QAction *> actions;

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
    QStringList pendingFiles; // handed over during a run
};

// The first of `dirs` that holds Help.html, as an absolute path, or an empty
// text when none does.
QString findHelpFile(const QStringList &dirs);
