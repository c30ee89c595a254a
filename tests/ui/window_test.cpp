// Checks the kit's window as a user drives it: keys and buttons reach the
// monitor while menus and boxes keep their own keys, program files load and
// save, runs end and say how, and the image is saved on the way out. Every
// test runs in a fresh TMPDIR with a window of its own.
#include "core/cpu/opcodes.h"
#include "core/files/image.h"
#include "core/files/kitlock.h"
#include "kitdriver.h"
#include "ui/commands.h"
#include "ui/dialogunits.h"
#include "ui/kitserver.h"
#include "ui/ledlabel.h"
#include "ui/programfiles.h"
#include "ui/simulatorapp.h"
#include "ui/simulatordialog.h"
#include "ui/splashwindow.h"
#include "ui/windowhost.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QCompleter>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/resource.h>

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithSignOn();
    void settingsOfEarlierVersionsCarryOver();
    void layoutFollowsTemplate();
    void keysReachTheirOperations_data();
    void keysReachTheirOperations();
    void keysMatchExactModifiers_data();
    void keysMatchExactModifiers();
    void enterAndEscDoNotClose();
    void boxesLeaveKeysToTheWindow_data();
    void boxesLeaveKeysToTheWindow();
    void otherBoxesKeepTheirKeys_data();
    void otherBoxesKeepTheirKeys();
    void openMenuTakesTheKeys_data();
    void openMenuTakesTheKeys();
    void statusBarIsReadable();
    void loadedFileIsReportedAndSaved();
    void badFileChangesNothing();
    void binaryFileAsksForItsAddress();
    void droppedFilesLoad();
    void commandLineFilesLoadAfterTheSplash();
    void handedOverFilesWaitForTheRun();
    void loadAndSaveRefusedWhileRunning();
    void saveAsksForTheRangeLastLoaded();
    void fileBoxCompletionKeepsItsKeys_data();
    void fileBoxCompletionKeepsItsKeys();
    void examplesLoadFromTheMenu();
    void ctlBoxFollowsTheMonitor();
    void shfTogglesOnlyItsLook();
    void registersAtStart();
    void displayLook();
    void displaySetters();
    void colourValues_data();
    void colourValues();
    void aboutBox();
    void helpOpensFromCurrentDirectory();
    void helpMissingShowsError();
    void closingSavesImage_data();
    void closingSavesImage();
    void failedSaveIsReported();
    void programsRunFromTheWindow_data();
    void programsRunFromTheWindow();
    void cutLogIsToldInTheStatusBar();
    void endlessLoopIsInterrupted_data();
    void endlessLoopIsInterrupted();
    void boxesOpenDuringRun();
    void statusTellsWhatTheKitDid();
    void clockFrequencyIsCheckedAndKept();
    void escStopsAPacedEndlessLoopQuickly();
    void imageInUseByTheCliGivesABox();
    void secondWindowHandsOverToTheFirst();
    void splashIsCentredByClientSize();
    void splashComesFirstAndOnce();

private:
    SimulatorApp *app() const { return static_cast<SimulatorApp *>(qApp); }
    // `helpDirs`: where the window looks for Help.html; empty, where it
    // looks for it in a user's kit.
    void makeWindow(int splash, const QStringList &helpDirs = {});
    // The LED display, found as any widget of the window is.
    LedLabel *led() const { return ledOf(dlg); }
    ProgramFiles *files() const { return filesOf(dlg); }
    QString display() const { return led()->text(); }
    // Puts `bytes` into memory at `at` as File > Load Program puts a binary file.
    void load(const QByteArray &bytes, std::uint16_t at);
    // `count` bytes of memory from `start` on, as File > Save Program writes
    // them to a binary file (the status bar says so).
    QByteArray memory(std::uint16_t start, int count = 1);
    // The text of the Registers box (View > Registers).
    QString registers();
    // The start-up picture: the frameless window that shows the title picture.
    static QWidget *picture();
    // Stops the window's run, as a termination signal does, should the test's
    // own way of stopping it have failed; says whether one was running.
    bool stopRun();
    QString imagePath() const { return tmp->filePath(QStringLiteral("Tavro.mem")); }
    QByteArray image() const
    {
        QFile f(imagePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void destroyWindow();

    std::unique_ptr<QTemporaryDir> tmp;
    SimulatorDialog *dlg = nullptr;
    QString startDir;
};

void WindowTest::makeWindow(int splash, const QStringList &helpDirs)
{
    destroyWindow();
    dlg = helpDirs.isEmpty() ? new SimulatorDialog(splash) : new SimulatorDialog(splash, helpDirs);
    app()->setMainDialog(dlg);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
}

void WindowTest::load(const QByteArray &bytes, std::uint16_t at)
{
    QVERIFY(putBytes(dlg, tmp->path(), bytes, at));
}

QByteArray WindowTest::memory(std::uint16_t start, int count)
{
    return readBytes(dlg, tmp->path(), start, count);
}

QString WindowTest::registers() { return registersBox(dlg); }

bool WindowTest::stopRun()
{
    const bool running = dlg->statusBar()->currentMessage() == QStringLiteral("Running\u2026");
    if (std::atomic<bool> *stop = SimulatorDialog::activeRun.load())
        *stop = true;
    return running;
}

QWidget *WindowTest::picture()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QLabel *>(w) &&
            w->accessibleName() == QStringLiteral("Tavro - The 8085 Microprocessor Simulator"))
            return w;
    return nullptr;
}

void WindowTest::destroyWindow()
{
    app()->setMainDialog(nullptr);
    delete dlg;
    dlg = nullptr;
}

void WindowTest::init()
{
    QSettings().clear();
    startDir = QDir::currentPath();
    tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp->isValid());
    qputenv("TMPDIR", tmp->path().toLocal8Bit());
    makeWindow(0);
}

void WindowTest::cleanup()
{
    destroyWindow();
    QDir::setCurrent(startDir);
    tmp.reset();
    qunsetenv("TMPDIR");
}

void WindowTest::startsWithSignOn()
{
    QCOMPARE(display(), QStringLiteral("TAVRO"));
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Tavro - The 8085 Microprocessor Simulator"));
    QCOMPARE(QApplication::focusWidget(), keyButton(dlg, IDC_KEY_CR)); // CR has the focus
    QVERIFY(!keyButton(dlg, IDC_CTL)->isChecked());
    // Handlers are bound: a JMP is carried out, not stepped over as an
    // instruction that is not simulated.
    load(QByteArray::fromHex("C31C08"), 0x4000);
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR"));
    QCOMPARE(display(), QStringLiteral("WAIT"));
    QCOMPARE(dlg->statusBar()->currentMessage().left(23), QStringLiteral("Returned to the monitor"));
}

void WindowTest::layoutFollowsTemplate()
{
    const DialogUnits du(dlg->font());
    const int top = dlg->menuBar()->height();
    // The status bar sits under the kit's layout, across the whole width.
    const QRect bar = dlg->statusBar()->geometry();
    QCOMPARE(bar, QRect(0, top + du.y(151), du.x(341), bar.height()));
    QVERIFY(bar.height() > 0);
    QVERIFY(dlg->statusBar()->isVisible());
    QCOMPARE(dlg->size(), QSize(du.x(341), top + du.y(151) + bar.height()));
    // The window grows with the zoom or by hand, never below the kit's size.
    QCOMPARE(dlg->minimumSize(), dlg->size());
    QVERIFY(!(dlg->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(dlg->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(led()->geometry(), du.rect(7, 7, 327, 54).translated(0, top));

    auto *keyboard = dlg->findChild<QGroupBox *>();
    QVERIFY(keyboard);
    QCOMPARE(keyboard->title(), QStringLiteral("Keyboard"));
    QCOMPARE(keyboard->geometry(), du.rect(7, 68, 327, 76).translated(0, top));

    // Template order is the tab order: CR, 0, 2, 4, 7, A, D, M, ESC, 1, ...
    const char *tabOrder[] = {"CR", "0", "2", "4", "7", "A",   "D",   "M", "ESC", "1", "3", "5",
                              "8",  "B", "E", "S", "G", "SHF", "CTL", "6", "9",   "C", "F", "P"};
    QWidget *w = keyButton(dlg, IDC_KEY_CR);
    for (const char *caption : tabOrder) {
        auto *b = qobject_cast<QAbstractButton *>(w);
        QVERIFY2(b, caption);
        QCOMPARE(b->text(), QString::fromLatin1(caption));
        w = w->nextInFocusChain();
    }
    for (const KeypadButton &key : keypadButtons()) {
        QAbstractButton *b = keyButton(dlg, controlIdOf(key));
        QVERIFY(b);
        QCOMPARE(b->geometry(),
                 du.rect(KEYPAD_COLUMN_X[key.column], KEYPAD_ROW_Y[key.row], 24, 16).translated(0, top));
        QCOMPARE(b->isCheckable(), key.isBox());
        QCOMPARE(b->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    }
    QCOMPARE(led()->focusPolicy(), Qt::NoFocus);

    // Menu 131, with the shortcuts shown, and Tools before Help.
    const QStringList menus = {QStringLiteral("&File"), QStringLiteral("&View"), QStringLiteral("&Debug"),
                               QStringLiteral("&Tools"), QStringLiteral("&Help")};
    QStringList titles;
    for (QAction *a : dlg->menuBar()->actions())
        titles << a->text();
    QCOMPARE(titles, menus);
    QCOMPARE(dlg->action(ID_FILE_EXIT)->text(), QStringLiteral("E&xit\tAlt+F4"));
    QCOMPARE(dlg->action(ID_VIEW_REGISTERS)->text(), QStringLiteral("&Registers\tCtrl+R"));
    QCOMPARE(dlg->action(ID_HELP_CONTENTS)->text(), QStringLiteral("Con&tents\tF1"));
    QCOMPARE(dlg->action(ID_HELP_ABOUT)->text(), QStringLiteral("Ab&out"));
    QCOMPARE(dlg->action(ID_HELP_OPCODES)->text(), QStringLiteral("O&pcode Table"));
    QCOMPARE(dlg->action(ID_TOOLS_CHECK_CASES)->text(), QStringLiteral("&Check Against Cases..."));
    QCOMPARE(dlg->action(ID_VIEW_DEBUGGER)->text(), QStringLiteral("&Debugger\tF9"));
    QCOMPARE(dlg->action(ID_VIEW_ZOOM_IN)->text(), QStringLiteral("Zoom &In\tCtrl++"));
    QCOMPARE(dlg->action(ID_VIEW_ZOOM_OUT)->text(), QStringLiteral("Zoom O&ut\tCtrl+-"));
    QCOMPARE(dlg->action(ID_VIEW_ACTUAL_SIZE)->text(), QStringLiteral("&Actual Size\tCtrl+0"));
    auto *helpMenu = qobject_cast<QMenu *>(dlg->action(ID_HELP_ABOUT)->parent());
    QVERIFY(helpMenu);
    const QList<QAction *> help = helpMenu->actions();
    QCOMPARE(help.size(), 4);
    QVERIFY(help.at(2)->isSeparator());
}

// Every keypad button and the keyboard key of the same command reach the
// same monitor operation, seen on the display.
void WindowTest::keysReachTheirOperations_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("button"); // 0: the key has no button
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");

    const QString addr = QStringLiteral("ESC S CR CR");
    const struct {
        const char *name;
        int button;
    } digits[] = {{"0", IDC_KEY_0}, {"1", IDC_KEY_1}, {"2", IDC_KEY_2}, {"3", IDC_KEY_3},
                  {"4", IDC_KEY_4}, {"5", IDC_KEY_5}, {"6", IDC_KEY_6}, {"7", IDC_KEY_7},
                  {"8", IDC_KEY_8}, {"9", IDC_KEY_9}, {"A", IDC_KEY_A}, {"B", IDC_KEY_B},
                  {"C", IDC_KEY_C}, {"D", IDC_KEY_D}, {"E", IDC_KEY_E}, {"F", IDC_KEY_F}};
    for (const auto &d : digits)
        QTest::addRow("digit %s", d.name)
            << addr << d.button << QString::fromLatin1(d.name) << QString::fromLatin1(d.name);
    QTest::newRow("C at COMAND= opens compare") << "ESC" << int(IDC_KEY_C) << "C"
                                                << "COMPARE?";
    QTest::newRow("S opens substitute") << "ESC" << int(IDC_KEY_S) << "S"
                                        << "SUBSTUT?";
    QTest::newRow("G opens go") << "ESC" << int(IDC_KEY_G) << "G"
                                << "GOTO?";
    QTest::newRow("M opens move") << "ESC" << int(IDC_KEY_M) << "M"
                                  << "MOVE?";
    QTest::newRow("P walks the options") << "ESC S CR" << int(IDC_KEY_P) << "P"
                                         << "IO";
    QTest::newRow("CR") << "ESC S" << int(IDC_KEY_CR) << "CR"
                        << "MEMO";
    QTest::newRow("ESC") << "ESC S" << int(IDC_KEY_ESC) << "ESC"
                         << "COMAND=";
    QTest::newRow("previous address") << "ESC S CR CR 4 0 0 1 CR" << 0 << "PREV"
                                      << "4000  00";
}

void WindowTest::keysReachTheirOperations()
{
    QFETCH(QString, before);
    QFETCH(int, button);
    QFETCH(QString, key);
    QFETCH(QString, shown);

    if (button) {
        type(dlg, before);
        const QString was = display();
        QTest::mouseClick(keyButton(dlg, button), Qt::LeftButton);
        QCOMPARE(display(), shown);
        QVERIFY(display() != was);
    }
    type(dlg, before);
    const QString was = display();
    type(dlg, key);
    QCOMPARE(display(), shown);
    QVERIFY(display() != was);
    // The display is what assistive technology reads.
    QAccessibleInterface *ai = QAccessible::queryAccessibleInterface(led());
    QVERIFY(ai);
    QCOMPARE(ai->text(QAccessible::Name), shown);
}

// Keys match with exactly their modifiers; letters with Caps Lock alike.
void WindowTest::keysMatchExactModifiers_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    const QString addr = QStringLiteral("ESC S CR CR");
    QTest::newRow("a") << addr << int(Qt::Key_A) << 0 << "a"
                       << "A";
    QTest::newRow("A with Caps Lock") << addr << int(Qt::Key_A) << 0 << "A"
                                      << "A";
    QTest::newRow("Shift+A") << addr << int(Qt::Key_A) << int(Qt::ShiftModifier) << "A"
                             << "ADDR";
    QTest::newRow("Ctrl+A") << addr << int(Qt::Key_A) << int(Qt::ControlModifier) << ""
                            << "ADDR";
    QTest::newRow("Alt+A") << addr << int(Qt::Key_A) << int(Qt::AltModifier) << ""
                           << "ADDR";
    QTest::newRow("keypad 5") << addr << int(Qt::Key_5) << int(Qt::KeypadModifier) << "5"
                              << "ADDR";
    QTest::newRow("s") << "ESC" << int(Qt::Key_S) << 0 << "s"
                       << "SUBSTUT?";
    QTest::newRow("Shift+S") << "ESC" << int(Qt::Key_S) << int(Qt::ShiftModifier) << "S"
                             << "COMAND=";
    QTest::newRow("Ctrl+G") << "ESC" << int(Qt::Key_G) << int(Qt::ControlModifier) << ""
                            << "COMAND=";
    QTest::newRow("keypad Enter is CR") << "ESC S" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << ""
                                        << "MEMO";
    QTest::newRow("Shift+Enter") << "ESC S" << int(Qt::Key_Return) << int(Qt::ShiftModifier) << ""
                                 << "SUBSTUT?";
    QTest::newRow("Ctrl+Enter is not CR") << "ESC S" << int(Qt::Key_Return) << int(Qt::ControlModifier) << ""
                                          << "SUBSTUT?";
    QTest::newRow("Shift+Esc") << "ESC S" << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << ""
                               << "SUBSTUT?";
}

void WindowTest::keysMatchExactModifiers()
{
    QFETCH(QString, before);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    type(dlg, before);
    QTest::sendKeyEvent(QTest::Press, dlg, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    QTest::sendKeyEvent(QTest::Release, dlg, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(display(), shown);
    QVERIFY(dlg->isVisible());
}

void WindowTest::enterAndEscDoNotClose()
{
    for (int i = 0; i < 3; ++i)
        type(dlg, QStringLiteral("CR ESC"));
    QVERIFY(dlg->isVisible());
    QCOMPARE(display(), QStringLiteral("COMAND="));
    // Also when a key arrives at a button that has the focus.
    QTest::keyClick(keyButton(dlg, IDC_KEY_ESC), Qt::Key_Return);
    QTest::keyClick(keyButton(dlg, IDC_KEY_CR), Qt::Key_Escape);
    QVERIFY(dlg->isVisible());
}

// While a box is open, the keys of the kit still act on the main window
// and never reach the box.
void WindowTest::boxesLeaveKeysToTheWindow_data()
{
    QTest::addColumn<int>("opener");
    QTest::addColumn<QString>("caption");
    QTest::newRow("About box") << int(ID_HELP_ABOUT) << "About Tavro";
    QTest::newRow("registers box, Ctrl+R") << int(ID_REGISTERS_KEY) << "Tavro - Registers";
    QTest::newRow("registers box, View menu") << int(ID_VIEW_REGISTERS) << "Tavro - Registers";
    QTest::newRow("help error box") << int(ID_HELP_CONTENTS) << "Error - Tavro";
}

void WindowTest::boxesLeaveKeysToTheWindow()
{
    QFETCH(int, opener);
    QFETCH(QString, caption);
    makeWindow(0, {tmp->path()}); // no help page there

    QString title;
    QStringList shown;
    bool stayedOpen = false;
    onModal([&](QWidget *box) {
        title = box->windowTitle();
        type(box, QStringLiteral("ESC"));
        shown << display();
        type(box, QStringLiteral("S"));
        shown << display();
        type(box, QStringLiteral("CR"));
        shown << display();
        QTest::keyClick(box, Qt::Key_Escape);
        QTest::keyClick(box, Qt::Key_Return);
        shown << display();
        stayedOpen = box->isVisible();
        box->close();
    });
    if (opener == ID_REGISTERS_KEY)
        QTest::keyClick(dlg, Qt::Key_R, Qt::ControlModifier);
    else
        dlg->action(opener)->trigger();

    QCOMPARE(title, caption);
    // The last Esc went to the window (COMAND=), the Enter after it too
    // (CR does nothing at COMAND=).
    QCOMPARE(shown, (QStringList{"COMAND=", "SUBSTUT?", "MEMO", "COMAND="}));
    QVERIFY(stayedOpen);
    QVERIFY(dlg->isVisible());
}

// Every other box keeps the kit's keys while it is open: typed at its
// buttons, digits and letters do nothing to the kit, and Esc cancels the
// box.
void WindowTest::otherBoxesKeepTheirKeys_data()
{
    QTest::addColumn<int>("opener");
    QTest::addColumn<QString>("firstAnswer"); // typed into a first box, which is accepted
    QTest::addColumn<QString>("caption");
    QTest::newRow("Save Program's range") << int(ID_FILE_SAVE) << ""
                                          << "Save Program - Tavro";
    QTest::newRow("clock frequency") << int(ID_VIEW_CLOCK) << ""
                                     << "Clock Frequency - Tavro";
    QTest::newRow("clock frequency refused") << int(ID_VIEW_CLOCK) << "fast"
                                             << "Clock Frequency - Tavro";
}

void WindowTest::otherBoxesKeepTheirKeys()
{
    QFETCH(int, opener);
    QFETCH(QString, firstAnswer);
    QFETCH(QString, caption);
    type(dlg, QStringLiteral("ESC S CR CR 4 0 2 0 CR"));

    QString title, shown;
    int boxes = 0;
    bool cancelled = false;
    const auto typeAtButton = [&](QWidget *box) {
        ++boxes;
        title = box->windowTitle();
        QTRY_COMPARE(QGuiApplication::focusWindow(), box->windowHandle());
        const QList<QPushButton *> buttons = box->findChildren<QPushButton *>();
        QVERIFY(!buttons.isEmpty());
        buttons.first()->setFocus();
        typeAtDesktop(QStringLiteral("5 A S"));
        shown = display();
        typeAtDesktop(QStringLiteral("ESC"));
        cancelled = !box->isVisible();
        if (!cancelled)
            box->close();
    };
    onModal([&](QWidget *box) {
        if (firstAnswer.isEmpty())
            return typeAtButton(box);
        auto *input = qobject_cast<QInputDialog *>(box);
        QVERIFY(input);
        input->setTextValue(firstAnswer);
        onModal(typeAtButton);
        input->accept();
    });
    dlg->command(opener);

    QCOMPARE(boxes, 1);
    QCOMPARE(title, caption);
    QCOMPARE(shown, QStringLiteral("4020  00"));
    QVERIFY(cancelled);
    QCOMPARE(display(), QStringLiteral("4020  00"));
    QVERIFY(dlg->isVisible());
}

// A menu, opened with Alt and its letter or with the mouse, takes the
// keyboard while it is open: the kit's keys reach the menu, Esc closes it;
// then the keys act on the kit.
void WindowTest::openMenuTakesTheKeys_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<char>("mnemonic"); // 0: opened with the mouse
    QTest::newRow("File, Alt+F") << QStringLiteral("&File") << 'f';
    QTest::newRow("View, Alt+V") << QStringLiteral("&View") << 'v';
    QTest::newRow("Help, Alt+H") << QStringLiteral("&Help") << 'h';
    QTest::newRow("File, the mouse") << QStringLiteral("&File") << '\0';
}

void WindowTest::openMenuTakesTheKeys()
{
    QFETCH(QString, title);
    QFETCH(char, mnemonic);
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    type(dlg, QStringLiteral("ESC S"));
    QCOMPARE(display(), QStringLiteral("SUBSTUT?"));

    QMenu *menu = nullptr;
    if (mnemonic) {
        QTest::keyClick(dlg, mnemonic, Qt::AltModifier);
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    } else {
        menu = qobject_cast<QMenu *>(dlg->action(ID_FILE_EXIT)->parent());
        QVERIFY(menu);
        menu->popup(dlg->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
    }
    QVERIFY(menu);
    QCOMPARE(menu->title(), title);
    // The kit's keys go to the menu while it is open: digits, letters,
    // arrows, Esc.
    type(menu, QStringLiteral("4 G"));
    QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(display(), QStringLiteral("SUBSTUT?"));
    QTest::keyClick(menu, Qt::Key_Escape);
    QVERIFY(!menu->isVisible());
    QCOMPARE(display(), QStringLiteral("SUBSTUT?"));
    QVERIFY(dlg->isVisible());
    QTRY_VERIFY(!dlg->menuBar()->hasFocus());
    // Closed, the keys act on the kit again.
    type(dlg, QStringLiteral("CR"));
    QCOMPARE(display(), QStringLiteral("MEMO"));
}

// CTL is read at CR only; every display sets the box from the monitor.
// A message stays in the bar, for the eye and for screen readers, until the
// next one; hovering menu items does not wipe it.
void WindowTest::statusBarIsReadable()
{
    QStatusBar *bar = dlg->statusBar();
    QCOMPARE(bar->currentMessage(), QString());
    const QString message = QStringLiteral("Loaded prog.hex: 3 bytes, 4000\u20134002, start 4000");
    dlg->showStatus(message);
    QCOMPARE(bar->currentMessage(), message);
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(access);
    QCOMPARE(access->text(QAccessible::Name), message);
    QVERIFY(access->text(QAccessible::Description).endsWith(message));

    auto *fileMenu = qobject_cast<QMenu *>(dlg->action(ID_FILE_EXIT)->parent());
    QVERIFY(fileMenu);
    fileMenu->popup(dlg->mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(fileMenu));
    fileMenu->setActiveAction(dlg->action(ID_FILE_EXIT));
    fileMenu->close();
    QCOMPARE(bar->currentMessage(), message);

    dlg->showStatus(QStringLiteral("next"));
    QCOMPARE(bar->currentMessage(), QStringLiteral("next"));
    QCOMPARE(access->text(QAccessible::Name), QStringLiteral("next"));
}

namespace {
const char *const PROG_HEX = ":034000003E41CF6F\n:0400000500004000B7\n:00000001FF\n";
}

// A loaded file: its bytes in memory, one sentence in the status bar, the
// display as it was, and the image saved at once.
void WindowTest::loadedFileIsReportedAndSaved()
{
    const QString path = tmp->filePath(QStringLiteral("prog.hex"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(PROG_HEX);
    f.close();
    type(dlg, QStringLiteral("ESC S CR CR 4 0 0 0 CR"));
    QCOMPARE(display(), QStringLiteral("4000  00"));
    QVERIFY(files()->loadFile(path));
    QCOMPARE(dlg->statusBar()->currentMessage(),
             QStringLiteral("Loaded prog.hex: 3 bytes, 4000\u20134002, start 4000"));
    QCOMPARE(display(), QStringLiteral("4000  00"));
    QCOMPARE(image().mid(0x4000, 3), QByteArray("\x3E\x41\xCF", 3));
    QVERIFY(registers().contains(QStringLiteral("P = 4000")));
    // The next key acts on the loaded byte: CR keeps it and moves on.
    type(dlg, QStringLiteral("CR"));
    QCOMPARE(display(), QStringLiteral("4001  41"));
    QCOMPARE(memory(0x4000, 3), QByteArray("\x3E\x41\xCF", 3));
}

void WindowTest::badFileChangesNothing()
{
    const QString path = tmp->filePath(QStringLiteral("bad.hex"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(":034000003E41CF6F\n:0140030000BC\n"); // no end record after a good record
    f.close();
    const QByteArray before = memory(0x0000, MEMSIZE);
    QCOMPARE(before.size(), MEMSIZE);
    const QByteArray imageBefore = image();
    QVERIFY(!files()->loadFile(path));
    QCOMPARE(dlg->statusBar()->currentMessage(),
             QStringLiteral("bad.hex: the end record :00000001FF is missing"));
    QCOMPARE(image(), imageBefore);
    QVERIFY(!files()->loadFile(tmp->filePath(QStringLiteral("none.hex"))));
    QCOMPARE(dlg->statusBar()->currentMessage(),
             QStringLiteral("cannot read none.hex: No such file or directory"));
    QCOMPARE(memory(0x0000, MEMSIZE), before);
}

// A binary file asks for its address; typing in the box goes to the box,
// not to the kit; the box takes only four digits.
void WindowTest::binaryFileAsksForItsAddress()
{
    const QString path = tmp->filePath(QStringLiteral("p.bin"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\x76\x77", 2);
    f.close();
    bool okWithTwoDigits = true;
    QString prefilled;
    onModal([&](QWidget *box) {
        auto *field = box->findChild<QLineEdit *>(QStringLiteral("Load address"));
        QVERIFY(field);
        prefilled = field->text();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("12"));
        auto *buttons = box->findChild<QDialogButtonBox *>();
        okWithTwoDigits = buttons->button(QDialogButtonBox::Ok)->isEnabled();
        QTest::keyClicks(field, QStringLiteral("ab"));
        QTest::keyClick(field, Qt::Key_Return);
    });
    QVERIFY(files()->loadFile(path));
    QCOMPARE(prefilled, QStringLiteral("4000"));
    QVERIFY(!okWithTwoDigits);
    QCOMPARE(display(), QStringLiteral("TAVRO")); // the digits went to the box
    QCOMPARE(dlg->statusBar()->currentMessage(), QStringLiteral("Loaded p.bin: 2 bytes, 12AB\u201312AC"));
    QCOMPARE(memory(0x12AB, 2), QByteArray("\x76\x77", 2));

    onModal([](QWidget *box) { static_cast<QDialog *>(box)->reject(); });
    QVERIFY(!files()->loadFile(path));
    QCOMPARE(memory(0x4000), QByteArray(1, '\0')); // a cancelled box loads nothing, not even at 4000
}

void WindowTest::droppedFilesLoad()
{
    const QString path = tmp->filePath(QStringLiteral("drop.hex"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(PROG_HEX);
    f.close();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg, &drop);
    QVERIFY(dlg->statusBar()->currentMessage().startsWith(QStringLiteral("Loaded drop.hex:")));
    QCOMPARE(memory(0x4001), QByteArray("\x41", 1));
}

// Files named on the command line load in order once the start-up picture
// has gone; the first that fails ends the list and its sentence stays.
void WindowTest::commandLineFilesLoadAfterTheSplash()
{
    const QString first = tmp->filePath(QStringLiteral("a.hex")),
                  second = tmp->filePath(QStringLiteral("b.hex")),
                  missing = tmp->filePath(QStringLiteral("none.hex")),
                  after = tmp->filePath(QStringLiteral("c.hex"));
    for (const auto &[path, text] : {std::pair{first, ":0240000011228B\n:00000001FF\n"},
                                     std::pair{second, ":01400100338B\n:00000001FF\n"},
                                     std::pair{after, ":014002004479\n:00000001FF\n"}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    destroyWindow();
    constexpr int SPLASH = 400;
    dlg = new SimulatorDialog(SPLASH);
    dlg->openProgramFiles({first, second, missing, after});
    app()->setMainDialog(dlg);
    // A load is saved to the image at once: the image shows what was loaded.
    QByteArray duringSplash("-");
    QTimer::singleShot(SPLASH / 4, dlg, [&] { duringSplash = image().mid(0x4000, 1); });
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QTRY_COMPARE(image().mid(0x4001, 1), QByteArray("\x33", 1));
    QVERIFY(duringSplash.isEmpty() || duringSplash == QByteArray(1, '\0'));
    QCOMPARE(dlg->statusBar()->currentMessage(),
             QStringLiteral("cannot read none.hex: No such file or directory"));
    QTest::qWait(50);
    QCOMPARE(memory(0x4000, 3), QByteArray("\x11\x33\x00", 3)); // not loaded after the failure
}

// Files handed over by a later start go the same way: brought in while a
// program runs, they wait for the run to end, then load in order.
void WindowTest::handedOverFilesWaitForTheRun()
{
    const QString first = tmp->filePath(QStringLiteral("a.hex")),
                  second = tmp->filePath(QStringLiteral("b.hex"));
    for (const auto &[path, text] : {std::pair{first, ":0240000011228B\n:00000001FF\n"},
                                     std::pair{second, ":01400100338B\n:00000001FF\n"}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // JMP 4100 at 4100, run from the keypad until ESC.
    type(dlg, QStringLiteral("ESC S CR CR 4 1 0 0 CR C 3 CR 0 0 CR 4 1 CR ESC G CR CR 4 1 0 0"));
    QByteArray duringRun;
    QString statusDuringRun;
    QTimer::singleShot(20, dlg, [&] { dlg->takeHandover({first, second}); });
    QTimer::singleShot(200, dlg, [&] {
        duringRun = image().mid(0x4000, 1); // a load is saved to the image at once
        statusDuringRun = dlg->statusBar()->currentMessage();
        dlg->press(Key::Esc);
    });
    type(dlg, QStringLiteral("CR"));
    QCOMPARE(duringRun, QByteArray(1, '\0'));
    QCOMPARE(statusDuringRun, QStringLiteral("Running\u2026"));
    QCOMPARE(dlg->statusBar()->currentMessage(), QStringLiteral("Loaded b.hex: 1 byte, 4001\u20134001"));
    QCOMPARE(image().mid(0x4000, 2), QByteArray::fromHex("1133"));
    QCOMPARE(memory(0x4000, 2), QByteArray::fromHex("1133"));
}

void WindowTest::loadAndSaveRefusedWhileRunning()
{
    const QString path = tmp->filePath(QStringLiteral("prog.hex"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(PROG_HEX);
    f.close();
    // JMP 4100 at 4100, run from the keypad.
    type(dlg, QStringLiteral("ESC S CR CR 4 1 0 0 CR C 3 CR 0 0 CR 4 1 CR ESC G CR CR 4 1 0 0"));
    bool loaded = true, saved = true;
    QString loadStatus, saveStatus;
    QTimer::singleShot(50, dlg, [&] {
        loaded = files()->loadFile(path);
        loadStatus = dlg->statusBar()->currentMessage();
        saved = files()->saveFile(tmp->filePath(QStringLiteral("out.hex")), 0x4000, 0x4001);
        saveStatus = dlg->statusBar()->currentMessage();
        dlg->command(ID_FILE_LOAD); // no file dialog comes up
        dlg->press(Key::Esc);
    });
    type(dlg, QStringLiteral("CR"));
    QVERIFY(!loaded);
    QVERIFY(!saved);
    QCOMPARE(loadStatus, QStringLiteral("A program is running: press ESC to stop it before loading a file."));
    QCOMPARE(saveStatus, QStringLiteral("A program is running: press ESC to stop it before saving a file."));
    QVERIFY(!QFile::exists(tmp->filePath(QStringLiteral("out.hex"))));
    QCOMPARE(memory(0x4000), QByteArray(1, '\0'));
}

// File > Save Program offers the range last loaded, then a file dialog.
void WindowTest::saveAsksForTheRangeLastLoaded()
{
    const QString in = tmp->filePath(QStringLiteral("prog.hex")), out = tmp->filePath(QStringLiteral("out"));
    QFile f(in);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(PROG_HEX);
    f.close();
    QVERIFY(files()->loadFile(in));
    QString start, end;
    onModal([&](QWidget *box) {
        start = box->findChild<QLineEdit *>(QStringLiteral("Start address"))->text();
        end = box->findChild<QLineEdit *>(QStringLiteral("End address"))->text();
        onModal([&](QWidget *files) {
            auto *dialog = qobject_cast<QFileDialog *>(files);
            QVERIFY(dialog);
            dialog->selectFile(out);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        static_cast<QDialog *>(box)->accept();
    });
    dlg->command(ID_FILE_SAVE);
    QCOMPARE(start, QStringLiteral("4000"));
    QCOMPARE(end, QStringLiteral("4002"));
    QFile saved(out + QStringLiteral(".hex"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray(":034000003E41CF6F\n:00000001FF\n"));
    QCOMPARE(dlg->statusBar()->currentMessage(), QStringLiteral("Saved out.hex: 3 bytes, 4000\u20134002"));
}

// While a file box's completion list is open, every key is the box's: the
// letters, digits, Esc and Enter typed there change nothing in the kit,
// waiting at the memory display, and the file name is what was typed.
void WindowTest::fileBoxCompletionKeepsItsKeys_data()
{
    QTest::addColumn<int>("opener");
    QTest::addColumn<QString>("told");
    QTest::newRow("Load Program") << int(ID_FILE_LOAD)
                                  << "Loaded add.hex: 3 bytes, 4000\u20134002, start 4000";
    QTest::newRow("Save Program") << int(ID_FILE_SAVE) << "Saved add.hex: 256 bytes, 4000\u201340FF";
}

void WindowTest::fileBoxCompletionKeepsItsKeys()
{
    QFETCH(int, opener);
    QFETCH(QString, told);
    // Names that begin alike, in the folder the box shows.
    for (const char *name : {"add.hex", "ab1.hex"}) {
        QFile f(tmp->filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(PROG_HEX);
    }
    type(dlg, QStringLiteral("ESC S CR CR 4 0 2 0 CR"));

    // After each step: the file name, the kit's display, whether the list
    // and the box are open.
    QStringList seen;
    bool closedByEnter = false;
    QString replaceAsked;
    const auto answer = [&](QWidget *box) {
        auto *files = qobject_cast<QFileDialog *>(box);
        QVERIFY(files);
        auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name && name->completer());
        files->setDirectory(tmp->path());
        // The box has the keyboard (the desktop's focus comes a little later).
        QTRY_COMPARE(QGuiApplication::focusWindow(), files->windowHandle());
        name->setFocus();
        const QWidget *list = name->completer()->popup();
        const auto look = [&] {
            seen << QStringLiteral("%1 | %2 | list %3 | box %4")
                        .arg(name->text(), display(), list->isVisible() ? "open" : "shut",
                             files->isVisible() ? "open" : "shut");
        };
        // The first letter opens the list, once the box has read the folder.
        const auto openList = [&] {
            for (int tries = 0; tries < 50; ++tries) {
                name->clear();
                typeAtDesktop(QStringLiteral("a"));
                if (QTest::qWaitFor([list] { return list->isVisible(); }, 100))
                    return;
            }
        };
        // Esc closes the list, and the box stays.
        openList();
        typeAtDesktop(QStringLiteral("b 1"));
        look();
        typeAtDesktop(QStringLiteral("ESC"));
        look();
        // Enter in the list takes the name.
        openList();
        typeAtDesktop(QStringLiteral("d d . h e x"));
        look();
        // Save Program asks whether to replace add.hex: yes. A timer of this
        // box's own, gone with it should the question never come.
        QTimer question;
        question.setInterval(5);
        QObject::connect(&question, &QTimer::timeout, [&] {
            if (auto *asked = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                question.stop();
                replaceAsked = asked->text();
                asked->button(QMessageBox::Yes)->click();
            }
        });
        if (opener == ID_FILE_SAVE)
            question.start();
        typeAtDesktop(QStringLiteral("CR"));
        closedByEnter = !files->isVisible();
        if (!closedByEnter)
            files->reject();
    };
    onModal([&](QWidget *box) {
        if (qobject_cast<QFileDialog *>(box))
            return answer(box);
        onModal(answer); // after the range of Save Program
        static_cast<QDialog *>(box)->accept();
    });
    dlg->command(opener);

    QCOMPARE(seen,
             (QStringList{"ab1 | 4020  00 | list open | box open", "ab1 | 4020  00 | list shut | box open",
                          "add.hex | 4020  00 | list open | box open"}));
    QVERIFY(closedByEnter);
    if (opener == ID_FILE_SAVE)
        QVERIFY2(replaceAsked.contains(QStringLiteral("add.hex already exists")), qPrintable(replaceAsked));
    QCOMPARE(dlg->statusBar()->currentMessage(), told);
    QCOMPARE(display(), QStringLiteral("4020  00"));
    QCOMPARE(memory(0x4020), QByteArray(1, '\0'));
}

void WindowTest::examplesLoadFromTheMenu()
{
    QAction *first = dlg->action(ID_FILE_EXAMPLE);
    QVERIFY(first);
    QCOMPARE(first->text(), QStringLiteral("&8-bit Addition with Carry"));
    first->trigger();
    const QString status = dlg->statusBar()->currentMessage();
    QVERIFY2(status.startsWith(QStringLiteral("Assembled add-carry.asm: ")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("start 4000. Run it with ESC G CR CR 4000 CR")),
             qPrintable(status));
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR"));
    QCOMPARE(memory(0x4102, 2), QByteArray("\x41\x01", 2));
    for (int i = 0; i < static_cast<int>(kitExamples().size()); ++i) {
        dlg->command(ID_FILE_EXAMPLE + i);
        QVERIFY2(dlg->statusBar()->currentMessage().startsWith(QStringLiteral("Assembled ")),
                 qPrintable(dlg->statusBar()->currentMessage()));
    }
    QCOMPARE(display(), QStringLiteral("COMAND=")); // loading leaves the display
}

void WindowTest::ctlBoxFollowsTheMonitor()
{
    QAbstractButton *ctl = keyButton(dlg, IDC_CTL);
    load(QByteArray("\x11", 1), 0x3FFF);
    type(dlg, QStringLiteral("ESC S CR CR 4 0 0 1 CR"));
    QCOMPARE(display(), QStringLiteral("4001  00"));

    // Checked, then a key that changes the display: the box is unchecked
    // again and the next CR is a plain CR.
    QTest::mouseClick(ctl, Qt::LeftButton);
    QVERIFY(ctl->isChecked());
    type(dlg, QStringLiteral("7"));
    QCOMPARE(display(), QStringLiteral("4001  07"));
    QVERIFY(!ctl->isChecked());
    type(dlg, QStringLiteral("CR"));
    QCOMPARE(display(), QStringLiteral("4002  00"));
    QCOMPARE(memory(0x4001), QByteArray("\x07", 1));

    // Checked at CR: CR steps back, and the box stays checked.
    QTest::mouseClick(ctl, Qt::LeftButton);
    type(dlg, QStringLiteral("CR"));
    QCOMPARE(display(), QStringLiteral("4001  07"));
    QVERIFY(ctl->isChecked());
    type(dlg, QStringLiteral("CR"));
    QCOMPARE(display(), QStringLiteral("4000  00"));

    // Unchecked, then a digit: the display sets the box again from the
    // flag read at the last CR, so CR still steps back.
    QTest::mouseClick(ctl, Qt::LeftButton);
    QVERIFY(!ctl->isChecked());
    type(dlg, QStringLiteral("5"));
    QVERIFY(ctl->isChecked());
    type(dlg, QStringLiteral("CR"));
    QCOMPARE(display(), QStringLiteral("3FFF  11"));
    QCOMPARE(memory(0x4000), QByteArray(1, '\0'));

    // Left only by unchecking and pressing CR next.
    QTest::mouseClick(ctl, Qt::LeftButton);
    type(dlg, QStringLiteral("CR"));
    QVERIFY(!ctl->isChecked());
    QCOMPARE(display(), QStringLiteral("4000  00"));
}

void WindowTest::shfTogglesOnlyItsLook()
{
    type(dlg, QStringLiteral("ESC S CR CR 4 0"));
    const QString shown = display();
    QAbstractButton *shf = keyButton(dlg, IDC_SHF);
    QTest::mouseClick(shf, Qt::LeftButton);
    QVERIFY(shf->isChecked());
    QCOMPARE(display(), shown);
    QVERIFY(!keyButton(dlg, IDC_CTL)->isChecked());
    type(dlg, QStringLiteral("0 0"));
    QCOMPARE(display(), QStringLiteral("4000")); // the same address prompt: digits are still digits
    QTest::mouseClick(shf, Qt::LeftButton);
    QVERIFY(!shf->isChecked());
}

void WindowTest::registersAtStart()
{
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    onModal([&](QWidget *box) {
        auto *m = qobject_cast<QMessageBox *>(box);
        caption = box->windowTitle();
        text = boxText(box);
        icon = m ? m->icon() : QMessageBox::NoIcon;
        QTest::mouseClick(m->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QTest::keyClick(dlg, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(caption, QStringLiteral("Tavro - Registers"));
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(text, QStringLiteral("A = 00  F = 00\nB = 00  C = 00\nD = 00  E = 00\nH = 00  L = 00\n"
                                  "P = 4000\nS = 20FF"));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void WindowTest::settingsOfEarlierVersionsCarryOver()
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       tmp->filePath(QStringLiteral("config")));
    const auto earlier = [] {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QStringLiteral("Unknown Organization"), QStringLiteral("tavro"));
    };
    earlier()->setValue(QStringLiteral("timing/clockKHz"), 2000);
    carryOverSettings();
    const QVariant taken = QSettings().value(QStringLiteral("timing/clockKHz"));
    // Once only: this version's own settings are never overwritten.
    earlier()->setValue(QStringLiteral("timing/clockKHz"), 5000);
    carryOverSettings();
    const QVariant kept = QSettings().value(QStringLiteral("timing/clockKHz"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home);
    QCOMPARE(taken.toInt(), 2000);
    QCOMPARE(kept.toInt(), 2000);
}

void WindowTest::displayLook()
{
    LedLabel &led = *this->led();
    QCOMPARE(led.fontSpec().faceName, QStringLiteral("Courier New"));
    QCOMPARE(led.fontSpec().height, 108);
    QCOMPARE(led.fontSpec().weight, 600);
    QCOMPARE(led.displayFont().weight(), QFont::DemiBold);
    // The character cell, internal leading included, is 108 pixels.
    const QFontMetrics fm(led.displayFont());
    QCOMPARE(fm.ascent() + fm.descent(), 108);
    QVERIFY(QFontInfo(led.displayFont()).fixedPitch());
    QCOMPARE(led.textColor(), quint32(0x0000FF));
    QCOMPARE(led.backgroundBrush().color(), QColor(32, 32, 32));

    // On the screen: red characters on the dark grey panel, nothing else.
    type(dlg, QStringLiteral("ESC"));
    const QImage shot = led.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int edge = led.frameWidth();
    int red = 0, other = 0;
    for (int y = edge; y < shot.height() - edge; ++y)
        for (int x = edge; x < shot.width() - edge; ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c == QColor(255, 0, 0))
                ++red;
            else if (c.green() != c.blue() || c.red() < c.green())
                ++other; // neither panel, text nor a blend of the two
        }
    QCOMPARE(shot.pixelColor(shot.width() - edge - 2, edge + 1), QColor(32, 32, 32));
    QVERIFY2(red > 500, qPrintable(QString::number(red)));
    QCOMPARE(other, 0);
    QVERIFY(led.testAttribute(Qt::WA_TransparentForMouseEvents));
}

void WindowTest::displaySetters()
{
    LedLabel led;
    QCOMPARE(led.fontSpec().weight, QApplication::font().weight());
    QVERIFY(led.fontSpec().height < 0); // the default font: a character height
    LedLabel &same = led.setTextSize(12).setBold(false);
    QCOMPARE(&same, &led);
    QCOMPARE(led.fontSpec().height, -12);
    QCOMPARE(led.displayFont().pixelSize(), 12);
    QCOMPARE(led.fontSpec().weight, 400);
    led.setBold(true);
    QCOMPARE(led.fontSpec().weight, 600);
    QCOMPARE(led.displayFont().weight(), QFont::Weight(600));
    led.setTypeface(QStringLiteral("An exceedingly long face name of more than thirty-one characters"));
    QCOMPARE(led.fontSpec().faceName.size(), 31);
    led.setBackground(0x112233).setForeground(0x445566);
    QCOMPARE(led.backgroundBrush().color(), QColor(0x33, 0x22, 0x11));
    QCOMPARE(colorFromRef(led.textColor()), QColor(0x66, 0x55, 0x44));
}

void WindowTest::colourValues_data()
{
    QTest::addColumn<uint>("ref");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("red") << 0x0000FFu << QColor(255, 0, 0);
    QTest::newRow("green") << 0x00FF00u << QColor(0, 255, 0);
    QTest::newRow("blue") << 0xFF0000u << QColor(0, 0, 255);
    QTest::newRow("panel") << 0x202020u << QColor(32, 32, 32);
    QTest::newRow("mixed") << 0x123456u << QColor(0x56, 0x34, 0x12);
}

void WindowTest::colourValues()
{
    QFETCH(uint, ref);
    QFETCH(QColor, colour);
    QCOMPARE(colorFromRef(ref), colour);
    QCOMPARE(colorToRef(colour), quint32(ref));
}

void WindowTest::aboutBox()
{
    QString caption, group, name, copyright, licence;
    bool hasIcon = false, closedByOk = false;
    onModal([&](QWidget *box) {
        caption = box->windowTitle();
        if (auto *g = box->findChild<QGroupBox *>())
            group = g->title();
        for (QLabel *l : box->findChildren<QLabel *>()) {
            if (l->objectName() == QStringLiteral("copyright"))
                copyright = l->text();
            else if (l->objectName() == QStringLiteral("licence"))
                licence = l->text();
            else if (!l->text().isEmpty())
                name = l->text();
            else if (!l->pixmap().isNull())
                hasIcon = true;
        }
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
        closedByOk = !box->isVisible();
    });
    dlg->action(ID_HELP_ABOUT)->trigger();
    QCOMPARE(caption, QStringLiteral("About Tavro"));
    QCOMPARE(group, QStringLiteral("About"));
    QCOMPARE(name, QStringLiteral("Tavro 1.0"));
    QCOMPARE(copyright, QStringLiteral("Copyright \u00A9 2026 The Tavro developers"));
    QCOMPARE(licence, QStringLiteral("Free software under the MIT licence."));
    QVERIFY(hasIcon);
    QVERIFY(closedByOk);
}

void WindowTest::helpOpensFromCurrentDirectory()
{
    QTemporaryDir here, beside;
    for (const QTemporaryDir *d : {&here, &beside}) {
        QFile page(d->filePath(QStringLiteral("Help.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir::setCurrent(here.path()));
    QStringList dirs = HelpWindows::defaultDirs();
    dirs.insert(1, beside.path());
    makeWindow(0, dirs);

    // The page the help window shows, which it then closes.
    const auto shown = [this] {
        auto *browser = dlg->findChild<QTextBrowser *>(QStringLiteral("helpBrowser"));
        if (!browser)
            return QString();
        QString page = browser->source().toLocalFile();
        browser->window()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page;
    };
    QTest::keyClick(dlg, Qt::Key_F1);
    QCOMPARE(shown(), QDir(here.path()).absoluteFilePath("Help.html"));
    dlg->action(ID_HELP_CONTENTS)->trigger();
    QCOMPARE(shown(), QDir(here.path()).absoluteFilePath("Help.html"));
    QDir::setCurrent(tmp->path()); // no page here: the next one is found
    dlg->action(ID_HELP_CONTENTS)->trigger();
    QCOMPARE(shown(), QDir(beside.path()).absoluteFilePath("Help.html"));
}

void WindowTest::helpMissingShowsError()
{
    makeWindow(0, {tmp->path()});
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    onModal([&](QWidget *box) {
        caption = box->windowTitle();
        text = boxText(box);
        if (auto *m = qobject_cast<QMessageBox *>(box))
            icon = m->icon();
        box->close();
    });
    dlg->action(ID_HELP_CONTENTS)->trigger();
    QCOMPARE(caption, QStringLiteral("Error - Tavro"));
    QCOMPARE(text, QStringLiteral("Error opening help file."));
    QCOMPARE(icon, QMessageBox::Critical);
}

void WindowTest::closingSavesImage_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("File > Exit") << "exit";
    QTest::newRow("close box") << "close";
}

void WindowTest::closingSavesImage()
{
    QFETCH(QString, how);
    type(dlg, QStringLiteral("ESC S CR CR 4 0 0 0 CR 3 E CR 4 1 CR"));
    QVERIFY(image().mid(0x4000, 2) != QByteArray("\x3E\x41", 2)); // not saved yet
    if (how == u"exit")
        dlg->action(ID_FILE_EXIT)->trigger();
    else
        dlg->close();
    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    destroyWindow();

    const QByteArray saved = image();
    QCOMPARE(saved.size(), 65536);
    QCOMPARE(quint8(saved.at(0x4000)), quint8(0x3E));
    QCOMPARE(quint8(saved.at(0x4001)), quint8(0x41));

    // The next start finds it.
    makeWindow(0);
    QCOMPARE(memory(0x4001), QByteArray("\x41", 1));
}

void WindowTest::failedSaveIsReported()
{
    destroyWindow();
    // An image path that cannot be replaced by a file.
    QVERIFY(QFile::remove(imagePath()));
    QVERIFY(QDir(tmp->path()).mkpath(QStringLiteral("Tavro.mem/keep")));
    makeWindow(0);
    QString caption, text;
    bool windowStillUp = false;
    int boxes = 0;
    // Answers every box that comes up, so a second one would be counted.
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, [&] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            ++boxes;
            caption = box->windowTitle();
            text = boxText(box);
            windowStillUp = dlg && dlg->isVisible() && box->parentWidget() == dlg;
            box->close();
        }
    });
    poll.start();
    dlg->command(ID_FILE_EXIT);
    destroyWindow();
    QTest::qWait(50);
    poll.stop();
    QCOMPARE(boxes, 1);
    QVERIFY2(windowStillUp, "the box comes up over the window, before it closes");
    QCOMPARE(caption, QStringLiteral("Error - Tavro"));
    QVERIFY2(text.contains(imagePath()), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("cannot replace")), qPrintable(text));
}

// Programs that end by themselves run as they always have: their
// characters on the display, the monitor back at its prompt.
void WindowTest::programsRunFromTheWindow_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("pc");

    QTest::newRow("writes after WAIT, returns")
        << QByteArray::fromHex("3E41CD7820C31C08") << "WAITA" << RUN_RETURNED << 0x41 << 0x081C;
    QTest::newRow("clears, writes, returns")
        << QByteArray::fromHex("CDEA043E48CD78203E49CD7820C31C08") << "HI" << RUN_RETURNED << 0x49 << 0x081C;
    QTest::newRow("returns without writing")
        << QByteArray::fromHex("3E05C31C08") << "WAIT" << RUN_RETURNED << 0x05 << 0x081C;
    QTest::newRow("stop opcode") << QByteArray::fromHex("3E07CF") << "COMAND=" << RUN_STOPPED << 0x07
                                 << 0x4002;
}

void WindowTest::programsRunFromTheWindow()
{
    QFETCH(QByteArray, program);
    QFETCH(QString, shown);
    QFETCH(int, result);
    QFETCH(int, a);
    QFETCH(int, pc);

    load(program, 0x4000);
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR"));
    QCOMPARE(display(), shown);
    const auto hex = [](int v, int digits) {
        return QString::number(v, 16).toUpper().rightJustified(digits, u'0');
    };
    const QString ended = dlg->statusBar()->currentMessage();
    QVERIFY2(ended.startsWith(result == RUN_STOPPED
                                  ? QStringLiteral("Stopped at the stop opcode, ") + hex(pc, 4)
                                  : QStringLiteral("Returned to the monitor")),
             qPrintable(ended));
    const QString regs = registers();
    QVERIFY2(regs.startsWith(QStringLiteral("A = ") + hex(a, 2) + u' '), qPrintable(regs));
    QVERIFY2(regs.contains(QStringLiteral("P = ") + hex(pc, 4) + u'\n'), qPrintable(regs));
    type(dlg, QStringLiteral("S"));
    QCOMPARE(display(), QStringLiteral("SUBSTUT?")); // the next key acts as at COMAND=
}

// A trace log that a file size limit cuts short is told once, in the bar;
// the run itself ends as usual.
void WindowTest::cutLogIsToldInTheStatusBar()
{
    // 262,144 passes of a 16-bit delay loop: some 22 MB of trace.
    const QByteArray program = QByteArray::fromHex("010000"
                                                   "0B78B1C20340"
                                                   "CF");
    load(program, 0x4000);
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit lower = saved;
    lower.rlim_cur = 100000;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &lower), 0);
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(display(), QStringLiteral("COMAND="));
    const QString told = dlg->statusBar()->currentMessage();
    QVERIFY2(told.startsWith(QStringLiteral("Stopped at the stop opcode, ")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("The trace log ") + tmp->filePath(QStringLiteral("TavroLog.txt"))),
             qPrintable(told));
    QVERIFY2(told.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(told));

    // Said once: the next key does not say it again.
    dlg->showStatus(QString());
    type(dlg, QStringLiteral("S"));
    QCOMPARE(dlg->statusBar()->currentMessage(), QString());
}

// A program that never stops: the window keeps handling its events, takes
// no key but ESC, and ESC (or closing) ends the run where the program was.
void WindowTest::endlessLoopIsInterrupted_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc key") << "key";
    QTest::newRow("ESC button") << "button";
    QTest::newRow("ESC pressed on the kit") << "press";
    QTest::newRow("closing the window") << "close";
    QTest::newRow("termination signal") << "signal";
}

void WindowTest::endlessLoopIsInterrupted()
{
    QFETCH(QString, how);
    // JMP 4000 at 4000, typed in and started from the keypad.
    type(dlg, QStringLiteral("ESC S CR CR 4 0 0 0 CR C 3 CR 0 0 CR 4 0 CR ESC G CR CR 4 0 0 0"));
    QCOMPARE(display(), QStringLiteral("4000"));

    bool sawRun = false;
    QString during;
    QTimer::singleShot(50, dlg, [&] {
        sawRun = dlg->statusBar()->currentMessage() == QStringLiteral("Running\u2026");
        // Keys other than ESC are not taken while a program runs.
        type(dlg, QStringLiteral("S 5 CR"));
        QTest::mouseClick(keyButton(dlg, IDC_KEY_G), Qt::LeftButton);
        during = display();
        if (how == u"key")
            QTest::keyClick(dlg, Qt::Key_Escape);
        else if (how == u"button")
            QTest::mouseClick(keyButton(dlg, IDC_KEY_ESC), Qt::LeftButton);
        else if (how == u"press")
            dlg->press(Key::Esc);
        else if (how == u"signal")
            std::raise(SIGTERM);
        else
            dlg->close();
    });
    if (how == u"signal")
        SimulatorDialog::closeOnQuitSignals();
    // Should ESC go unheard, the test still ends, and fails.
    bool rescued = false;
    QTimer::singleShot(10000, dlg, [&] { rescued = stopRun(); });
    type(dlg, QStringLiteral("CR")); // returns when the run has ended

    QVERIFY(!rescued);
    QVERIFY(sawRun);
    QCOMPARE(during, QStringLiteral("WAIT"));
    QCOMPARE(display(), QStringLiteral("COMAND="));
    // Interrupted where the program was: at one of the JMP's three bytes.
    const QString ended = dlg->statusBar()->currentMessage();
    QVERIFY2(ended.startsWith(QStringLiteral("Interrupted at 400")) &&
                 QStringLiteral("012").contains(ended.at(18)) && ended.at(19) == u' ',
             qPrintable(ended));
    QCOMPARE(memory(0x4000, 3), QByteArray::fromHex("C30040"));

    if (how == u"signal")
        std::signal(SIGTERM, SIG_DFL);
    if (how == u"close" || how == u"signal") {
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->isVisible(), 2000); // a signal is handled on the next poll
    } else {
        QVERIFY(dlg->isVisible());
        type(dlg, QStringLiteral("S"));
        QCOMPARE(display(), QStringLiteral("SUBSTUT?")); // keys are taken again
        dlg->action(ID_FILE_EXIT)->trigger();
    }
    destroyWindow();
    const QByteArray saved = image();
    QCOMPARE(saved.size(), 65536);
    QCOMPARE(saved.mid(0x4000, 3), QByteArray("\xC3\x00\x40", 3));
}

// The registers box and the About box open while a program runs; the run
// waits while they are open, so the registers are a consistent snapshot.
void WindowTest::boxesOpenDuringRun()
{
    type(dlg, QStringLiteral("ESC S CR CR 4 0 0 0 CR C 3 CR 0 0 CR 4 0 CR ESC G CR CR 4 0 0 0"));
    QStringList seen;
    QTimer::singleShot(50, dlg, [&] {
        onModal([&](QWidget *box) {
            seen << box->windowTitle() << boxText(box).section(u'\n', 4, 4);
            box->close();
            onModal([&](QWidget *about) {
                seen << about->windowTitle();
                about->close();
            });
            dlg->action(ID_HELP_ABOUT)->trigger();
            dlg->press(Key::Esc);
        });
        QTest::keyClick(dlg, Qt::Key_R, Qt::ControlModifier);
    });
    type(dlg, QStringLiteral("CR"));
    QCOMPARE(seen, (QStringList{"Tavro - Registers", "P = 4000", "About Tavro"}));
    QCOMPARE(display(), QStringLiteral("COMAND="));
}

// The status bar says a program is running, then how it ended and what it
// took; single steps add up from the CR at SSTEP.
void WindowTest::statusTellsWhatTheKitDid()
{
    QStatusBar *bar = dlg->statusBar();
    // LXI B,0080; DCX B; MOV A,B; ORA C; JNZ 4003; stop: 10 + 24 × 128 - 3 T-states.
    const QByteArray delay = QByteArray::fromHex("0180000B78B1C20340CF");
    load(delay, 0x4000);
    // Long enough to be seen running however fast the machine: four passes of
    // a 65,535-count loop. MVI D,04; LXI B,FFFF; DCX B; MOV A,B; ORA C;
    // JNZ 4205; DCR D; JNZ 4202; stop. Each pass is 10 + (65,535 × 24 - 3)
    // + 4 T-states and 262,143 instructions; the JNZ at 420C is taken three
    // times: 7 + 4 × 1,572,851 + 3 × 10 + 7 = 6,291,448 T-states.
    const QByteArray passes = QByteArray::fromHex("160401FFFF0B78B1C2054215C20242CF");
    load(passes, 0x4200);
    QString during;
    QTimer::singleShot(0, dlg, [&] { during = bar->currentMessage(); });
    type(dlg, QStringLiteral("ESC G CR CR 4 2 0 0 CR"));
    QCOMPARE(during, QStringLiteral("Running\u2026"));
    QCOMPARE(bar->currentMessage(),
             QStringLiteral("Stopped at the stop opcode, 420F \u00B7 1,048,573 instructions "
                            "\u00B7 6,291,448 T-states \u00B7 2.047997 s at 3.072 MHz"));

    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR"));
    const QString stopped =
        QStringLiteral("Stopped at the stop opcode, 4009 \u00B7 513 instructions \u00B7 3,079 "
                       "T-states \u00B7 0.001002 s at 3.072 MHz");
    QCOMPARE(bar->currentMessage(), stopped);
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(access);
    QCOMPARE(access->text(QAccessible::Name), stopped);

    // HLT then JMP 081C: returned, and the not-emulated sentence leads.
    const QByteArray halt = QByteArray::fromHex("76C31C08");
    load(halt, 0x4100);
    type(dlg, QStringLiteral("ESC G CR CR 4 1 0 0 CR"));
    QCOMPARE(display(), QStringLiteral("WAIT"));
    QCOMPARE(
        bar->currentMessage(),
        QStringLiteral("HLT at 4100 is not emulated: the likely reason the program ran on past it; end a "
                       "program with RST 1, opcode CF (1 such warning, see the log %1) \u00B7 Returned to "
                       "the monitor \u00B7 2 instructions \u00B7 14 T-states \u00B7 0.000005 s at 3.072 MHz")
            .arg(tmp->filePath(QStringLiteral("TavroLog.txt"))));
    QCOMPARE(bar->toolTip(), bar->currentMessage());

    // Steps: the CR at SSTEP starts counting again; each step shows the sum.
    type(dlg, QStringLiteral("ESC G CR S CR"));
    QVERIFY(bar->currentMessage().startsWith(QStringLiteral("HLT at 4100 ")));
    type(dlg, QStringLiteral("4 0 0 0 CR CR"));
    QCOMPARE(bar->currentMessage(),
             QStringLiteral("Stepped to 4004 \u00B7 2 instructions \u00B7 16 T-states \u00B7 "
                            "0.000005 s at 3.072 MHz"));
}

// View > Clock Frequency... takes 0.5 to 20 MHz; anything else is refused
// with a message. The clock and Kit Speed are kept for the next start.
void WindowTest::clockFrequencyIsCheckedAndKept()
{
    QAction *kitSpeed = dlg->action(ID_VIEW_KIT_SPEED);
    QVERIFY(kitSpeed->isCheckable());
    QVERIFY(!kitSpeed->isChecked());

    for (const QString &bad : {QStringLiteral("30"), QStringLiteral("fast"), QStringLiteral("3.0725")}) {
        QString shown, refusal;
        onModal([&](QWidget *box) {
            auto *input = qobject_cast<QInputDialog *>(box);
            QVERIFY(input);
            shown = input->textValue();
            input->setTextValue(bad);
            onModal([&](QWidget *warning) {
                refusal = boxText(warning);
                warning->close();
            });
            input->accept();
        });
        dlg->action(ID_VIEW_CLOCK)->trigger();
        QCOMPARE(shown, QStringLiteral("3.072"));
        QVERIFY2(refusal.contains(QStringLiteral("from 0.5 to 20")), qPrintable(refusal));
        QVERIFY(refusal.contains(QStringLiteral("stays at 3.072 MHz")));
    }

    // Typed into the box, the digits are the box's, not keypad keys.
    onModal([](QWidget *box) {
        auto *field = box->findChild<QLineEdit *>();
        QVERIFY(field);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("0.5"));
        QTest::keyClick(field, Qt::Key_Return);
    });
    dlg->action(ID_VIEW_CLOCK)->trigger();
    QCOMPARE(display(), QStringLiteral("TAVRO"));
    kitSpeed->trigger();
    QVERIFY(kitSpeed->isChecked());

    makeWindow(0);
    QVERIFY(dlg->action(ID_VIEW_KIT_SPEED)->isChecked());
    load(QByteArray::fromHex("00CF"), 0x4000); // NOP: 4 T-states, 8 µs at 0.5 MHz; stop
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR"));
    QVERIFY2(dlg->statusBar()->currentMessage().endsWith(QStringLiteral("0.000008 s at 0.500 MHz")),
             qPrintable(dlg->statusBar()->currentMessage()));
}

// With Kit Speed on, an endless loop runs at the kit's pace and ESC still
// stops it at once.
void WindowTest::escStopsAPacedEndlessLoopQuickly()
{
    dlg->action(ID_VIEW_KIT_SPEED)->trigger();
    const QByteArray loop = QByteArray::fromHex("C30040"); // JMP 4000: 10 T-states
    load(loop, 0x4000);
    QElapsedTimer sinceStart, sinceEsc;
    qint64 escAt = -1;
    QTimer::singleShot(300, dlg, [&] {
        escAt = sinceStart.elapsed();
        sinceEsc.start();
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    bool rescued = false;
    QTimer::singleShot(10000, dlg, [&] { rescued = stopRun(); });
    sinceStart.start();
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR"));
    const qint64 stopTook = sinceEsc.elapsed();
    const qint64 ran = sinceStart.elapsed();
    QVERIFY(!rescued);
    QVERIFY(escAt >= 0);
    QVERIFY2(stopTook < 500, qPrintable(QString::number(stopTook)));
    // Paced: no more JMPs than 3.072 MHz allows in the time it ran, and a
    // slice of 10 ms besides (unpaced it would be many millions). The status
    // bar tells how many ran: "Interrupted at 4000 · 12,345 instructions · …".
    const QString ended = dlg->statusBar()->currentMessage();
    QVERIFY2(ended.startsWith(QStringLiteral("Interrupted at 400")), qPrintable(ended));
    const QString count = ended.section(QStringLiteral(" \u00B7 "), 1, 1);
    QVERIFY2(count.endsWith(QStringLiteral(" instructions")), qPrintable(ended));
    bool isNumber = false;
    const qulonglong ranInstructions = count.section(u' ', 0, 0).remove(u',').toULongLong(&isNumber);
    QVERIFY(isNumber);
    const std::uint64_t most = std::uint64_t(ran + 10) * CLOCK_KHZ_DEFAULT / 10;
    QVERIFY2(ranInstructions <= most, qPrintable(ended));
}

// A start that finds tavro-cli using the image says so, with its process,
// and does not start a kit.
void WindowTest::imageInUseByTheCliGivesABox()
{
    // The image's folder, where the window's session takes its lock.
    const std::string dir = kitdir();
    KitLock cli;
    QCOMPARE(cli.acquire(dir, "tavro-cli"), KitLock::Held);
    QString text;
    int boxes = 0;
    onModal([&](QWidget *box) {
        ++boxes;
        text = boxText(box);
        box->close();
    });
    WindowHost mine;
    int status = -1;
    QVERIFY(!claimKit(mine.session(), {}, &status));
    QCOMPARE(status, 1);
    QCOMPARE(boxes, 1);
    QVERIFY(!mine.session().imageLock().held());
    const QString who =
        QStringLiteral("in use by tavro-cli (process %1)").arg(QCoreApplication::applicationPid());
    QVERIFY2(text.contains(who), qPrintable(text));
    QVERIFY2(text.contains(tmp->path()), qPrintable(text));

    cli.release();
    QVERIFY(claimKit(mine.session(), {}, &status));
    QVERIFY(mine.session().imageLock().held());
}

namespace {

QProcessEnvironment kitEnvironment(const QString &dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), dir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Waits until a window process holds the image's lock and listens.
bool windowReady(const QString &dir, QProcess &window)
{
    if (!window.waitForStarted(30000))
        return false;
    const QString expect = QStringLiteral("%1 tavro\n").arg(window.processId());
    QFile lockFile(QDir(dir).filePath(QString::fromLatin1(KitLock::FILENAME)));
    for (int i = 0; i < 600 && window.state() == QProcess::Running; ++i) {
        if (lockFile.open(QIODevice::ReadOnly)) {
            const bool held = QString::fromLatin1(lockFile.readAll()) == expect;
            lockFile.close();
            if (held && QFileInfo::exists(QDir(dir).filePath(QStringLiteral("Tavro.sock"))))
                return true;
        }
        QTest::qWait(50);
    }
    return false;
}

} // namespace

// Real processes of the built programs: a second window hands over to the
// first and ends, tavro-cli is refused while the window runs, and a window
// killed outright leaves no lock behind.
void WindowTest::secondWindowHandsOverToTheFirst()
{
    destroyWindow();
    const QString dir = tmp->path();
    QProcess first;
    first.setProcessEnvironment(kitEnvironment(dir));
    first.start(QStringLiteral(TAVRO_APP), {});
    QVERIFY(windowReady(dir, first));

    QProcess cli;
    cli.setProcessEnvironment(kitEnvironment(dir));
    cli.start(QStringLiteral(TAVRO_CLI), {QStringLiteral("ESC")});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 6);
    QCOMPARE(QString::fromLocal8Bit(cli.readAllStandardError()),
             QStringLiteral("tavro-cli: %1 is in use by another Tavro (process %2)\n")
                 .arg(QDir(dir).filePath(QStringLiteral("Tavro.mem")))
                 .arg(first.processId()));
    QCOMPARE(cli.readAllStandardOutput(), QByteArray());

    QFile program(QDir(dir).filePath(QStringLiteral("prog.hex")));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write(":03400000C31C08D6\n:00000001FF\n");
    program.close();
    QProcess second;
    second.setProcessEnvironment(kitEnvironment(dir));
    second.setWorkingDirectory(dir);
    second.start(QStringLiteral(TAVRO_APP), {QStringLiteral("prog.hex")});
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    // The first window saves and ends as on File > Exit.
    first.terminate();
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 0);
    const QByteArray saved = image();
    QCOMPARE(saved.size(), 65536);
    QCOMPARE(saved.mid(0x4000, 3), QByteArray::fromHex("C31C08"));

    QProcess killed;
    killed.setProcessEnvironment(kitEnvironment(dir));
    killed.start(QStringLiteral(TAVRO_APP), {});
    QVERIFY(windowReady(dir, killed));
    killed.kill();
    QVERIFY(killed.waitForFinished(30000));
    cli.start(QStringLiteral(TAVRO_CLI), {QStringLiteral("ESC")});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
}

void WindowTest::splashIsCentredByClientSize()
{
    SplashWindow splash;
    QVERIFY(!splash.pictureWindow);
    splash.createSplash(dlg, QStringLiteral(":/title.png"));
    QLabel *w = splash.pictureWindow;
    QVERIFY(w && !w->isVisible());
    splash.showSplash();
    QVERIFY(w->isVisible());
    QCOMPARE(w->contentsRect().size(), QSize(427, 326));
    const QRect screen = w->screen()->geometry();
    QCOMPARE(w->pos(), screen.topLeft() + QPoint((screen.width() - 427) / 2, (screen.height() - 326) / 2));
    splash.hideSplash();
    QVERIFY(!w->isVisible());
}

void WindowTest::splashComesFirstAndOnce()
{
    destroyWindow();
    dlg = new SimulatorDialog(300);
    app()->setMainDialog(dlg);
    bool splashAlone = false;
    QTimer::singleShot(100, [&] {
        QWidget *shown = picture();
        splashAlone = shown && shown->isVisible() && !dlg->windowHandle()->isVisible();
    });
    QElapsedTimer clock;
    clock.start();
    dlg->show();
    QVERIFY(clock.elapsed() >= 300);
    QVERIFY(splashAlone);
    QVERIFY(picture() && !picture()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(dlg));

    // Hidden and shown again: no second picture.
    dlg->hide();
    clock.restart();
    dlg->show();
    QVERIFY(clock.elapsed() < 300);
    QVERIFY(picture() && !picture()->isVisible());
}

int main(int argc, char **argv)
{
    // The settings of the tests stay apart from the user's.
    QStandardPaths::setTestModeEnabled(true);
    SimulatorApp app(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
