// The window's tests drive the kit as a user does: keys typed on the
// keyboard, the next modal box answered, programs put into memory and read
// back through File > Load Program and File > Save Program, the machine's
// registers read from the Registers box, and the URLs the desktop is asked
// to open. For the tests in tests/ui only.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

class KitView;
class LedLabel;
class ProgramFiles;
class QAbstractButton;
class QWidget;
class SimulatorDialog;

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
