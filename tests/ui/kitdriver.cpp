// How the window's tests drive the kit as a user does (see kitdriver.h).
#include "kitdriver.h"

#include "ui/commands.h"
#include "ui/debugpanel.h"
#include "ui/kitview.h"
#include "ui/ledlabel.h"
#include "ui/programfiles.h"
#include "ui/simulatorapp.h"
#include "ui/simulatordialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <iterator>
#include <utility>

// Turns a user's actions into Qt test events and widget look-ups, so that tests reach the kit
// through its window, menus and files. Widgets are found by object name, or by type alone for the
// kit view and the program files. Memory goes in and out through files in the caller's folder. A
// modal box holds up the call that opens it, so a polling timer started beforehand answers it.
// KitWindowTest keeps an order: enterFreshFolder, makeWindow, the test, destroyWindow,
// leaveFreshFolder.
void type(QWidget *target, const QString &keys)
{
    // Empty parts are skipped, so k.at(0) below has a character to read. A word other than the
    // three named sends its first character alone: "F4" would type F here.
    for (const QString &k : keys.split(u' ', Qt::SkipEmptyParts)) {
        if (k == u"CR")
            QTest::keyClick(target, Qt::Key_Return);
        else if (k == u"ESC")
            QTest::keyClick(target, Qt::Key_Escape);
        else if (k == u"PREV")
            QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier);
        else
            QTest::keyClick(target, k.at(0).toLatin1());
    }
}

void typeAtDesktop(const QString &keys)
{
    const struct {
        const char *word;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } named[] = {{"CR", Qt::Key_Return, Qt::NoModifier},
                 {"ESC", Qt::Key_Escape, Qt::NoModifier},
                 {"PREV", Qt::Key_Return, Qt::ControlModifier},
                 {"F4", Qt::Key_F4, Qt::NoModifier},
                 {"Tab", Qt::Key_Tab, Qt::NoModifier}};
    for (const QString &k : keys.split(u' ', Qt::SkipEmptyParts)) {
        // Looked up anew for each key, since the key before may have opened or closed a popup or
        // moved the focus to another window.
        const QWidget *popup = QApplication::activePopupWidget();
        QWindow *to = popup ? popup->windowHandle() : QGuiApplication::focusWindow();
        if (!to) {
            qWarning("no window has the keyboard for %s", qPrintable(k));
            return;
        }
        // Whole words are matched first: "F4" is the function key, while "F" falls through to the
        // plain letter.
        const auto *n = std::find_if(std::begin(named), std::end(named),
                                     [&k](const auto &w) { return k == QLatin1String(w.word); });
        if (n != std::end(named))
            QTest::keyClick(to, n->key, n->modifiers);
        else
            QTest::keyClick(to, k.at(0).toLatin1());
    }
}

void give(SimulatorDialog *window, Via via, int command, QKeyCombination key, const char *button)
{
    switch (via) {
    case Via::Menu:
        window->action(command)->trigger();
        break;
    case Via::Key:
        QTest::keyClick(window, key.key(), key.keyboardModifiers());
        break;
    case Via::Button:
        QTest::mouseClick(window->debugger()->findChild<QPushButton *>(QString::fromLatin1(button)),
                          Qt::LeftButton);
        break;
    }
}

QString breakpointsLine(const SimulatorDialog *window)
{
    return window->debugger()->findChild<QLabel *>(QStringLiteral("breakpointList"))->text();
}

bool toggleBreakpointOnRow(SimulatorDialog *window, int row)
{
    auto *list = window->debugger()->findChild<QTreeView *>(QStringLiteral("instructions"));
    if (!list)
        return false;
    list->setFocus();
    // Ctrl+B acts on the current row, so the focus and the row are set before the key is sent.
    list->setCurrentIndex(list->model()->index(row, 0));
    QTest::keyClick(list, Qt::Key_B, Qt::ControlModifier);
    return true;
}

void onModal(const std::function<void(QWidget *)> &act)
{
    // On the heap because it outlives this call, which returns at once. Call onModal before the
    // step that opens the box: that box's own event loop is what fires the timer.
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            // Stopped before `act`, which may run an event loop or call onModal for the next box.
            // deleteLater, because the timer is still delivering the signal that runs this lambda.
            poll->stop();
            poll->deleteLater();
            act(box);
        }
    });
    poll->start();
}

QString boxText(QWidget *box)
{
    auto *m = qobject_cast<QMessageBox *>(box);
    return m ? m->text() : QString();
}

LedLabel *ledOf(const SimulatorDialog *window)
{
    return window->findChild<LedLabel *>(QStringLiteral("display"));
}

QAbstractButton *keyButton(const SimulatorDialog *window, int controlId)
{
    return window->findChild<QAbstractButton *>(QStringLiteral("key%1").arg(controlId));
}

KitView *kitOf(const SimulatorDialog *window) { return window->findChild<KitView *>(); }

ProgramFiles *filesOf(const SimulatorDialog *window) { return window->findChild<ProgramFiles *>(); }

bool putBytes(SimulatorDialog *window, const QString &dir, const QByteArray &bytes, std::uint16_t at)
{
    const QString path = dir + QStringLiteral("/put.bin");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    // Closing flushes QFile's buffer, so loadFile finds all the bytes in the file.
    f.close();
    return filesOf(window)->loadFile(path, at);
}

QByteArray readBytes(SimulatorDialog *window, const QString &dir, std::uint16_t start, int count)
{
    const QString path = dir + QStringLiteral("/read.bin");
    // saveFile takes the last address, not a count: 6 bytes from 4000 end at 4005. A count of 0
    // would give 3FFF, so `count` must be at least 1.
    if (!filesOf(window)->saveFile(path, start, static_cast<std::uint16_t>(start + count - 1)))
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString registersBox(SimulatorDialog *window)
{
    // A timer of this call's own: it cannot outlive `text`, even should the
    // box never open.
    QString text;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&poll, &text] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            poll.stop();
            text = boxText(box);
            box->close();
        }
    });
    poll.start();
    window->action(ID_VIEW_REGISTERS)->trigger();
    // If no box came, the timer would still fire during the wait below.
    poll.stop();
    // The box gone, the window is the active one again, as on a desktop.
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the window is not the active one after the Registers box");
    return text;
}

KitWindowTest::KitWindowTest(QStringList helpFolders)
    : windowHelp(std::move(helpFolders))
{}

bool KitWindowTest::enterFreshFolder()
{
    tmp = std::make_unique<QTemporaryDir>();
    if (!tmp->isValid())
        return false;
    qputenv("TMPDIR", tmp->path().toLocal8Bit());
    // The path holds only for QSettings objects created afterwards, so this comes before
    // makeWindow().
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       tmp->filePath(QStringLiteral("config")));
    return true;
}

void KitWindowTest::leaveFreshFolder()
{
    tmp.reset();
    qunsetenv("TMPDIR");
}

void KitWindowTest::makeWindow(const QStringList &helpFolders)
{
    dlg = new SimulatorDialog(0, helpFolders);
    // The cast is unchecked: the test's main() must have created a SimulatorApp.
    static_cast<SimulatorApp *>(qApp)->setMainDialog(dlg);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
}

void KitWindowTest::destroyWindow()
{
    // The application lets go of the window before it is deleted; the null `dlg` makes a second
    // call delete nothing.
    static_cast<SimulatorApp *>(qApp)->setMainDialog(nullptr);
    delete dlg;
    dlg = nullptr;
}

bool onLargeScreen()
{
    // As screen-large.json gives it.
    constexpr QSize LARGE_SCREEN(3840, 2160);
    // size() is in device-independent pixels: 3840 x 2160 physical pixels at a ratio of 2 give
    // 1920 x 1080, hence false.
    return QGuiApplication::primaryScreen()->size() == LARGE_SCREEN;
}
