// Checks the window's views into the kit, driven as a user drives them: the
// debugger panel (values after keys, steps and runs, edits in place,
// breakpoints, its place between starts), the zoom, every menu item from
// the keyboard and the opcode table. Every test has a fresh TMPDIR and
// settings, on a screen that holds the window at 300 %.
#include "kitdriver.h"
#include "monitor/monitor.h"
#include "ui/commands.h"
#include "ui/debugpanel.h"
#include "ui/kitview.h"
#include "ui/ledlabel.h"
#include "ui/memorytable.h"
#include "ui/simulatorapp.h"
#include "ui/simulatordialog.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QtTest>

#include <functional>

class DebuggerTest : public KitWindowTest {
    Q_OBJECT
public:
    DebuggerTest()
        : KitWindowTest({QStringLiteral(TAVRO_HELP_DIR)})
    {}

private slots:
    void initTestCase() { QVERIFY2(onLargeScreen(), "run on screen-large.json's screen, as ctest does"); }
    void init();
    void cleanup();

    void panelOpensBesideTheKit();
    void panelFollowsKeysStepsAndRuns();
    void panelShowsARunAsItGoes();
    void registerAndFlagEditsChangeTheMachine();
    void memoryEditReachesMemoryAndTheImage();
    void memoryViewFollowsPcHlSpOrAnAddress();
    void breakpointEndsARunAtItsAddress();
    void panelFieldsTakeTheKitsKeysAsText();
    void escGivesTheKeysBackToTheKit_data();
    void escGivesTheKeysBackToTheKit();
    void escCancelsAFieldBeingEdited_data();
    void escCancelsAFieldBeingEdited();
    void openFollowListKeepsItsKeys_data();
    void openFollowListKeepsItsKeys();
    void panelPlaceIsKeptBetweenStarts();
    void zoomScalesTheKitAndActualSizeRestoresIt();
    void resizedWindowKeepsTheKitsProportions();
    void everyMenuItemFromTheKeyboard_data();
    void everyMenuItemFromTheKeyboard();
    void f10OpensTheMenuBar();
    void opcodeTableOpensFromTheHelpMenu();

private:
    // Closes the window as File > Exit does and opens a new one.
    void restart();
    DebuggerPanel *panel() const { return dlg->debugger(); }
    template <typename T>
    T *child(const char *name) const
    {
        T *w = panel()->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s in the panel", name);
        return w;
    }
    QString reg(const char *name) const { return child<QLineEdit>(name)->text(); }
    QString instructionRow(int row, int column) const
    {
        return child<QTreeView>("instructions")->model()->index(row, column).data().toString();
    }
    // What a screen reader hears of the byte at `at` in the memory view.
    QString memoryCell(std::uint16_t at) const
    {
        return child<QTableView>("memory")
            ->model()
            ->index(at / MemoryModel::BYTES_PER_ROW, at % MemoryModel::BYTES_PER_ROW)
            .data(Qt::AccessibleTextRole)
            .toString();
    }
    // Types `address` into the memory view's Go to field and Enter.
    void goTo(const QString &address);
    // Chooses row `row` of the memory view's follow box (PC, HL, SP,
    // Address) from the keyboard.
    void followChoice(int row);
    void openPanel();
    // Opens the panel docked, or floating as a window of its own.
    void placePanel(bool floating);
    // Gives `w` of the panel the keyboard, its window the active one, as a
    // click or Tab does; false when it cannot have it.
    bool focusInPanel(QWidget *w);
    // True when the keyboard is the kit's: a widget of the kit, in the
    // active window, has the focus.
    bool kitHasTheKeys() const;
    // Puts `bytes` into memory at `at` as File > Load Program puts a binary file.
    void load(std::uint16_t at, const QByteArray &bytes);
    // The LED display, found as any widget of the window is.
    LedLabel *led() const { return ledOf(dlg); }
    QString display() const { return led()->text(); }
    // The kit's scale in per cent.
    int zoom() const { return kitOf(dlg)->zoom(); }
    // A byte of memory, as File > Save Program writes it to a binary file
    // (the status bar says so).
    int byteAt(std::uint16_t at);
    // The text of the Registers box (View > Registers): the machine as the
    // kit's own register command shows it, apart from the panel.
    QString registers();
    // Types `value` into the panel's field `name`, stores it with Enter and
    // gives the keys back to the kit.
    void setField(const char *name, const QString &value);
    QByteArray image() const
    {
        QFile f(tmp->filePath(QStringLiteral("Tavro.mem")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The kit's widgets: the display, the keyboard box and the keys.
    QList<QWidget *> kitWidgets() const;

    UrlRecorder browser;
};

void DebuggerTest::init()
{
    QVERIFY(enterFreshFolder());
    browser.opened.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
    makeWindow();
}

void DebuggerTest::cleanup()
{
    destroyWindow();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    leaveFreshFolder();
}

void DebuggerTest::restart()
{
    dlg->reject();
    destroyWindow();
    makeWindow();
}

void DebuggerTest::openPanel()
{
    QVERIFY(panel()->isHidden());
    QTest::keyClick(dlg, Qt::Key_F9);
    QVERIFY(panel()->isVisible());
}

void DebuggerTest::placePanel(bool floating)
{
    openPanel();
    if (floating)
        dlg->action(ID_VIEW_DEBUGGER_FLOAT)->trigger();
    QCOMPARE(panel()->isFloating(), floating);
}

bool DebuggerTest::focusInPanel(QWidget *w)
{
    QWidget *window = w->window();
    window->activateWindow();
    if (!QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window->windowHandle(); }))
        return false;
    w->setFocus(Qt::TabFocusReason);
    return QTest::qWaitFor([w] { return QApplication::focusWidget() == w; });
}

bool DebuggerTest::kitHasTheKeys() const
{
    const QWidget *focus = QApplication::focusWidget();
    return QApplication::activeWindow() == dlg && focus && focus->window() == dlg && !dlg->panelHolds(focus);
}

void DebuggerTest::load(std::uint16_t at, const QByteArray &bytes)
{
    QVERIFY(putBytes(dlg, tmp->path(), bytes, at));
}

int DebuggerTest::byteAt(std::uint16_t at)
{
    const QByteArray bytes = readBytes(dlg, tmp->path(), at, 1);
    return bytes.size() == 1 ? static_cast<std::uint8_t>(bytes[0]) : -1;
}

QString DebuggerTest::registers() { return registersBox(dlg); }

void DebuggerTest::setField(const char *name, const QString &value)
{
    QLineEdit *edit = child<QLineEdit>(name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, value);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::mouseClick(led(), Qt::LeftButton); // the keys back to the kit
}

void DebuggerTest::goTo(const QString &address)
{
    auto *field = child<QLineEdit>("memoryAddress");
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, address);
    QTest::keyClick(field, Qt::Key_Return);
}

void DebuggerTest::followChoice(int row)
{
    auto *box = child<QComboBox>("memoryFollow");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentIndex(), row);
}

QList<QWidget *> DebuggerTest::kitWidgets() const
{
    QList<QWidget *> widgets{led(), dlg->findChild<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly)};
    for (const KeypadButton &key : keypadButtons())
        widgets << keyButton(dlg, controlIdOf(key));
    return widgets;
}

void DebuggerTest::panelOpensBesideTheKit()
{
    const QSize before = dlg->size();
    const QRect ledAt = led()->geometry();
    openPanel();
    QVERIFY(!panel()->isFloating());
    // Beside the kit: the display keeps its place and nothing covers it.
    QCOMPARE(led()->geometry(), ledAt);
    const QRect panelAt(panel()->mapTo(dlg, QPoint(0, 0)), panel()->size());
    QVERIFY(panelAt.left() >= ledAt.right());
    QVERIFY(dlg->width() > before.width());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // Floating, it is a window of its own, and the kit's window shrinks back.
    panel()->setFloating(true);
    QVERIFY(panel()->isWindow());
    QCOMPARE(dlg->width(), before.width());
    QCOMPARE(led()->geometry(), ledAt);
    panel()->setFloating(false);
    QVERIFY(dlg->width() > before.width());

    // F9 closes it; the window is as it was.
    QTest::keyClick(dlg, Qt::Key_F9);
    QVERIFY(panel()->isHidden());
    QCOMPARE(dlg->size(), before);
}

void DebuggerTest::panelFollowsKeysStepsAndRuns()
{
    openPanel();
    // A program typed in through the keypad shows at PC as it is stored.
    type(dlg, QStringLiteral("ESC S CR CR 4 0 0 0 CR 3 E CR 4 1 CR 3 C CR C F CR"));
    QCOMPARE(instructionRow(0, 1), QStringLiteral("4000"));
    QCOMPARE(instructionRow(0, 2), QStringLiteral("3E 41"));
    QCOMPARE(instructionRow(0, 3), QStringLiteral("MVI A,41H"));
    QCOMPARE(instructionRow(1, 3), QStringLiteral("INR A"));
    QCOMPARE(instructionRow(2, 3), QStringLiteral("RST 1  ; stops the run on this kit"));
    QCOMPARE(reg("registerPC"), QStringLiteral("4000"));

    // Each step moves PC and the registers along.
    type(dlg, QStringLiteral("ESC G CR S CR 4 0 0 0 CR"));
    QCOMPARE(reg("registerPC"), QStringLiteral("4002"));
    QCOMPARE(reg("registerA"), QStringLiteral("41"));
    QCOMPARE(instructionRow(0, 1), QStringLiteral("4002"));
    QCOMPARE(instructionRow(0, 3), QStringLiteral("INR A"));
    QVERIFY(instructionRow(0, 0).contains(QChar(0x25B6)));
    type(dlg, QStringLiteral("CR"));
    QCOMPARE(reg("registerA"), QStringLiteral("42"));
    QVERIFY(!child<QCheckBox>("flagZ")->isChecked());
    QVERIFY(child<QCheckBox>("flagP")->isChecked()); // 42 has two one bits

    // A run shows where it ended.
    setField("registerA", QStringLiteral("FF"));
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 2 CR"));
    QVERIFY(
        dlg->statusBar()->currentMessage().startsWith(QStringLiteral("Stopped at the stop opcode, 4003 ")));
    QCOMPARE(reg("registerA"), QStringLiteral("00"));
    QVERIFY(child<QCheckBox>("flagZ")->isChecked());
    QVERIFY(child<QCheckBox>("flagAC")->isChecked());
    QCOMPARE(reg("registerPC"), QStringLiteral("4003"));
    QCOMPARE(instructionRow(0, 3), QStringLiteral("RST 1  ; stops the run on this kit"));

    // Every field has a name for screen readers.
    for (QWidget *w : panel()->findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QTableView *>(w) ||
            qobject_cast<QTreeView *>(w)) {
            QAccessibleInterface *access = QAccessible::queryAccessibleInterface(w);
            QVERIFY(access);
            QVERIFY2(!access->text(QAccessible::Name).isEmpty(), qPrintable(w->objectName()));
        }
    }
}

void DebuggerTest::panelShowsARunAsItGoes()
{
    openPanel();
    // INR A; NOP; JMP 4000, forever (three instructions, so A differs from
    // one slice of the run to the next).
    load(0x4000, QByteArray("\x3C\x00\xC3\x00\x40", 5));
    // Watched until three values have shown (or, on a machine too busy to
    // show them, for a long while), then stopped with ESC.
    QSet<QString> seen;
    int ticks = 0;
    bool editable = true;
    auto *watch = new QTimer(dlg);
    connect(watch, &QTimer::timeout, dlg, [&] {
        seen << reg("registerA");
        editable = editable && !child<QLineEdit>("registerA")->isReadOnly();
        if (seen.size() == 3 || ++ticks == 200)
            QTest::keyClick(dlg, Qt::Key_Escape);
    });
    watch->start(60);
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR")); // returns when the run has ended
    watch->stop();
    QVERIFY(dlg->statusBar()->currentMessage().startsWith(QStringLiteral("Interrupted at ")));
    QVERIFY2(seen.size() >= 3, qPrintable(QStringList(seen.begin(), seen.end()).join(u' ')));
    QVERIFY(!editable);
    QVERIFY(!child<QLineEdit>("registerA")->isReadOnly());
    QCOMPARE(QStringLiteral("A = ") + reg("registerA"), registers().left(6));
}

void DebuggerTest::registerAndFlagEditsChangeTheMachine()
{
    openPanel();
    // What the kit's own register command shows after each edit.
    const struct {
        const char *field;
        const char *typed;
        const char *shown;
    } edits[] = {
        {"registerA", "5a", "A = 5A"},
        {"registerE", "7", "E = 07"},
        {"registerHL", "4100", "H = 41  L = 00"},
        {"registerBC", "1234", "B = 12  C = 34"},
        {"registerPC", "4010", "P = 4010"},
        {"registerSP", "ffee", "S = FFEE"},
    };
    for (const auto &e : edits) {
        QLineEdit *edit = child<QLineEdit>(e.field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(e.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        const QString shown = registers();
        QVERIFY2(shown.contains(QString::fromLatin1(e.shown)), qPrintable(shown));
        QCOMPARE(edit->text(),
                 QString::fromLatin1(e.typed).toUpper().rightJustified(edit->maxLength(), u'0'));
    }
    // Pairs and their registers show each other's edits.
    QCOMPARE(reg("registerH"), QStringLiteral("41"));
    QCOMPARE(reg("registerC"), QStringLiteral("34"));
    QCOMPARE(instructionRow(0, 1), QStringLiteral("4010"));

    // The kit's own register command sees the same values.
    QTest::mouseClick(child<QCheckBox>("flagCY"), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>("flagS"), Qt::LeftButton);
    QCOMPARE(registers().split(u'\n').first(), QStringLiteral("A = 5A  F = 81"));
}

void DebuggerTest::memoryEditReachesMemoryAndTheImage()
{
    openPanel();
    goTo(QStringLiteral("4105"));
    auto *view = child<QTableView>("memory");
    QCOMPARE(MemoryModel::addressOf(view->currentIndex()), std::uint16_t(0x4105));

    QVERIFY(QTest::qWaitForWindowActive(dlg));
    view->setFocus();
    const QString before = display();
    // The first digit opens the cell's editor, which takes the rest.
    QTest::keyClick(view, '3');
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && view->isAncestorOf(editor));
    QTest::keyClick(editor, 'e');
    QTest::keyClick(editor, Qt::Key_Return);
    // The view stores what was typed once the editor has closed.
    QTRY_COMPARE(image().mid(0x4105, 1), QByteArray("\x3E", 1));
    // The digits went to the memory view, not the kit.
    QCOMPARE(display(), before);
    // The edit is a change of memory that the image follows at once.
    QCOMPARE(image().size(), qsizetype(MEMSIZE));
    QCOMPARE(int(static_cast<std::uint8_t>(image().at(0x4105))), 0x3E);
    QCOMPARE(byteAt(0x4105), 0x3E);
    QCOMPARE(view->model()->index(0x410, MemoryModel::ASCII_COLUMN).data().toString(),
             QStringLiteral(".....>.........."));

    // The kit's memory display reads what the panel stored, and the other way.
    QTest::mouseClick(led(), Qt::LeftButton);
    type(dlg, QStringLiteral("ESC S CR CR 4 1 0 5 CR"));
    QCOMPARE(display(), QStringLiteral("4105  3E"));
    // The view is told of the row the kit stored into, and of no other.
    QSignalSpy told(view->model(), &QAbstractItemModel::dataChanged);
    type(dlg, QStringLiteral("7 7 CR"));
    QCOMPARE(view->model()->index(0x410, 5).data().toString(), QStringLiteral("77"));
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0][0].toModelIndex().row(), 0x410);
    QCOMPARE(told[0][1].toModelIndex().row(), 0x410);
    told.clear();
    type(dlg, QStringLiteral("ESC S CR CR 4 1 0 6 CR"));
    QCOMPARE(told.size(), 0);

    // Nothing else than two hexadecimal digits is stored.
    QVERIFY(!view->model()->setData(view->model()->index(0x410, 6), QStringLiteral("1FF")));
    QVERIFY(!view->model()->setData(view->model()->index(0x410, 6), QStringLiteral("g")));
    QCOMPARE(byteAt(0x4106), 0);

    // A byte the display shows, edited in the panel: the next key acts on
    // the new value and never stores the shown one back.
    QCOMPARE(display(), QStringLiteral("4106  00"));
    QVERIFY(view->model()->setData(view->model()->index(0x410, 6), QStringLiteral("5A")));
    type(dlg, QStringLiteral("CR"));
    QCOMPARE(display(), QStringLiteral("4107  00"));
    QCOMPARE(int(static_cast<std::uint8_t>(image().at(0x4106))), 0x5A);
    QCOMPARE(byteAt(0x4106), 0x5A);
}

void DebuggerTest::memoryViewFollowsPcHlSpOrAnAddress()
{
    openPanel();
    setField("registerHL", QStringLiteral("3021"));
    setField("registerSP", QStringLiteral("20FF"));
    auto *view = child<QTableView>("memory");
    const auto shown = [&] { return MemoryModel::addressOf(view->currentIndex()); };
    const auto inSight = [&] {
        return view->visualRect(view->currentIndex()).intersects(view->viewport()->rect());
    };
    // The follow box: PC, HL, SP, and the address typed last.
    const struct {
        int choice;
        std::uint16_t at;
    } cases[] = {{1, 0x3021}, {2, 0x20FF}, {0, 0x4000}};
    for (const auto &c : cases) {
        followChoice(c.choice);
        QCOMPARE(shown(), c.at);
        QVERIFY(inSight());
    }
    goTo(QStringLiteral("fff0"));
    QCOMPARE(shown(), std::uint16_t(0xFFF0));
    QVERIFY(inSight());
    QCOMPARE(child<QComboBox>("memoryFollow")->currentIndex(), 3);
    followChoice(0);
    QCOMPARE(shown(), std::uint16_t(0x4000));
    followChoice(3);
    QCOMPARE(shown(), std::uint16_t(0xFFF0));
    // Following PC, the view moves with every step.
    followChoice(0);
    QTest::mouseClick(led(), Qt::LeftButton); // the keys back to the kit
    type(dlg, QStringLiteral("ESC G CR S CR 4 0 0 0 CR"));
    QCOMPARE(shown(), std::uint16_t(0x4001));
}

void DebuggerTest::breakpointEndsARunAtItsAddress()
{
    openPanel();
    load(0x4000, LOOP);
    type(dlg, QStringLiteral("ESC"));
    // Set from the instruction list: the third row is JMP at 4003.
    auto *list = child<QTreeView>("instructions");
    QCOMPARE(instructionRow(2, 1), QStringLiteral("4003"));
    list->setFocus();
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(memoryCell(0x4003), QStringLiteral("4003: C3, breakpoint"));
    QVERIFY(instructionRow(2, 0).contains(QChar(0x25CF)));
    QCOMPARE(child<QLabel>("breakpointList")->text(), QStringLiteral("Breakpoints: 4003"));
    // Enter in the list is not the kit's CR.
    QCOMPARE(display(), QStringLiteral("COMAND="));

    QTest::mouseClick(led(), Qt::LeftButton); // the keys back to the kit
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR"));
    QCOMPARE(display(), QStringLiteral("COMAND="));
    QCOMPARE(
        dlg->statusBar()->currentMessage(),
        QStringLiteral("Breakpoint at 4003 \u00B7 2 instructions \u00B7 11 T-states \u00B7 0.000004 s at "
                       "3.072 MHz"));
    QVERIFY(registers().startsWith(QStringLiteral("A = 02 ")));
    QVERIFY(registers().contains(QStringLiteral("P = 4003\n")));
    QCOMPARE(reg("registerPC"), QStringLiteral("4003"));
    QCOMPARE(instructionRow(0, 3), QStringLiteral("JMP 4002H"));

    // Going on from the breakpoint comes back to it once round the loop.
    type(dlg, QStringLiteral("G CR CR 4 0 0 3 CR"));
    QCOMPARE(
        dlg->statusBar()->currentMessage(),
        QStringLiteral("Breakpoint at 4003 \u00B7 2 instructions \u00B7 14 T-states \u00B7 0.000005 s at "
                       "3.072 MHz"));
    QVERIFY(registers().startsWith(QStringLiteral("A = 03 ")));
    QVERIFY(registers().contains(QStringLiteral("P = 4003\n")));

    // Steps pass it.
    type(dlg, QStringLiteral("G CR S CR 4 0 0 3 CR CR CR"));
    QCOMPARE(display(), QStringLiteral("4002  3C"));

    // Cleared from the memory view (Ctrl+B on its byte), the run goes on until ESC.
    goTo(QStringLiteral("4003"));
    auto *view = child<QTableView>("memory");
    view->setFocus();
    QTest::keyClick(view, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(memoryCell(0x4003), QStringLiteral("4003: C3"));
    QVERIFY(!instructionRow(0, 0).contains(QChar(0x25CF)));
    QCOMPARE(child<QLabel>("breakpointList")->text(), QStringLiteral("Breakpoints: none"));
    QTest::mouseClick(led(), Qt::LeftButton);
    dlg->statusBar()->clearMessage();
    QTimer::singleShot(200, dlg, [this] { dlg->press(Key::Esc); });
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR"));
    QVERIFY(dlg->statusBar()->currentMessage().startsWith(QStringLiteral("Interrupted at ")));
    // ESC is no breakpoint.
    QVERIFY(!dlg->statusBar()->currentMessage().startsWith(QStringLiteral("Breakpoint")));
}

void DebuggerTest::panelFieldsTakeTheKitsKeysAsText()
{
    openPanel();
    type(dlg, QStringLiteral("ESC S"));
    QCOMPARE(display(), QStringLiteral("SUBSTUT?"));
    QLineEdit *a = child<QLineEdit>("registerA");
    a->setFocus();
    a->selectAll();
    type(a, QStringLiteral("C 3"));
    QCOMPARE(a->text(), QStringLiteral("C3"));
    QCOMPARE(display(), QStringLiteral("SUBSTUT?"));
    QTest::keyClick(a, Qt::Key_Return);
    QVERIFY(registers().startsWith(QStringLiteral("A = C3 ")));
    // Enter stored the register, it was no CR.
    QCOMPARE(display(), QStringLiteral("SUBSTUT?"));
    // The same when the keys come as the desktop sends them, to the window
    // first and from there to the field that has the focus.
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    QLineEdit *b = child<QLineEdit>("registerB");
    b->setFocus();
    b->selectAll();
    QTest::keyClick(dlg->windowHandle(), '4');
    QTest::keyClick(dlg->windowHandle(), 'e');
    QTest::keyClick(dlg->windowHandle(), Qt::Key_Return);
    QVERIFY(registers().contains(QStringLiteral("B = 4E ")));
    QCOMPARE(b->text(), QStringLiteral("4E"));
    QCOMPARE(display(), QStringLiteral("SUBSTUT?"));
    // A click on the display gives the keys back to the kit.
    QTest::mouseClick(led(), Qt::LeftButton);
    QTest::keyClick(dlg->windowHandle(), Qt::Key_Return);
    QCOMPARE(display(), QStringLiteral("MEMO"));
    type(dlg, QStringLiteral("ESC S"));
    b->setFocus();
    // The window's own keys still work there.
    QTest::keyClick(a, Qt::Key_F9);
    QVERIFY(panel()->isHidden());
    // And the keys reach the kit again.
    type(dlg, QStringLiteral("CR"));
    QCOMPARE(display(), QStringLiteral("MEMO"));
}

// Esc from any widget of the panel, docked or floating, leaves the window
// open and gives the keyboard back to the kit: the next digit reaches the
// display.
void DebuggerTest::escGivesTheKeysBackToTheKit_data()
{
    QTest::addColumn<bool>("floating");
    QTest::newRow("docked") << false;
    QTest::newRow("floating") << true;
}

void DebuggerTest::escGivesTheKeysBackToTheKit()
{
    QFETCH(bool, floating);
    placePanel(floating);
    QStringList names;
    for (QWidget *w : panel()->findChildren<QWidget *>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled())
            continue;
        names << w->objectName();
        type(dlg, QStringLiteral("ESC S CR CR 4 0 0 0 CR"));
        const QByteArray name = w->objectName().toLatin1();
        QVERIFY2(focusInPanel(w), name);
        typeAtDesktop(QStringLiteral("ESC"));
        QVERIFY2(dlg->isVisible(), name);
        QVERIFY2(kitHasTheKeys(), name);
        typeAtDesktop(QStringLiteral("7"));
        QVERIFY2(display() == QStringLiteral("4000  07"), name + ": " + display().toLatin1());
    }
    // Every field, box, list and button of the panel.
    names.sort();
    QCOMPARE(names,
             (QStringList{"breakpointList", "debugReset",   "debugRun",  "debugStep",     "debugStepBack",
                          "debuggerTabs",   "flagAC",       "flagCY",    "flagP",         "flagS",
                          "flagZ",          "instructions", "memory",    "memoryAddress", "memoryBreakpoint",
                          "memoryFollow",   "registerA",    "registerB", "registerBC",    "registerC",
                          "registerD",      "registerDE",   "registerE", "registerH",     "registerHL",
                          "registerL",      "registerPC",   "registerSP"}));
}

// Esc in a field being edited puts back what the field showed and keeps the
// keyboard there; the next Esc gives it to the kit, and nothing typed is
// stored.
void DebuggerTest::escCancelsAFieldBeingEdited_data()
{
    QTest::addColumn<bool>("floating");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    for (const bool floating : {false, true}) {
        const char *where = floating ? "floating" : "docked";
        QTest::addRow("register, %s", where) << floating << "registerA"
                                             << "00";
        QTest::addRow("address, %s", where) << floating << "memoryAddress"
                                            << "4100";
        QTest::addRow("memory cell, %s", where) << floating << "memory"
                                                << "00";
    }
}

void DebuggerTest::escCancelsAFieldBeingEdited()
{
    QFETCH(bool, floating);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    placePanel(floating);
    auto *view = child<QTableView>("memory");
    auto *address = child<QLineEdit>("memoryAddress");
    QVERIFY(focusInPanel(address));
    typeAtDesktop(QStringLiteral("4 1 0 0 CR"));
    QCOMPARE(MemoryModel::addressOf(view->currentIndex()), std::uint16_t(0x4100));
    type(dlg, QStringLiteral("ESC S"));

    auto *w = panel()->findChild<QWidget *>(field);
    QVERIFY(w);
    const auto fieldText = [&] {
        auto *edit = qobject_cast<QLineEdit *>(w);
        return edit ? edit->text() : view->currentIndex().data().toString();
    };
    QCOMPARE(fieldText(), shown);
    QVERIFY(focusInPanel(w));
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->selectAll();
    typeAtDesktop(QStringLiteral("7 7"));
    // Being edited: the text in the field, or the cell's editor open.
    const QWidget *editing = QApplication::focusWidget();
    QVERIFY(editing == w || view->isAncestorOf(editing));
    QCOMPARE(qobject_cast<const QLineEdit *>(editing)->text(), QStringLiteral("77"));

    typeAtDesktop(QStringLiteral("ESC"));
    QVERIFY(dlg->isVisible());
    QCOMPARE(QApplication::focusWidget(), w);
    QCOMPARE(fieldText(), shown);
    QCOMPARE(display(), QStringLiteral("SUBSTUT?"));

    typeAtDesktop(QStringLiteral("ESC"));
    QVERIFY(kitHasTheKeys());
    typeAtDesktop(QStringLiteral("CR"));
    QCOMPARE(display(), QStringLiteral("MEMO"));
    // Nothing of what was typed went anywhere.
    QCOMPARE(fieldText(), shown);
    QVERIFY(registers().startsWith(QStringLiteral("A = 00 ")));
    QCOMPARE(byteAt(0x4100), 0);
    QCOMPARE(MemoryModel::addressOf(view->currentIndex()), std::uint16_t(0x4100));
}

// The Follow box's open list takes every key, Enter and Esc too, docked or
// floating; none reaches the kit, at the memory display here.
void DebuggerTest::openFollowListKeepsItsKeys_data()
{
    QTest::addColumn<bool>("floating");
    QTest::newRow("docked") << false;
    QTest::newRow("floating") << true;
}

void DebuggerTest::openFollowListKeepsItsKeys()
{
    QFETCH(bool, floating);
    placePanel(floating);
    type(dlg, QStringLiteral("ESC S CR CR 4 0 3 0 CR"));
    auto *follow = child<QComboBox>("memoryFollow");
    QVERIFY(focusInPanel(follow));
    typeAtDesktop(QStringLiteral("F4"));
    QTRY_VERIFY(QApplication::activePopupWidget());
    typeAtDesktop(QStringLiteral("A 1 CR"));
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(display(), QStringLiteral("4030  00"));
    typeAtDesktop(QStringLiteral("F4"));
    QTRY_VERIFY(QApplication::activePopupWidget());
    typeAtDesktop(QStringLiteral("ESC"));
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(dlg->isVisible());
    QCOMPARE(QApplication::focusWidget(), follow);
    QCOMPARE(display(), QStringLiteral("4030  00"));
    QCOMPARE(byteAt(0x4030), 0);
}

void DebuggerTest::panelPlaceIsKeptBetweenStarts()
{
    // Closed at start by default.
    QVERIFY(panel()->isHidden());
    const QSize kitAlone = dlg->size();
    openPanel();
    restart();
    QVERIFY(!panel()->isHidden());
    QVERIFY(!panel()->isFloating());
    // Closed, the panel docked since the start leaves the kit's own size.
    QTest::keyClick(dlg, Qt::Key_F9);
    QCOMPARE(dlg->size(), kitAlone);
    QCOMPARE(zoom(), 100);
    QTest::keyClick(dlg, Qt::Key_F9);
    QVERIFY(dlg->width() > kitAlone.width());

    // View > Floating Debugger, the float button of its title from the
    // keyboard: the panel goes wholly on the screen, beside the window and
    // clear of the display where the screen has room for it there.
    QAction *floating = dlg->action(ID_VIEW_DEBUGGER_FLOAT);
    QVERIFY(!floating->isChecked());
    floating->trigger();
    QVERIFY(panel()->isFloating());
    QVERIFY(panel()->isVisible());
    QVERIFY(floating->isChecked());
    QCOMPARE(dlg->size(), kitAlone);
    const QRect display(led()->mapToGlobal(QPoint(0, 0)), led()->size());
    const QRect screen = panel()->screen()->availableGeometry();
    QVERIFY(screen.contains(panel()->frameGeometry()));
    if (screen.width() - dlg->frameGeometry().width() > panel()->frameGeometry().width())
        QVERIFY(!panel()->frameGeometry().intersects(display));
    panel()->move(panel()->screen()->availableGeometry().topLeft() + QPoint(40, 30));
    const QPoint floatingAt = panel()->pos();
    restart();
    QVERIFY(panel()->isFloating());
    QVERIFY(panel()->isVisible());
    QVERIFY(dlg->action(ID_VIEW_DEBUGGER_FLOAT)->isChecked());
    QCOMPARE(panel()->pos(), floatingAt);
    // Chosen again, it docks.
    dlg->action(ID_VIEW_DEBUGGER_FLOAT)->trigger();
    QVERIFY(!panel()->isFloating());
    QVERIFY(panel()->isVisible());
    QVERIFY(!dlg->action(ID_VIEW_DEBUGGER_FLOAT)->isChecked());

    panel()->close();
    restart();
    QVERIFY(panel()->isHidden());
}

void DebuggerTest::zoomScalesTheKitAndActualSizeRestoresIt()
{
    QList<QRect> before;
    for (QWidget *w : kitWidgets())
        before << w->geometry();
    const QSize windowBefore = dlg->size();
    const QRect barBefore = dlg->statusBar()->geometry();
    const int menuBefore = dlg->menuBar()->height();
    const int ledText = led()->fontSpec().height;
    const qreal keyFont = keyButton(dlg, IDC_KEY_CR)->font().pointSizeF();

    QTest::keyClick(dlg, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(zoom(), 125);
    QTest::keyClick(dlg, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(zoom(), 150);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(dlg, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(zoom(), KitView::ZOOM_MAX);
    QTest::keyClick(dlg, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(zoom(), 250);
    QTest::keyClick(dlg, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(zoom(), 200);
    // At 200 % everything of the kit is twice as large, fonts too, under a
    // menu bar that has grown with it.
    const QList<QWidget *> kit = kitWidgets();
    QCOMPARE(dlg->menuBar()->height(), menuBefore * 2);
    for (int i = 0; i < kit.size(); ++i) {
        const QRect r = kit[i]->geometry().translated(0, -dlg->menuBar()->height());
        const QRect b = before[i].translated(0, -menuBefore);
        QCOMPARE(r, QRect(b.x() * 2, b.y() * 2, b.width() * 2, b.height() * 2));
    }
    QCOMPARE(led()->fontSpec().height, ledText * 2);
    QCOMPARE(keyButton(dlg, IDC_KEY_CR)->font().pointSizeF(), keyFont * 2);
    QCOMPARE(dlg->width(), windowBefore.width() * 2);

    // The zoom is kept between starts.
    restart();
    QCOMPARE(zoom(), 200);
    QCOMPARE(led()->fontSpec().height, ledText * 2);

    // Actual size: every widget exactly as before, and the fonts inherited again.
    QTest::keyClick(dlg, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(zoom(), 100);
    for (int i = 0; i < kit.size(); ++i)
        QCOMPARE(kitWidgets()[i]->geometry(), before[i]);
    QCOMPARE(dlg->size(), windowBefore);
    QCOMPARE(dlg->statusBar()->geometry(), barBefore);
    QCOMPARE(led()->fontSpec().height, ledText);
    QVERIFY(!keyButton(dlg, IDC_KEY_CR)->testAttribute(Qt::WA_SetFont));
    // Zooming pressed no key.
    QCOMPARE(display(), QStringLiteral("TAVRO"));
    restart();
    QCOMPARE(zoom(), 100);
}

void DebuggerTest::resizedWindowKeepsTheKitsProportions()
{
    const QRect small = led()->geometry();
    const QSize size = dlg->size();
    const int top = dlg->menuBar()->height();
    // Wider than tall: the height decides, and the kit is centred.
    dlg->resize(size.width() * 3, (size.height() - top) * 3 / 2 + top);
    QTRY_COMPARE(dlg->width(), size.width() * 3);
    const QRect big = led()->geometry();
    QVERIFY(big.width() > small.width() * 14 / 10);
    QVERIFY(qAbs(double(big.width()) / big.height() - double(small.width()) / small.height()) < 0.02);
    QVERIFY(qAbs(big.center().x() - dlg->width() / 2) <= 2);
    QVERIFY(dlg->statusBar()->geometry().bottom() == dlg->height() - 1);
    // Smaller than the kit is not possible.
    QCOMPARE(dlg->minimumSize(), size);
}

void DebuggerTest::everyMenuItemFromTheKeyboard_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("byMnemonic");
    for (const MenuItem &item : menuItems()) {
        if (!item.text)
            continue;
        const QString name = QString::fromLatin1(item.menu).remove(u'&') + u' ' +
                             QString::fromLatin1(item.text).remove(u'&').section(u'\t', 0, 0);
        QTest::newRow(qPrintable(name + QStringLiteral(", arrows and Enter"))) << item.command << false;
        QTest::newRow(qPrintable(name + QStringLiteral(", mnemonic"))) << item.command << true;
    }
    // File > Examples, a menu inside the File menu.
    const auto examples = kitExamples();
    for (int i = 0; i < static_cast<int>(examples.size()); ++i) {
        const std::string_view title = examples[static_cast<std::size_t>(i)].title;
        const QString name =
            QStringLiteral("File Examples ") +
            QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())).remove(u'&');
        QTest::newRow(qPrintable(name + QStringLiteral(", arrows and Enter")))
            << ID_FILE_EXAMPLE + i << false;
        QTest::newRow(qPrintable(name + QStringLiteral(", mnemonic"))) << ID_FILE_EXAMPLE + i << true;
    }
}

void DebuggerTest::everyMenuItemFromTheKeyboard()
{
    QFETCH(int, command);
    QFETCH(bool, byMnemonic);
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    QAction *action = dlg->action(command);
    QVERIFY(action);
    auto *menu = qobject_cast<QMenu *>(action->parent());
    QVERIFY(menu);
    // An item of a menu inside a menu: that menu is chosen first.
    auto *outer = qobject_cast<QMenu *>(menu->parent());
    QMenu *top = outer ? outer : menu;
    const auto mnemonicOf = [](const QString &text) {
        return text.at(text.indexOf(u'&') + 1).toLower().toLatin1();
    };
    const auto choose = [&](QMenu *in, QAction *item) {
        if (byMnemonic) {
            QTest::keyClick(in, mnemonicOf(item->text()));
        } else {
            for (int i = 0; i < in->actions().size() && in->activeAction() != item; ++i)
                QTest::keyClick(in, Qt::Key_Down);
            QCOMPARE(in->activeAction(), item);
            QTest::keyClick(in, Qt::Key_Return);
        }
    };

    QTest::keyClick(dlg, mnemonicOf(top->title()), Qt::AltModifier);
    QCOMPARE(QApplication::activePopupWidget(), top);
    if (outer) {
        choose(outer, menu->menuAction());
        QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    }
    // Run from PC and Step meet the stop opcode at PC.
    if (command == ID_DEBUG_RUN || command == ID_DEBUG_STEP)
        load(0x4000, QByteArray("\xCF", 1));
    QSignalSpy chosen(action, &QAction::triggered);
    // The items that open a box: the box is closed as soon as it is open.
    if (command == ID_VIEW_REGISTERS || command == ID_VIEW_CLOCK || command == ID_HELP_ABOUT ||
        command == ID_FILE_LOAD || command == ID_FILE_SAVE || command == ID_FILE_OPEN_SOURCE ||
        command == ID_FILE_SAVE_SOURCE || command == ID_FILE_SAVE_SOURCE_AS ||
        command == ID_DEBUG_HISTORY_SIZE)
        onModal([](QWidget *box) { box->close(); });
    choose(menu, action);
    QCOMPARE(chosen.count(), 1);
    QVERIFY(!menu->isVisible());
    QVERIFY(!top->isVisible());
    // No key reached the kit.
    QCOMPARE(display(), command == ID_DEBUG_RUN || command == ID_DEBUG_STEP ? QStringLiteral("COMAND=")
                                                                            : QStringLiteral("TAVRO"));

    // What the item does.
    switch (command) {
    case ID_FILE_EXIT:
        QVERIFY(!dlg->isVisible());
        break;
    case ID_VIEW_DEBUGGER:
        QVERIFY(panel()->isVisible());
        break;
    case ID_VIEW_DEBUGGER_FLOAT:
        QVERIFY(panel()->isVisible());
        QVERIFY(panel()->isFloating());
        break;
    case ID_VIEW_ZOOM_IN:
        QCOMPARE(zoom(), 125);
        break;
    case ID_HELP_CONTENTS:
        QVERIFY(dlg->findChild<QTextBrowser *>(QStringLiteral("helpBrowser")));
        break;
    case ID_VIEW_TRACE_LOG:
        QVERIFY(dlg->findChild<QDialog *>(QStringLiteral("traceLog")));
        break;
    case ID_DEBUG_RUN:
        QVERIFY(dlg->statusBar()->currentMessage().startsWith(
            QStringLiteral("Stopped at the stop opcode, 4000")));
        break;
    case ID_DEBUG_STEP:
        QVERIFY(dlg->statusBar()->currentMessage().startsWith(QStringLiteral("At the stop opcode, 4000")));
        break;
    case ID_DEBUG_BREAKPOINT:
        QCOMPARE(child<QLabel>("breakpointList")->text(), QStringLiteral("Breakpoints: 4000"));
        break;
    case ID_DEBUG_RESET:
        QCOMPARE(dlg->statusBar()->currentMessage(), QString::fromLatin1(REGISTERS_RESET_TEXT));
        break;
    case ID_DEBUG_STEP_BACK:
    case ID_DEBUG_BACK_TO_BREAK:
        QCOMPARE(dlg->statusBar()->currentMessage(),
                 QStringLiteral("The history is empty: there is nothing to step back."));
        break;
    case ID_HELP_OPCODES:
        QVERIFY(dlg->findChild<QTextBrowser *>(QStringLiteral("opcodeBrowser")));
        break;
    default:
        if (command >= ID_FILE_EXAMPLE && command < ID_FILE_EXAMPLE_END) {
            const std::string_view file =
                kitExamples()[static_cast<std::size_t>(command - ID_FILE_EXAMPLE)].file;
            QVERIFY2(dlg->statusBar()->currentMessage().startsWith(
                         QStringLiteral("Assembled %1.asm: ")
                             .arg(QString::fromLatin1(file.data(), static_cast<qsizetype>(file.size())))),
                     qPrintable(dlg->statusBar()->currentMessage()));
        }
        break;
    }
}

void DebuggerTest::f10OpensTheMenuBar()
{
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    QTest::keyClick(dlg, Qt::Key_F10);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("&File"));
    // Right goes on to the next menu.
    QTest::keyClick(menu, Qt::Key_Right);
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("&View"));
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTRY_VERIFY(!dlg->menuBar()->hasFocus());
    type(dlg, QStringLiteral("ESC S"));
    QCOMPARE(display(), QStringLiteral("SUBSTUT?"));
}

void DebuggerTest::opcodeTableOpensFromTheHelpMenu()
{
    dlg->command(ID_HELP_OPCODES);
    auto *page = dlg->findChild<QTextBrowser *>(QStringLiteral("opcodeBrowser"));
    QVERIFY(page);
    QVERIFY(page->window()->isVisible());
    QVERIFY(!page->window()->isModal());
    const QString text = page->toPlainText();
    QVERIFY(text.contains(QStringLiteral("LDA addr")));
    QVERIFY(text.contains(QStringLiteral("MVI A,data")));
    // The kit goes on taking keys beside it.
    type(dlg, QStringLiteral("ESC S"));
    QCOMPARE(display(), QStringLiteral("SUBSTUT?"));

    // Without a help page, the same message as Help > Contents.
    page->window()->close();
    QTRY_VERIFY(!dlg->findChild<QTextBrowser *>(QStringLiteral("opcodeBrowser")));
    destroyWindow();
    makeWindow({tmp->path()});
    onModal([](QWidget *box) { box->close(); });
    dlg->command(ID_HELP_OPCODES);
    QVERIFY(!dlg->findChild<QTextBrowser *>(QStringLiteral("opcodeBrowser")));
}

int main(int argc, char **argv)
{
    SimulatorApp app(argc, argv);
    DebuggerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "debugger_test.moc"
