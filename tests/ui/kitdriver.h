// The window's tests drive the kit as a user does: keys typed on the
// keyboard, the next modal box answered, programs put into memory and read
// back through File > Load Program and File > Save Program, the machine's
// registers read from the Registers box, and the URLs the desktop is asked
// to open; each test in a fresh folder with a window of its own. For the
// tests in tests/ui only.
#pragma once

#include "ui/helpwindows.h"

#include <QByteArray>
#include <QKeyCombination>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>

class KitView;
class LedLabel;
class ProgramFiles;
class QAbstractButton;
class QWidget;
class SimulatorDialog;

// 4000: MVI A,01; INR A; JMP 4002: a loop that passes 4002 and 4003 again
// and again.
inline const QByteArray LOOP = QByteArray::fromHex("3E013CC30240");

// How a command of the Debug menu is given.
enum class Via { Menu, Key, Button };
Q_DECLARE_METATYPE(Via)

// Gives the Debug menu's command `command` as `via` says: its menu item, its
// key `key`, or the debugger panel's button named `button` (the panel open).
void give(SimulatorDialog *window, Via via, int command, QKeyCombination key, const char *button);

// The debugger panel's line of breakpoints ("Breakpoints: 4003").
QString breakpointsLine(const SimulatorDialog *window);
// Chooses row `row` of the debugger panel's instructions and presses Ctrl+B
// on it, as a user sets or clears a breakpoint there (the panel open);
// false when the panel has no such list.
bool toggleBreakpointOnRow(SimulatorDialog *window, int row);

// Types keypad keys on the keyboard: hexadecimal digits and S, G, M, P as
// themselves, CR (Enter), ESC (Esc) and PREV (Ctrl+Enter).
void type(QWidget *target, const QString &keys);

// Types the same keys (and F4, Tab) as the desktop sends them: each to the
// window that holds the keyboard, an open popup's or else the active
// window's, which hands it to the widget with the focus there.
void typeAtDesktop(const QString &keys);

// Calls `act` with the next modal box as soon as it is open.
void onModal(const std::function<void(QWidget *)> &act);

// The text of a message box; empty for any other box.
QString boxText(QWidget *box);

// The window's LED display, found as any of its widgets is.
LedLabel *ledOf(const SimulatorDialog *window);
// The button of the keypad with control id `controlId`, found by its
// object name.
QAbstractButton *keyButton(const SimulatorDialog *window, int controlId);
// The window's view of the kit (its zoom) and its program files (File >
// Load Program and the rest), found as its parts are.
KitView *kitOf(const SimulatorDialog *window);
ProgramFiles *filesOf(const SimulatorDialog *window);

// Puts `bytes` into memory at `at` as File > Load Program puts a binary
// file (kept in `dir`); false when the window refuses.
bool putBytes(SimulatorDialog *window, const QString &dir, const QByteArray &bytes, std::uint16_t at);

// `count` bytes of memory from `start` on, as File > Save Program writes
// them to a binary file in `dir` (the status bar says so); empty when the
// window refuses.
QByteArray readBytes(SimulatorDialog *window, const QString &dir, std::uint16_t start, int count);

// The text of the Registers box (View > Registers): the machine as the
// kit's own register command shows it. The window is the active one again
// afterwards.
QString registersBox(SimulatorDialog *window);

// True on the large screen of screen-large.json (see CMakeLists.txt), which
// holds the window zoomed to 300 % or with the panel docked at 100 %: the
// tests that compare those windows' sizes run on it.
bool onLargeScreen();

// Takes the URLs meant for the desktop's browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// The base of the window's test classes: with these, their init() and
// cleanup() give each test a fresh folder as TMPDIR, with the settings in
// it, and a window of its own, shown and exposed as the application's main
// window.
class KitWindowTest : public QObject {
    Q_OBJECT
protected:
    // `helpFolders`: where the windows of makeWindow() look for Help.html.
    explicit KitWindowTest(QStringList helpFolders = HelpWindows::defaultDirs());

    // A new folder as TMPDIR, the settings in it; false when it cannot be made.
    bool enterFreshFolder();
    // Removes the folder and unsets TMPDIR, the window already destroyed.
    void leaveFreshFolder();

    // A new window, the main one, shown and exposed; `helpFolders` for this
    // window alone.
    void makeWindow() { makeWindow(windowHelp); }
    void makeWindow(const QStringList &helpFolders);
    // The window gone, no main window.
    void destroyWindow();

    std::unique_ptr<QTemporaryDir> tmp;
    SimulatorDialog *dlg = nullptr;

private:
    QStringList windowHelp;
};
