// The main window: the LED display above the keypad, the menu bar, and the
// monitor they drive. Every key, clicked or typed, raises one command; the
// command table turns a keypad command into the one Key it presses.
#pragma once

#include "core/cpu/exec.h"
#include "core/cpu/timing.h"
#include "monitor/autosave.h"
#include "monitor/monitor.h"
#include "ui/debugpanel.h"
#include "ui/ledlabel.h"
#include "ui/splashwindow.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QMainWindow;
class QMenuBar;
class QTextBrowser;
class QStatusBar;

class SimulatorDialog : public QDialog, public MonitorHost {
    Q_OBJECT

public:
    static constexpr int SPLASH_MS = 4000;
    // How often a running program lets the window handle its events.
    static constexpr int RUN_EVENTS_MS = 15;
    // Where the kit's programs start: the address a binary file is offered,
    // and with DEFAULT_SAVE_END the range Save Program offers before a load.
    static constexpr std::uint16_t PROGRAM_START = 0x4000;
    static constexpr std::uint16_t DEFAULT_SAVE_END = 0x40FF;

    // `splashDuration`: how long the start-up picture stays alone on the
    // screen; `helpFolders`: where Help.html is looked for, in this order (a
    // relative directory is taken from the current directory at the time of
    // the lookup).
    explicit SimulatorDialog(int splashDuration = SPLASH_MS, QStringList helpFolders = defaultHelpDirs());
    ~SimulatorDialog() override;

    // Makes SIGTERM, SIGINT and SIGHUP close the window as File > Exit does
    // (interrupting a run first), so the image is saved.
    static void closeOnQuitSignals();
    // The current directory, the program's, the share/tavro folder beside
    // it, and the installed one.
    static QStringList defaultHelpDirs();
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
    // Program files from the command line or from a later start: loaded in
    // order as File > Load Program loads them, each told in the status bar,
    // once the start-up picture has gone and no program runs or file box is
    // open. The first that fails ends its list; its sentence stays.
    void openProgramFiles(const QStringList &files);
    // File > Load Program without its file dialog: loads `path`, Intel HEX
    // or binary (at `address`, else at the address the user gives in a box),
    // and tells in the status bar what happened. Refused while a program runs.
    bool loadFile(const QString &path, std::optional<std::uint16_t> address = {});
    // File > Save Program without its dialogs: memory start..end to `path`,
    // binary for a .bin name, else Intel HEX.
    bool saveFile(const QString &path, std::uint16_t start, std::uint16_t end);
    // File > Examples: loads example `index` of examplePrograms().
    bool loadExample(int index);

    // True for the boxes the kit's keys act behind: About, the registers and
    // the help page's error. Every other box keeps its keys while it is open.
    static bool leavesKeysToKit(const QWidget *box);

    DebuggerPanel *debugger() const { return panel; }
    // True for the debugger panel and its fields, which take the kit's keys
    // as text.
    bool panelHolds(const QObject *receiver) const;

    // The kit's scale in per cent: 100 is its layout as designed.
    static constexpr int ZOOM_MIN = 100;
    static constexpr int ZOOM_MAX = 300;
    static constexpr int ZOOM_STEPS[] = {100, 125, 150, 175, 200, 250, 300};
    int zoom() const;
    // Scales the kit to `percent` (clamped) and sizes the window to it.
    void setZoom(int percent);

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
    void initDialog();
    void showRegisters();
    void showAbout();
    void openHelp();
    void showHelpError();
    void exitKit();
    void chooseClockFrequency();
    void toggleKitSpeed();
    void loadProgram();
    void saveProgram();
    bool refusedWhileRunning(const char *what);
    void loadPendingFiles();
    bool loadData(const QString &name, const std::string &bytes, bool binary,
                  std::optional<std::uint16_t> address, const QString &howToRun);
    void runEvents();
    static void reportSaveFailure(QWidget *owner, const std::string &why);

    void buildDebugger();
    void toggleDebugger();
    void toggleFloatingDebugger();
    // Where a floating panel goes when it has no place of its own: beside
    // the window, never over the display.
    QPoint besideWindow() const;
    void zoomIn();
    void zoomOut();
    void actualSize();
    void openMenuBar();
    void leaveMenuBar();
    // The keyboard to the kit (its CR key), from the panel, docked or floating.
    void giveKeysToKit();
    void showOpcodeTable();
    // The window's size for the kit at `scale` with the panel as it is.
    QSize windowSize(double scale) const;
    // Sizes the window to the kit at `scale` with the panel as it is, and
    // lays it out.
    void fitWindow(double scale);
    int dockedWidth() const;
    // Places the kit, the docked panel and the status bar in the window's
    // size; the kit takes the largest scale that fits.
    void layoutKit();
    void restoreSettings();
    void saveSettings() const;

    // Fields of the kit.
    LedLabel led;
    KeypadMonitor monitor;
    QIcon icon;
    SplashWindow splash;
    QStringList helpDirs; // where Help.html is looked for

    QMenuBar *menus = nullptr;
    QStatusBar *status = nullptr;
    QMainWindow *dockHost = nullptr;
    DebuggerPanel *panel = nullptr;
    QPointer<QDialog> opcodeWindow;

    // The kit's widgets and their places at scale 1, from the kit's top left.
    struct KitPlace {
        QWidget *widget;
        QRect rect;
    };
    std::vector<KitPlace> kitPlaces;
    QSize kitSize; // at scale 1
    int menuHeight = 0;
    double scale = 1.0;
    bool restoring = false;
    bool floatingAtStart = false;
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
    // Program files waiting to be loaded, one list per command line or
    // handover.
    QList<QStringList> pendingFiles;
    bool loadingFiles = false;
    // The range Save Program offers: the one last loaded.
    std::uint16_t rangeStart = PROGRAM_START, rangeEnd = DEFAULT_SAVE_END;
    bool fileBoxOpen = false;
};

// The first of `dirs` that holds Help.html, as an absolute path, or an empty
// text when none does.
QString findHelpFile(const QStringList &dirs);
