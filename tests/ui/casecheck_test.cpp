// Checks Tools > Check Against Cases in the window, driven as a user drives
// it: the check leaves the kit's machine as it was, the list shows each
// case of the examples' case files for a right and a wrong program, a
// chosen case sets the machine to its inputs, a bad case file shows the
// reader's sentence, and the case file is remembered. Every test has a
// fresh TMPDIR and settings.
#include "kitdriver.h"
#include "ui/casecheck.h"
#include "ui/casecheckdialog.h"
#include "ui/commands.h"
#include "ui/debugpanel.h"
#include "ui/ledlabel.h"
#include "ui/simulatorapp.h"
#include "ui/simulatordialog.h"

#include "grade/cases.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

namespace {

const QString EXAMPLES = QStringLiteral(TAVRO_EXAMPLES_SRC);
QString caseFile(const char *name) { return EXAMPLES + u'/' + QLatin1String(name); }

// The add-carry example with SUB M (96) where ADD M (86) should be, at 4005.
const std::uint16_t ADD_AT = 0x4005;
const QByteArray SUB_M("\x96", 1);
// JMP 4000 at 4000: never ends.
const QByteArray FOREVER("\xC3\x00\x40", 3);

} // namespace

class CaseCheckTest : public KitWindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void checkLeavesTheMachineAsItWas();
    void listShowsEachCase_data();
    void listShowsEachCase();
    void chosenCaseSetsItsInputs();
    void badCaseFileShowsTheReadersSentence_data();
    void badCaseFileShowsTheReadersSentence();
    void menuAsksForTheFileAndRemembersIt();
    void refusedWhileAProgramRuns();

private:
    // The window of the check, once it has been opened.
    CaseCheckDialog *checker() const { return dlg->findChild<CaseCheckDialog *>(); }
    template <typename T>
    T *part(const char *name) const
    {
        T *w = checker() ? checker()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
        if (!w)
            qFatal("no %s in the check's window", name);
        return w;
    }
    QAbstractItemModel *cases() const { return part<QTreeView>("cases")->model(); }
    QString cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return cases()->index(row, column).data(role).toString();
    }
    // Answers the next modal box, a file dialog, with `path`; `asked` is set
    // once it has.
    void chooseInFileDialog(const QString &path, bool &asked);
    // Tools > Check Against Cases with `path` chosen in its file dialog.
    void checkFromMenu(const QString &path);
    // The add-carry example from File > Examples, with `patch` at `at`.
    void loadAddCarry(std::uint16_t at = 0, const QByteArray &patch = {});
    QByteArray memory() { return readBytes(dlg, tmp->path(), 0, 0x10000); }
    QString display() const { return ledOf(dlg)->text(); }
    QByteArray image() const
    {
        QFile f(tmp->filePath(QStringLiteral("Tavro.mem")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

void CaseCheckTest::init()
{
    QVERIFY(enterFreshFolder());
    makeWindow();
}

void CaseCheckTest::cleanup()
{
    destroyWindow();
    leaveFreshFolder();
}

void CaseCheckTest::chooseInFileDialog(const QString &path, bool &asked)
{
    onModal([path, &asked](QWidget *box) {
        auto *files = qobject_cast<QFileDialog *>(box);
        QVERIFY(files);
        asked = true;
        files->selectFile(path);
        static_cast<QDialog *>(files)->accept(); // QFileDialog's own is protected
    });
}

void CaseCheckTest::checkFromMenu(const QString &path)
{
    bool asked = false;
    chooseInFileDialog(path, asked);
    dlg->action(ID_TOOLS_CHECK_CASES)->trigger();
    QVERIFY(asked);
    QVERIFY(checker() && checker()->isVisible());
}

void CaseCheckTest::loadAddCarry(std::uint16_t at, const QByteArray &patch)
{
    dlg->command(ID_FILE_EXAMPLE); // the first example: 8-bit addition with carry
    if (!patch.isEmpty())
        QVERIFY(putBytes(dlg, tmp->path(), patch, at));
}

// The check runs every case on machines of its own: memory, registers,
// the display and the monitor's place in a command stay as they were.
void CaseCheckTest::checkLeavesTheMachineAsItWas()
{
    loadAddCarry(ADD_AT, SUB_M);
    // Run it (A, HL and the flags change), then look at 4102 with
    // substitute memory, and stay there.
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR ESC S CR CR 4 1 0 2 CR"));
    const QString shown = display();
    QCOMPARE(shown, QStringLiteral("4102  F7"));
    const QByteArray before = memory();
    QCOMPARE(before.size(), 0x10000);
    const QString registers = registersBox(dlg);
    QVERIFY(registers.startsWith(QStringLiteral("A = 01")));

    checkFromMenu(caseFile("add-carry.toml"));
    QCOMPARE(cases()->rowCount(), 4);

    QCOMPARE(display(), shown);
    QCOMPARE(registersBox(dlg), registers);
    QCOMPARE(memory(), before);
    // The monitor goes on where it was: CR shows the next byte.
    dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    type(dlg, QStringLiteral("CR"));
    QCOMPARE(display(), QStringLiteral("4103  01"));
}

void CaseCheckTest::listShowsEachCase_data()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QString>("file");
    // Each row: the case column, then the result column, as shown.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("summary");

    QTest::newRow("the example passes")
        << QByteArray() << QStringLiteral("add-carry.toml")
        << QStringList{"\u2713 no carry", "passed", "\u2713 carry",      "passed",
                       "\u2713 largest",  "passed", "\u2713 sum of 256", "passed"}
        << QStringLiteral("4 of 4 cases passed, 4 of 4 points");
    QTest::newRow("SUB for ADD") << SUB_M << QStringLiteral("add-carry.toml")
                                 << QStringList{"\u2717 no carry",   "4102: expected 46 00, found DE 01",
                                                "\u2717 carry",      "4102: expected 41, found F7",
                                                "\u2717 largest",    "4102: expected FE 01, found 00 00",
                                                "\u2717 sum of 256", "4103: expected 01, found 00"}
                                 << QStringLiteral("0 of 4 cases passed, 0 of 4 points");
    QTest::newRow("never ends") << FOREVER << QStringLiteral("add-carry.toml")
                                << QStringList{"\u2717 no carry",   "did not end within 1,000 instructions",
                                               "\u2717 carry",      "did not end within 1,000 instructions",
                                               "\u2717 largest",    "did not end within 1,000 instructions",
                                               "\u2717 sum of 256", "did not end within 1,000 instructions"}
                                << QStringLiteral("0 of 4 cases passed, 0 of 4 points");
    // Another exercise's cases against this program: the display and the
    // way the run ends are checked too.
    QTest::newRow("another exercise")
        << QByteArray() << QStringLiteral("message.toml")
        << QStringList{"\u2717 the message",
                       "ended at the stop opcode, expected the return to the monitor; display: expected "
                       "\"HELLO 85\", found \"WAIT\"",
                       "\u2717 another message",
                       "ended at the stop opcode, expected the return to the monitor; display: expected "
                       "\"8085\", found \"WAIT\""}
        << QStringLiteral("0 of 2 cases passed, 0 of 2 points");
}

void CaseCheckTest::listShowsEachCase()
{
    QFETCH(QByteArray, patch);
    QFETCH(QString, file);
    QFETCH(QStringList, rows);
    QFETCH(QString, summary);

    loadAddCarry(patch == FOREVER ? 0x4000 : ADD_AT, patch);
    checkFromMenu(caseFile(file.toLatin1().constData()));
    QCOMPARE(part<QLabel>("caseMessage")->text(), summary);
    QStringList shown;
    for (int row = 0; row < cases()->rowCount(); ++row)
        shown << cell(row, CaseCheckModel::CASE) << cell(row, CaseCheckModel::RESULT);
    QCOMPARE(shown, rows);
    // A screen reader hears passed or failed in words, and the sentence.
    for (int row = 0; row < cases()->rowCount(); ++row) {
        const QString name = cell(row, CaseCheckModel::CASE).mid(2);
        const QString result = cell(row, CaseCheckModel::RESULT);
        const bool passed = result == u"passed";
        QCOMPARE(cell(row, CaseCheckModel::CASE, Qt::AccessibleTextRole),
                 name + (passed ? QStringLiteral(": passed") : QStringLiteral(": failed")));
        QCOMPARE(cell(row, CaseCheckModel::RESULT, Qt::AccessibleTextRole),
                 passed ? result : QStringLiteral("failed: ") + result);
    }
}

// A failed case set up from the list: the program as memory held it, the
// case's bytes, the registers as the grader starts them, PC at the start;
// the image follows, the panel opens, and a run gives what the list said;
// corrected, the program passes at Check Again.
void CaseCheckTest::chosenCaseSetsItsInputs()
{
    loadAddCarry(ADD_AT, SUB_M);
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR")); // A, HL and PC change
    QVERIFY(!registersBox(dlg).startsWith(QStringLiteral("A = 00")));
    checkFromMenu(caseFile("add-carry.toml"));

    auto *view = part<QTreeView>("cases");
    view->setCurrentIndex(cases()->index(2, CaseCheckModel::CASE));
    QCOMPARE(cell(2, CaseCheckModel::CASE), QStringLiteral("\u2717 largest"));
    QTest::mouseClick(part<QPushButton>("setUpCase"), Qt::LeftButton);
    QVERIFY(dlg->statusBar()->currentMessage().startsWith(
        QStringLiteral("Case \u201Clargest\u201D is set up, PC at 4000")));

    const QByteArray now = memory();
    QCOMPARE(now.mid(0x4100, 2), QByteArray("\xFF\xFF", 2));
    QCOMPARE(now.at(ADD_AT), SUB_M.at(0));
    QCOMPARE(now.at(0x4102), '\xF7');                            // what the run before left
    QCOMPARE(now.mid(0x4000, 3), QByteArray("\x21\x00\x41", 3)); // LXI H,4100 as loaded
    QCOMPARE(
        registersBox(dlg),
        QStringLiteral("A = 00  F = 00\nB = 00  C = 00\nD = 00  E = 00\nH = 00  L = 00\nP = 4000\nS = 20FF"));
    QCOMPARE(image().mid(0x4100, 2), QByteArray("\xFF\xFF", 2));
    QVERIFY(dlg->debugger()->isVisible());
    QCOMPARE(dlg->debugger()->findChild<QLineEdit *>(QStringLiteral("registerPC"))->text(),
             QStringLiteral("4000"));

    // Stepping starts where the case starts; a run from there ends as the
    // list said.
    dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    type(dlg, QStringLiteral("ESC G CR S CR 4 0 0 0 CR"));
    QCOMPARE(display(), QStringLiteral("4003  7E"));
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR ESC S CR CR 4 1 0 2 CR"));
    QCOMPARE(display(), QStringLiteral("4102  00"));
    type(dlg, QStringLiteral("CR"));
    QCOMPARE(display(), QStringLiteral("4103  00")); // "found 00 00", as the list said

    // The byte corrected, Check Again checks memory as it is now.
    QVERIFY(putBytes(dlg, tmp->path(), QByteArray("\x86", 1), ADD_AT));
    QTest::mouseClick(part<QPushButton>("checkAgain"), Qt::LeftButton);
    QCOMPARE(part<QLabel>("caseMessage")->text(), QStringLiteral("4 of 4 cases passed, 4 of 4 points"));
    QCOMPARE(cell(2, CaseCheckModel::RESULT), QStringLiteral("passed"));
}

void CaseCheckTest::badCaseFileShowsTheReadersSentence_data()
{
    QTest::addColumn<QByteArray>("text"); // none: the file is missing
    QTest::addColumn<QString>("says");
    QTest::newRow("short address") << QByteArray("title = \"t\"\n\n[[case]]\nname = \"a\"\n"
                                                 "memory = { \"410\" = \"12\" }\n")
                                   << QStringLiteral("bad.toml line 5: memory address \"410\"");
    QTest::newRow("no cases") << QByteArray("title = \"t\"\n") << QStringLiteral("bad.toml: no cases");
    QTest::newRow("missing") << QByteArray() << QStringLiteral("cannot read ");
}

void CaseCheckTest::badCaseFileShowsTheReadersSentence()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, says);
    loadAddCarry();
    // A good file first: a bad one after it empties the list.
    checkFromMenu(caseFile("add-carry.toml"));
    QCOMPARE(cases()->rowCount(), 4);

    const QString path = tmp->filePath(QStringLiteral("bad.toml"));
    if (!text.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    CaseFile unused;
    std::string reader;
    QVERIFY(!readcases(QFile::encodeName(path).toStdString(), unused, reader));
    checker()->check(path);
    const QString shown = part<QLabel>("caseMessage")->text();
    QCOMPARE(shown, QString::fromStdString(reader));
    QVERIFY2(shown.contains(says), qPrintable(shown));
    QCOMPARE(part<QLabel>("caseMessage")->accessibleName(), shown);
    QCOMPARE(cases()->rowCount(), 0);
    QVERIFY(!part<QPushButton>("setUpCase")->isEnabled());
}

// Tools > Check Against Cases from the keyboard; the file chosen is
// offered again after a restart.
void CaseCheckTest::menuAsksForTheFileAndRemembersIt()
{
    loadAddCarry();
    const QString path = caseFile("add-carry.toml");
    bool asked = false;
    chooseInFileDialog(path, asked);
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    QTest::keyClick(dlg, 't', Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), 'c');
    QTRY_VERIFY(asked);
    QTRY_VERIFY(checker() && checker()->isVisible());
    QCOMPARE(cases()->rowCount(), 4);

    dlg->reject();
    destroyWindow();
    makeWindow();
    QString offered;
    onModal([&](QWidget *box) {
        auto *files = qobject_cast<QFileDialog *>(box);
        QVERIFY(files);
        offered = files->selectedFiles().value(0);
        files->reject();
    });
    dlg->action(ID_TOOLS_CHECK_CASES)->trigger();
    QCOMPARE(offered, path);
    QVERIFY(!checker()->isVisible()); // nothing chosen, nothing checked
}

// While a program runs the check and the setting up of a case are refused,
// and the running program goes on.
void CaseCheckTest::refusedWhileAProgramRuns()
{
    loadAddCarry();
    checkFromMenu(caseFile("add-carry.toml"));
    QVERIFY(putBytes(dlg, tmp->path(), FOREVER, 0x4000));
    QString fromMenu, fromWindow, fromSetUp;
    bool boxOpened = false;
    QTimer::singleShot(100, dlg, [&] {
        checker()->hide();
        dlg->action(ID_TOOLS_CHECK_CASES)->trigger();
        boxOpened = QApplication::activeModalWidget() != nullptr;
        fromMenu = dlg->statusBar()->currentMessage();
        checker()->check(caseFile("add-carry.toml"));
        fromWindow = part<QLabel>("caseMessage")->text();
        QTest::mouseClick(part<QPushButton>("setUpCase"), Qt::LeftButton);
        fromSetUp = part<QLabel>("caseMessage")->text();
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR")); // returns when the run has ended
    QVERIFY(!boxOpened);
    QCOMPARE(fromMenu,
             QStringLiteral("A program is running: press ESC to stop it before checking it against cases."));
    QCOMPARE(fromWindow,
             QStringLiteral("A program is running: press ESC to stop it before checking it against cases."));
    QCOMPARE(fromSetUp,
             QStringLiteral("A program is running: press ESC to stop it before setting up a case."));
    QVERIFY(dlg->statusBar()->currentMessage().startsWith(QStringLiteral("Interrupted at ")));
    // The case was not set up: 4100 holds the example's 9C, not "no carry"'s 12.
    QCOMPARE(memory().at(0x4100), '\x9C');
}

int main(int argc, char **argv)
{
    SimulatorApp app(argc, argv);
    CaseCheckTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "casecheck_test.moc"
