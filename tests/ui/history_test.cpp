// Checks the run history in the window, driven as a user drives it: Step
// Back from the Debug menu, Shift+F11 and the panel's button after steps and
// after a breakpoint, Back to Breakpoint, the History list's rows, a row
// chosen to look at the past, Go Back to Here, and the history's size from the settings and Debug >
// History Size.... Every test has
// a fresh TMPDIR and settings.
#include "kitdriver.h"
#include "ui/commands.h"
#include "ui/debugpanel.h"
#include "ui/simulatorapp.h"
#include "ui/simulatordialog.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

namespace {

// MVI A,01; loop: STA 3000; INR A; JMP loop: a loop that stores A each time.
const QByteArray STORING = QByteArray::fromHex("3E013200303CC30240");

} // namespace

class HistoryTest : public KitWindowTest {
    Q_OBJECT
public:
    HistoryTest()
        : KitWindowTest(QStringList())
    {}

private slots:
    void init();
    void cleanup();

    void stepBackUndoesTheLastStep_data();
    void stepBackUndoesTheLastStep();
    void stepBackAndBackToBreakpointAfterABreakpoint();
    void historyListShowsTheLastInstructionsNewestFirst();
    void goBackToHereRestoresThatPoint_data();
    void goBackToHereRestoresThatPoint();
    void aChosenRowShowsThePastAndChangesNothing();
    void historySizeZeroTurnsTheHistoryOff();
    void historySizeFromTheMenuIsAppliedAndKept();

private:
    QString status() const { return dlg->statusBar()->currentMessage(); }
    void load(const QByteArray &bytes, std::uint16_t at) { QVERIFY(putBytes(dlg, tmp->path(), bytes, at)); }
    // Debug > Step `times` times, the registers box after each.
    QStringList step(int times);
    QAbstractItemModel *historyModel() const
    {
        return dlg->debugger()->findChild<QListView *>(QStringLiteral("historyView"))->model();
    }
    QStringList historyTexts(int role) const;
    // The panel's History page in front, as a click on its tab puts it.
    void showHistory() const
    {
        auto *pages = dlg->debugger()->findChild<QTabWidget *>(QStringLiteral("debuggerPages"));
        QVERIFY(pages);
        pages->setCurrentWidget(dlg->debugger()->findChild<QWidget *>(QStringLiteral("historyList")));
        QVERIFY(dlg->debugger()->findChild<QListView *>(QStringLiteral("historyView"))->isVisible());
    }
};

void HistoryTest::init()
{
    QVERIFY(enterFreshFolder());
    makeWindow();
}

void HistoryTest::cleanup()
{
    destroyWindow();
    leaveFreshFolder();
}

QStringList HistoryTest::step(int times)
{
    QStringList boxes;
    for (int i = 0; i < times; ++i) {
        dlg->action(ID_DEBUG_STEP)->trigger();
        boxes << registersBox(dlg);
    }
    return boxes;
}

QStringList HistoryTest::historyTexts(int role) const
{
    QStringList texts;
    const QAbstractItemModel *model = historyModel();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data(role).toString();
    return texts;
}

// Step Back, however it is given, puts the registers back as they were
// before the last step, with the session's sentence, and again before the
// step before; the display and the panel follow.
void HistoryTest::stepBackUndoesTheLastStep_data()
{
    QTest::addColumn<Via>("via");
    QTest::newRow("menu") << Via::Menu;
    QTest::newRow("Shift+F11") << Via::Key;
    QTest::newRow("panel") << Via::Button;
}

void HistoryTest::stepBackUndoesTheLastStep()
{
    QFETCH(Via, via);
    load(LOOP, 0x4000);
    QTest::keyClick(dlg, Qt::Key_F9);
    const QString start = registersBox(dlg);
    const QStringList after = step(3); // MVI, INR, JMP: PC back at 4002
    QVERIFY(after[1] != after[2]);
    const auto stepBack = [&] {
        give(dlg, via, ID_DEBUG_STEP_BACK, Qt::SHIFT | Qt::Key_F11, "debugStepBack");
    };
    stepBack();
    QCOMPARE(status(), QStringLiteral("Stepped back to 4003 (1 instruction undone; 2 left)"));
    QCOMPARE(registersBox(dlg), after[1]);
    QCOMPARE(dlg->debugger()->findChild<QLineEdit *>(QStringLiteral("registerPC"))->text(),
             QStringLiteral("4003"));
    QCOMPARE(historyModel()->rowCount(), 2);
    stepBack();
    stepBack();
    QCOMPARE(status(), QStringLiteral("Stepped back to 4000 (1 instruction undone; 0 left)"));
    QCOMPARE(registersBox(dlg), start);
    // Nothing left: said, and nothing changes.
    stepBack();
    QCOMPARE(status(), QStringLiteral("The history is empty: there is nothing to step back."));
    QCOMPARE(registersBox(dlg), start);
    // Forward again: the same steps give the same machine.
    QCOMPARE(step(3), after);
}

// After a run that stopped at a breakpoint: Step Back undoes the run's last
// instruction; Back to Breakpoint, after a second run, goes back to where
// the first one stopped.
void HistoryTest::stepBackAndBackToBreakpointAfterABreakpoint()
{
    load(LOOP, 0x4000);
    QTest::keyClick(dlg, Qt::Key_F9);
    QVERIFY(toggleBreakpointOnRow(dlg, 2)); // JMP at 4003
    QCOMPARE(breakpointsLine(dlg), QStringLiteral("Breakpoints: 4003"));
    const QString start = registersBox(dlg);

    QTest::keyClick(dlg, Qt::Key_F5);
    QVERIFY(status().startsWith(QStringLiteral("Breakpoint at 4003")));
    const QString atBreak = registersBox(dlg);
    QTest::keyClick(dlg, Qt::Key_F11, Qt::ShiftModifier);
    QCOMPARE(status(), QStringLiteral("Stepped back to 4002 (1 instruction undone; 1 left)"));
    QCOMPARE(dlg->debugger()->findChild<QLineEdit *>(QStringLiteral("registerPC"))->text(),
             QStringLiteral("4002"));
    QCOMPARE(dlg->debugger()->findChild<QLineEdit *>(QStringLiteral("registerA"))->text(),
             QStringLiteral("01"));

    // Forward to the breakpoint, once round the loop to it again, and back
    // to where the first run stopped.
    QTest::keyClick(dlg, Qt::Key_F5);
    QCOMPARE(registersBox(dlg), atBreak);
    QTest::keyClick(dlg, Qt::Key_F5);
    QVERIFY(status().startsWith(QStringLiteral("Breakpoint at 4003")));
    QVERIFY(registersBox(dlg) != atBreak);
    dlg->action(ID_DEBUG_BACK_TO_BREAK)->trigger();
    QCOMPARE(status(), QStringLiteral("Stepped back to 4003 (2 instructions undone; 2 left)"));
    QCOMPARE(registersBox(dlg), atBreak);
    // No breakpoint before it: to the start of the history.
    dlg->action(ID_DEBUG_BACK_TO_BREAK)->trigger();
    QCOMPARE(status(), QStringLiteral("Stepped back to 4000 (2 instructions undone; 0 left)"));
    QCOMPARE(registersBox(dlg), start);
}

// The list shows the instructions run, newest first, with what each
// changed; a screen reader hears each row whole; a loop shows in the count.
void HistoryTest::historyListShowsTheLastInstructionsNewestFirst()
{
    load(LOOP, 0x4000);
    QTest::keyClick(dlg, Qt::Key_F9);
    showHistory();
    QCOMPARE(historyModel()->rowCount(), 0);
    step(3);
    const QStringList shown = historyTexts(Qt::DisplayRole);
    QCOMPARE(shown.size(), 3);
    QVERIFY2(shown[0].startsWith(QStringLiteral("4003  JMP")), qPrintable(shown[0]));
    QVERIFY2(shown[1].startsWith(QStringLiteral("4002  INR A")), qPrintable(shown[1]));
    QVERIFY2(shown[1].contains(QStringLiteral("A: 01\u219202")), qPrintable(shown[1]));
    QVERIFY2(shown[2].startsWith(QStringLiteral("4000  MVI A,01H")), qPrintable(shown[2]));
    const QStringList spoken = historyTexts(Qt::AccessibleTextRole);
    QVERIFY2(spoken[1].startsWith(QStringLiteral("4002 INR A, changed A: 01\u219202")),
             qPrintable(spoken[1]));

    // Twice more round the loop: INR and JMP ran three times each.
    step(4);
    const QStringList looped = historyTexts(Qt::AccessibleTextRole);
    QCOMPARE(looped.size(), 7);
    QVERIFY2(looped[0].startsWith(QStringLiteral("4003 JMP")), qPrintable(looped[0]));
    QVERIFY2(looped[0].endsWith(QStringLiteral("ran 3 times")), qPrintable(looped[0]));
    QVERIFY2(looped[1].endsWith(QStringLiteral("ran 3 times")), qPrintable(looped[1]));
    QVERIFY2(!looped[6].contains(QStringLiteral("ran")), qPrintable(looped[6]));
}

// Go Back to Here, or Enter on a row, undoes that row's instruction and
// every one after it: the machine is as it was before the row ran.
void HistoryTest::goBackToHereRestoresThatPoint_data()
{
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("button") << false;
    QTest::newRow("Enter") << true;
}

void HistoryTest::goBackToHereRestoresThatPoint()
{
    QFETCH(bool, byEnter);
    load(LOOP, 0x4000);
    QTest::keyClick(dlg, Qt::Key_F9);
    const QStringList after = step(5);
    showHistory();
    auto *view = dlg->debugger()->findChild<QListView *>(QStringLiteral("historyView"));
    QVERIFY(view);
    view->setFocus();
    view->setCurrentIndex(view->model()->index(2, 0)); // the third newest: JMP, the 3rd step
    if (byEnter)
        QTest::keyClick(view, Qt::Key_Return);
    else
        QTest::mouseClick(dlg->debugger()->findChild<QPushButton *>(QStringLiteral("historyGoBack")),
                          Qt::LeftButton);
    QCOMPARE(status(), QStringLiteral("Stepped back to 4003 (3 instructions undone; 2 left)"));
    QCOMPARE(registersBox(dlg), after[1]);
    QCOMPARE(view->model()->rowCount(), 2);
}

// Choosing a row shows the machine as it was before that instruction in the
// registers, the instructions and memory, read-only and said above them;
// the machine, the history and the Registers box stay as they are. Show
// Now, Esc and a step each end the look.
void HistoryTest::aChosenRowShowsThePastAndChangesNothing()
{
    load(STORING, 0x4000);
    QTest::keyClick(dlg, Qt::Key_F9);
    // MVI, STA (3000: 01), INR, JMP, STA (3000: 02): at 4005 with A = 02.
    const QStringList after = step(5);
    showHistory();
    DebuggerPanel *panel = dlg->debugger();
    auto *view = panel->findChild<QListView *>(QStringLiteral("historyView"));
    auto *look = panel->findChild<QWidget *>(QStringLiteral("historyLook"));
    auto *lookText = panel->findChild<QLabel *>(QStringLiteral("historyLookText"));
    auto *pc = panel->findChild<QLineEdit *>(QStringLiteral("registerPC"));
    auto *a = panel->findChild<QLineEdit *>(QStringLiteral("registerA"));
    auto *memory = panel->findChild<QTableView *>(QStringLiteral("memory"));
    auto *instructions = panel->findChild<QTreeView *>(QStringLiteral("instructions"));
    QVERIFY(view && look && lookText && pc && a && memory && instructions);
    const auto byte3000 = [memory] { return memory->model()->index(0x300, 0).data().toString(); };
    const auto firstInstruction = [instructions] {
        const QAbstractItemModel *m = instructions->model();
        QStringList cells;
        for (int c = 1; c < m->columnCount(); ++c) // after the marks' column
            cells << m->index(0, c).data().toString();
        return cells.join(QLatin1Char(' '));
    };
    QVERIFY(look->isHidden());
    QCOMPARE(pc->text(), QStringLiteral("4005"));
    QCOMPARE(byte3000(), QStringLiteral("02"));
    const QString statusBefore = status();

    struct Row {
        int row;
        const char *pc, *a, *stored;
        QString said;
    };
    const Row rows[] = {
        {3, "4002", "01", "00",
         QStringLiteral("Before 4002 STA 3000H, 4 instructions back: only shown, nothing is changed.")},
        {0, "4002", "02", "01", QStringLiteral("Before 4002 STA 3000H, 1 instruction back")},
        {4, "4000", "00", "00", QStringLiteral("Before 4000 MVI A,01H, 5 instructions back")},
    };
    for (const Row &r : rows) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(r.row, 0)).center());
        QVERIFY(!look->isHidden());
        QVERIFY2(lookText->text().startsWith(r.said), qPrintable(lookText->text()));
        QCOMPARE(lookText->accessibleName(), lookText->text());
        QCOMPARE(pc->text(), QLatin1String(r.pc));
        QCOMPARE(a->text(), QLatin1String(r.a));
        QCOMPARE(byte3000(), QLatin1String(r.stored));
        QVERIFY2(firstInstruction().startsWith(QLatin1String(r.pc)), qPrintable(firstInstruction()));
        QVERIFY(a->isReadOnly());
        QVERIFY(!(memory->model()->flags(memory->model()->index(0x300, 0)) & Qt::ItemIsEditable));
    }
    // Nothing changed: the Registers box, the history, the status line.
    QCOMPARE(registersBox(dlg), after[4]);
    QCOMPARE(view->model()->rowCount(), 5);
    QCOMPARE(status(), statusBefore);

    QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("historyShowNow")), Qt::LeftButton);
    QVERIFY(look->isHidden());
    QCOMPARE(pc->text(), QStringLiteral("4005"));
    QCOMPARE(a->text(), QStringLiteral("02"));
    QCOMPARE(byte3000(), QStringLiteral("02"));
    QVERIFY(!a->isReadOnly());
    QVERIFY(memory->model()->flags(memory->model()->index(0x300, 0)) & Qt::ItemIsEditable);

    // The arrow keys choose too; Esc while looking returns to now and
    // leaves the keyboard in the list.
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    QVERIFY2(look->isHidden(), "a current row the list sets is no choice");
    QTest::keyClick(view, Qt::Key_Down);
    QVERIFY(!look->isHidden());
    QVERIFY2(lookText->text().startsWith(QStringLiteral("Before 4006 JMP 4002H, 2 instructions back")),
             qPrintable(lookText->text()));
    QCOMPARE(pc->text(), QStringLiteral("4006"));
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(look->isHidden());
    QCOMPARE(pc->text(), QStringLiteral("4005"));
    QVERIFY(view->hasFocus());

    // A step goes on from now, not from the row looked at.
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(pc->text(), QStringLiteral("4000"));
    step(1);
    QVERIFY(look->isHidden());
    QCOMPARE(pc->text(), QStringLiteral("4006"));
    QCOMPARE(a->text(), QStringLiteral("03"));
    QCOMPARE(view->model()->rowCount(), 6);
}

// With the size set to 0 the history is off: Step Back says so, the list
// stays empty and Go Back to Here cannot be pressed.
void HistoryTest::historySizeZeroTurnsTheHistoryOff()
{
    destroyWindow();
    QSettings().setValue(QStringLiteral("debugger/historySize"), 0);
    makeWindow();
    load(LOOP, 0x4000);
    QTest::keyClick(dlg, Qt::Key_F9);
    const QStringList after = step(2);
    QTest::keyClick(dlg, Qt::Key_F11, Qt::ShiftModifier);
    QCOMPARE(status(), QStringLiteral("The history is off: there is nothing to step back."));
    QCOMPARE(registersBox(dlg), after[1]);
    QCOMPARE(historyModel()->rowCount(), 0);
    QVERIFY(!dlg->debugger()->findChild<QPushButton *>(QStringLiteral("historyGoBack"))->isEnabled());
}

// Debug > History Size...: the number typed bounds what can be undone at
// once, 0 turns the history off, and the number is there at the next start.
void HistoryTest::historySizeFromTheMenuIsAppliedAndKept()
{
    const auto setSize = [this](const QString &typed) {
        onModal([typed](QWidget *box) {
            auto *field = box->findChild<QSpinBox *>();
            QVERIFY(field);
            field->selectAll();
            QTest::keyClicks(field, typed);
            QTest::keyClick(box, Qt::Key_Return);
        });
        dlg->action(ID_DEBUG_HISTORY_SIZE)->trigger();
    };
    load(LOOP, 0x4000);
    QTest::keyClick(dlg, Qt::Key_F9);
    setSize(QStringLiteral("2"));
    const QStringList after = step(4);
    dlg->action(ID_DEBUG_BACK_TO_BREAK)->trigger();
    QCOMPARE(status(), QStringLiteral("Stepped back to 4003 (2 instructions undone; 0 left)"));
    QCOMPARE(registersBox(dlg), after[1]);

    setSize(QStringLiteral("0"));
    step(1);
    QTest::keyClick(dlg, Qt::Key_F11, Qt::ShiftModifier);
    QCOMPARE(status(), QStringLiteral("The history is off: there is nothing to step back."));

    setSize(QStringLiteral("3"));
    destroyWindow();
    QCOMPARE(QSettings().value(QStringLiteral("debugger/historySize")).toInt(), 3);
    makeWindow();
    load(LOOP, 0x4000);
    step(5);
    dlg->action(ID_DEBUG_BACK_TO_BREAK)->trigger();
    QCOMPARE(status(), QStringLiteral("Stepped back to 4003 (3 instructions undone; 0 left)"));
}

int main(int argc, char **argv)
{
    SimulatorApp app(argc, argv);
    HistoryTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "history_test.moc"
