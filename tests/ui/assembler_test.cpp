// Checks the assembler panel as a user drives it: a source assembled into
// memory with F7, errors marked on their lines and listed, the line of the
// instruction at PC marked while stepping, a breakpoint set in the margin
// ending a run, unsaved changes asked about, kept as a draft when the window
// goes without asking and back at the next start, sources saved and opened
// as UTF-8, and .asm files loaded through File > Load Program. Every test has a
// fresh TMPDIR and settings.
#include "kitdriver.h"
#include "ui/asmeditor.h"
#include "ui/asmpanel.h"
#include "ui/commands.h"
#include "ui/debugpanel.h"
#include "ui/ledlabel.h"
#include "ui/programfiles.h"
#include "ui/simulatorapp.h"
#include "ui/simulatordialog.h"
#include "ui/sourcefiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QtTest>

#include <csignal>

namespace {

// A loop: MVI at 4000 (line 3), INR at 4002 (line 5) and JMP at 4003
// (line 6); line 4 is a label alone.
const QString LOOP_SOURCE = QStringLiteral("; count up in A\n"
                                           "        ORG  4000H\n"
                                           "START:  MVI  A,1\n"
                                           "LOOP:\n"
                                           "        INR  A\n"
                                           "        JMP  LOOP\n"
                                           "        END  START\n");

} // namespace

class AssemblerTest : public KitWindowTest {
    Q_OBJECT
public:
    AssemblerTest()
        : KitWindowTest(QStringList())
    {}

private slots:
    void init();
    void cleanup();

    void f7AssemblesIntoMemoryAndTheImage();
    void errorsAreMarkedOnTheirLinesAndChangeNothing();
    void pcLineFollowsSteps();
    void marginBreakpointEndsARun();
    void unsavedChangesAreAskedAbout_data();
    void unsavedChangesAreAskedAbout();
    void quittingWithUnsavedChangesAsks();
    void unsavedChangesOutliveATerminationRequest();
    void theOpenPanelAndItsSourceComeBack();
    void f8GivesTheKeyboardToTheEditorAndBack();
    void sourcesSaveAndOpenAsUtf8();
    void loadProgramAssemblesASource_data();
    void loadProgramAssemblesASource();
    void examplesOpenAsSources();

private:
    AsmPanel *panel() const { return dlg->assembler(); }
    AsmEditor *editor() const { return panel()->findChild<AsmEditor *>(QStringLiteral("asmEditor")); }
    QListWidget *diagnosticList() const
    {
        return panel()->findChild<QListWidget *>(QStringLiteral("asmDiagnostics"));
    }
    QString status() const { return dlg->statusBar()->currentMessage(); }
    // Opens the panel with F8 and puts `source` in its editor.
    void write(const QString &source);
    QByteArray memory(std::uint16_t at, int count) { return readBytes(dlg, tmp->path(), at, count); }
    QByteArray image() const
    {
        QFile f(tmp->filePath(QStringLiteral("Tavro.mem")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // PC as the Registers box shows it.
    QString pc();
    // A click in the breakpoint margin beside `line` (from 1).
    void clickMargin(int line);
    // Answers the next modal box (the unsaved-changes question) with `button`.
    void answer(QMessageBox::StandardButton button);

    // A new window on the same settings and TMPDIR, as the next start of the kit.
    void restart();
    // Ends the window as a termination request does.
    void terminate();
    QString asked; // the text of the last box answered
};

void AssemblerTest::init()
{
    QVERIFY(enterFreshFolder());
    makeWindow();
    asked.clear();
}

void AssemblerTest::cleanup()
{
    // Nothing left to ask about as the window goes.
    editor()->setModified(false);
    destroyWindow();
    leaveFreshFolder();
}

void AssemblerTest::restart()
{
    destroyWindow();
    makeWindow();
}

void AssemblerTest::terminate()
{
    SimulatorDialog::closeOnQuitSignals();
    std::raise(SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->isVisible(), 2000); // handled on the next poll
    std::signal(SIGTERM, SIG_DFL);
}

void AssemblerTest::write(const QString &source)
{
    if (panel()->isHidden())
        QTest::keyClick(dlg, Qt::Key_F8);
    QVERIFY(panel()->isVisible());
    editor()->setText(source);
}

QString AssemblerTest::pc()
{
    const QString text = registersBox(dlg);
    const qsizetype at = text.indexOf(QStringLiteral("P = "));
    return at < 0 ? QString() : text.mid(at + 4, 4);
}

void AssemblerTest::clickMargin(int line)
{
    AsmEditor *ed = editor();
    ed->ensureLineVisible(line - 1);
    const auto position = ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line - 1);
    const auto y = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0, position));
    const int x = ed->marginWidth(AsmEditor::LineNumbers) + ed->marginWidth(AsmEditor::Breakpoints) / 2;
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(x, y + ed->textHeight(line - 1) / 2));
}

void AssemblerTest::answer(QMessageBox::StandardButton button)
{
    onModal([this, button](QWidget *box) {
        auto *message = qobject_cast<QMessageBox *>(box);
        if (!message) {
            box->close();
            return;
        }
        asked = message->text();
        message->button(button)->click();
    });
}

void AssemblerTest::f7AssemblesIntoMemoryAndTheImage()
{
    write(QString());
    // The kit's keys are text in the editor; F7 is still the window's.
    editor()->setFocus();
    QTest::keyClicks(editor(), QStringLiteral("\tMVI A,5"));
    QCOMPARE(editor()->text(), QStringLiteral("        MVI A,5")); // Tab indents with blanks
    QCOMPARE(ledOf(dlg)->text(), QStringLiteral("TAVRO"));
    editor()->setText(LOOP_SOURCE);
    QTest::keyClick(editor(), Qt::Key_F7);
    QCOMPARE(status(), QStringLiteral("Assembled untitled.asm: 6 bytes, 4000\u20134005, start 4000"));
    const QByteArray program("\x3E\x01\x3C\xC3\x02\x40", 6);
    QCOMPARE(memory(0x4000, 6), program);
    // The image follows at once, as after any load.
    QCOMPARE(image().mid(0x4000, 6), program);
    QVERIFY(pc().startsWith(QStringLiteral("4000")));
    const QString listing = panel()->findChild<QPlainTextEdit *>(QStringLiteral("asmListing"))->toPlainText();
    QVERIFY2(listing.contains(QStringLiteral("4003  C3 02 40")), qPrintable(listing));
    QCOMPARE(diagnosticList()->count(), 0);
    // Esc gives the keys back to the kit.
    QTest::keyClick(editor(), Qt::Key_Escape);
    QVERIFY(!dlg->panelHolds(QApplication::focusWidget()));
    type(dlg, QStringLiteral("ESC S"));
    QCOMPARE(ledOf(dlg)->text(), QStringLiteral("SUBSTUT?"));

    // The listing follows the next assembly.
    editor()->setText(QString(LOOP_SOURCE).replace(QStringLiteral("MVI  A,1"), QStringLiteral("MVI  A,7")));
    dlg->command(ID_FILE_ASSEMBLE);
    QCOMPARE(memory(0x4000, 2), QByteArray("\x3E\x07", 2));
    QVERIFY(panel()
                ->findChild<QPlainTextEdit *>(QStringLiteral("asmListing"))
                ->toPlainText()
                .contains(QStringLiteral("4000  3E 07")));
}

void AssemblerTest::errorsAreMarkedOnTheirLinesAndChangeNothing()
{
    write(LOOP_SOURCE);
    dlg->command(ID_FILE_ASSEMBLE);
    const QByteArray before = memory(0x4000, 8);
    const QByteArray imageBefore = image();

    // Two errors and a warning: the kit does not emulate HLT.
    write(QStringLiteral("        ORG  4000H\n"
                         "        MOV  A,05H\n"
                         "        HLT\n"
                         "        JMP  LOPP\n"
                         "LOOP:   MVI  B,2\n"));
    dlg->command(ID_FILE_ASSEMBLE);
    QVERIFY2(status().startsWith(QStringLiteral("untitled.asm: 2 errors; the first, at line 2: ")),
             qPrintable(status()));
    QCOMPARE(memory(0x4000, 8), before);
    QCOMPARE(image(), imageBefore);

    AsmEditor *ed = editor();
    QVERIFY2(ed->messagesAt(2).startsWith(QStringLiteral("error: ")), qPrintable(ed->messagesAt(2)));
    QVERIFY2(ed->messagesAt(3).startsWith(QStringLiteral("warning: ")), qPrintable(ed->messagesAt(3)));
    QVERIFY2(ed->messagesAt(4).contains(QStringLiteral("did you mean LOOP?")), qPrintable(ed->messagesAt(4)));
    QCOMPARE(ed->messagesAt(1), QString());
    QCOMPARE(ed->messagesAt(5), QString());
    // The margin's signs are on those lines and no other.
    const int signs = 1 << 3 | 1 << 4; // errors and warnings
    for (int line = 1; line <= 5; ++line)
        QCOMPARE((ed->markersAtLine(line - 1) & signs) != 0, line >= 2 && line <= 4);
    // The error's text is underlined: LOPP, columns 14 to 17 of line 4.
    const auto lopp = ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 3) + 13;
    QVERIFY(ed->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, 8, lopp) != 0);
    QVERIFY(ed->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, 8, lopp - 2) == 0);

    // Listed in line order; choosing one puts the cursor at its line and column.
    QListWidget *list = diagnosticList();
    QCOMPARE(list->count(), 3);
    QVERIFY2(list->item(2)->text().startsWith(QStringLiteral("4:14: error: LOPP")),
             qPrintable(list->item(2)->text()));
    list->setFocus();
    list->setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Return);
    int line = -1, index = -1;
    ed->getCursorPosition(&line, &index);
    QCOMPARE(line, 3);
    QCOMPARE(index, 13);
    QVERIFY(ed->hasFocus());
}

void AssemblerTest::pcLineFollowsSteps()
{
    write(LOOP_SOURCE);
    dlg->command(ID_FILE_ASSEMBLE);
    // END START has set PC.
    QCOMPARE(pc(), QStringLiteral("4000"));
    QCOMPARE(editor()->pcLine(), 3);
    QTest::mouseClick(ledOf(dlg), Qt::LeftButton); // the keys back to the kit
    type(dlg, QStringLiteral("ESC G CR S CR 4 0 0 0 CR"));
    // PC's line, step by step from MVI: INR, JMP, INR again, JMP again.
    const struct {
        const char *pc;
        int line;
    } steps[] = {{"4002", 5}, {"4003", 6}, {"4002", 5}, {"4003", 6}};
    bool first = true;
    for (const auto &step : steps) {
        if (!first)
            type(dlg, QStringLiteral("CR"));
        first = false;
        QCOMPARE(pc(), QString::fromLatin1(step.pc));
        QCOMPARE(editor()->pcLine(), step.line);
    }
    // An edit leaves the lines without addresses until the next assembly.
    editor()->insertAt(QStringLiteral("; moved\n"), 0, 0);
    QCOMPARE(editor()->pcLine(), 0);
}

void AssemblerTest::marginBreakpointEndsARun()
{
    write(LOOP_SOURCE);
    // No addresses before the source is assembled.
    clickMargin(6);
    QVERIFY2(status().startsWith(QStringLiteral("Assemble the source first")), qPrintable(status()));
    dlg->command(ID_FILE_ASSEMBLE);

    // On a label alone, the breakpoint goes to the instruction after it.
    clickMargin(4);
    QVERIFY(editor()->hasBreakpoint(5));
    QVERIFY(!editor()->hasBreakpoint(4));
    QCOMPARE(breakpointsLine(dlg), QStringLiteral("Breakpoints: 4002"));
    // Past the last instruction there is nothing to stop at.
    clickMargin(7);
    QCOMPARE(status(), QStringLiteral("No instruction at or after line 7 to stop at."));

    QTest::mouseClick(ledOf(dlg), Qt::LeftButton);
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR"));
    // The ending with its figures, as every run ending has them.
    QCOMPARE(status(),
             QStringLiteral(
                 "Breakpoint at 4002 \u00B7 1 instruction \u00B7 7 T-states \u00B7 0.000002 s at 3.072 MHz"));
    QCOMPARE(editor()->pcLine(), 5);

    // A second click clears it: the run goes on until ESC.
    clickMargin(5);
    QVERIFY(!editor()->hasBreakpoint(5));
    QCOMPARE(breakpointsLine(dlg), QStringLiteral("Breakpoints: none"));
    QTest::mouseClick(ledOf(dlg), Qt::LeftButton);
    QTimer::singleShot(200, dlg, [this] { dlg->press(Key::Esc); });
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR"));
    QVERIFY2(status().startsWith(QStringLiteral("Interrupted at ")), qPrintable(status()));
    QVERIFY(editor()->pcLine() == 5 || editor()->pcLine() == 6);
}

void AssemblerTest::unsavedChangesAreAskedAbout_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("saved");
    QTest::newRow("cancel keeps the source") << int(QMessageBox::Cancel) << false << false;
    QTest::newRow("discard drops it") << int(QMessageBox::Discard) << true << false;
    QTest::newRow("save writes it first") << int(QMessageBox::Save) << true << true;
}

void AssemblerTest::unsavedChangesAreAskedAbout()
{
    QFETCH(int, button);
    QFETCH(bool, replaced);
    QFETCH(bool, saved);
    const QString path = tmp->filePath(QStringLiteral("prog.asm"));
    write(QStringLiteral("        NOP\n"));
    SourceFiles *files = panel()->files();
    QVERIFY(files->saveTo(path));
    editor()->append(QStringLiteral("        RST 1\n"));
    QVERIFY(files->modified());

    answer(static_cast<QMessageBox::StandardButton>(button));
    dlg->command(ID_FILE_NEW_SOURCE);
    QCOMPARE(asked, QStringLiteral("prog.asm has changes that are not saved."));
    QCOMPARE(editor()->text().isEmpty(), replaced);
    QCOMPARE(files->name(), replaced ? QStringLiteral("untitled.asm") : QStringLiteral("prog.asm"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().contains("RST 1"), saved);

    // Without changes nothing is asked.
    asked.clear();
    editor()->setModified(false);
    QVERIFY(files->openPath(path));
    QCOMPARE(asked, QString());
}

void AssemblerTest::quittingWithUnsavedChangesAsks()
{
    write(QStringLiteral("        NOP\n"));
    answer(QMessageBox::Cancel);
    dlg->command(ID_FILE_EXIT);
    QCOMPARE(asked, QStringLiteral("untitled.asm has changes that are not saved."));
    QVERIFY(dlg->isVisible());

    answer(QMessageBox::Discard);
    dlg->command(ID_FILE_EXIT);
    QVERIFY(!dlg->isVisible());
}

// A termination request asks nobody: the unsaved source, a new one or a
// file's, is back at the next start in the open panel, under its name and
// still unsaved; saving it, or discarding it when asked, leaves no draft.
void AssemblerTest::unsavedChangesOutliveATerminationRequest()
{
    const QString path = tmp->filePath(QStringLiteral("loop.asm"));
    write(LOOP_SOURCE);
    QVERIFY(panel()->files()->saveTo(path));
    editor()->append(QStringLiteral("; more\n"));
    QVERIFY(panel()->files()->modified());
    terminate();

    restart();
    QVERIFY(panel()->isVisible());
    QCOMPARE(editor()->text(), LOOP_SOURCE + QStringLiteral("; more\n"));
    QVERIFY(panel()->files()->modified());
    QCOMPARE(panel()->files()->path(), QFileInfo(path).absoluteFilePath());
    QCOMPARE(status(), QStringLiteral("loop.asm is back with the changes that were not saved."));
    QFile onDisk(path);
    QVERIFY(onDisk.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(onDisk.readAll()), LOOP_SOURCE); // the file as it was saved

    // Discarded when asked: the next start has the file as saved.
    answer(QMessageBox::Discard);
    dlg->command(ID_FILE_EXIT);
    QVERIFY(!SourceFiles::hasDraft());
    restart();
    QCOMPARE(editor()->text(), LOOP_SOURCE);
    QVERIFY(!panel()->files()->modified());

    // A new source, killed a moment after typing (the draft follows the
    // edits by itself), then saved at the next start: no draft after.
    dlg->command(ID_FILE_NEW_SOURCE);
    editor()->setText(QStringLiteral("        HLT\n"));
    QTRY_VERIFY(SourceFiles::hasDraft());
    terminate();
    restart();
    QCOMPARE(editor()->text(), QStringLiteral("        HLT\n"));
    QCOMPARE(panel()->files()->name(), QStringLiteral("untitled.asm"));
    QVERIFY(panel()->files()->saveTo(tmp->filePath(QStringLiteral("halt.asm"))));
    QVERIFY(!SourceFiles::hasDraft());
}

// The panel left open comes back open with the source file last in it; left
// closed, it stays closed.
void AssemblerTest::theOpenPanelAndItsSourceComeBack()
{
    const QString path = tmp->filePath(QStringLiteral("loop.asm"));
    write(LOOP_SOURCE);
    QVERIFY(panel()->files()->saveTo(path));
    dlg->command(ID_FILE_EXIT);
    restart();
    QVERIFY(panel()->isVisible());
    QCOMPARE(editor()->text(), LOOP_SOURCE);
    QCOMPARE(panel()->files()->path(), QFileInfo(path).absoluteFilePath());
    QVERIFY2(!panel()->isAncestorOf(QApplication::focusWidget()), "the kit keeps the keyboard at start");

    QTest::keyClick(dlg, Qt::Key_F8);
    QVERIFY(panel()->isHidden());
    dlg->command(ID_FILE_EXIT);
    restart();
    QVERIFY(panel()->isHidden());
}

// F8 opens the panel with the keyboard in the editor, so what is typed is
// source, not keys of the kit; F8 again gives the keyboard back to the kit.
void AssemblerTest::f8GivesTheKeyboardToTheEditorAndBack()
{
    const QString shown = ledOf(dlg)->text();
    QTest::keyClick(dlg, Qt::Key_F8);
    QVERIFY(panel()->isVisible());
    QVERIFY(editor()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("MVI A,5"));
    QCOMPARE(editor()->text(), QStringLiteral("MVI A,5"));
    QCOMPARE(ledOf(dlg)->text(), shown);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    QVERIFY(panel()->isHidden());
    typeAtDesktop(QStringLiteral("ESC"));
    QCOMPARE(ledOf(dlg)->text(), QStringLiteral("COMAND="));
}

void AssemblerTest::sourcesSaveAndOpenAsUtf8()
{
    const QString text = QStringLiteral("; Zähler \u2013 counts\n        MVI  A,'A'\n");
    write(text);
    const QString path = tmp->filePath(QStringLiteral("zähler.asm"));
    QVERIFY(panel()->files()->saveTo(path));
    QCOMPARE(status(), QStringLiteral("Saved zähler.asm."));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), text.toUtf8());
    file.close();

    dlg->command(ID_FILE_NEW_SOURCE);
    QCOMPARE(editor()->text(), QString());
    QVERIFY(panel()->files()->openPath(path));
    QCOMPARE(editor()->text(), text);
    QVERIFY(!panel()->files()->modified());
    QCOMPARE(SourceFiles::recent(), QStringList{path});
    // Recent Sources opens it again.
    dlg->command(ID_FILE_NEW_SOURCE);
    QMenu *recent = panel()->files()->recentMenu();
    emit recent->aboutToShow();
    QCOMPARE(recent->actions().size(), 1);
    recent->actions().first()->trigger();
    QCOMPARE(editor()->text(), text);

    // A file that is not UTF-8 is refused and the editor keeps its source.
    const QString latin1 = tmp->filePath(QStringLiteral("latin1.asm"));
    QFile bad(latin1);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("; Z\xE4hler\n");
    bad.close();
    QVERIFY(!panel()->files()->openPath(latin1));
    QCOMPARE(status(), QStringLiteral("cannot open latin1.asm: it is not UTF-8 text"));
    QCOMPARE(editor()->text(), text);
}

void AssemblerTest::loadProgramAssemblesASource_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("told");
    QTest::newRow("good") << QByteArray("        ORG 4010H\nGO:     MVI A,42H\n        END GO\n") << true
                          << QStringLiteral("Assembled prog.asm: 2 bytes, 4010\u20134011, start 4010");
    QTest::newRow("errors") << QByteArray(
                                   "        ORG 4010H\n        MVI A,42H\n        MVI Q,1\n        DB 300\n")
                            << false << QStringLiteral("prog.asm: 2 errors; the first, at line 3: ");
}

void AssemblerTest::loadProgramAssemblesASource()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, loads);
    QFETCH(QString, told);
    const QString path = tmp->filePath(QStringLiteral("prog.asm"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(source);
    file.close();
    // As File > Load Program, a drop and the command line load it.
    QCOMPARE(filesOf(dlg)->loadFile(path), loads);
    QVERIFY2(status().startsWith(told), qPrintable(status()));
    QCOMPARE(memory(0x4010, 2), loads ? QByteArray("\x3E\x42", 2) : QByteArray(2, '\0'));
    QCOMPARE(pc() == QStringLiteral("4010"), loads);
}

void AssemblerTest::examplesOpenAsSources()
{
    dlg->action(ID_FILE_EXAMPLE)->trigger();
    QVERIFY(panel()->isVisible());
    QCOMPARE(panel()->files()->name(), QStringLiteral("add-carry.asm"));
    QVERIFY(editor()->text().contains(QStringLiteral("ADD  M")));
    QVERIFY2(status().startsWith(QStringLiteral("Assembled add-carry.asm: ")), qPrintable(status()));
    QVERIFY2(status().contains(QStringLiteral("start 4000. Run it with ESC G CR CR 4000 CR")),
             qPrintable(status()));
    QTest::mouseClick(ledOf(dlg), Qt::LeftButton);
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR"));
    QCOMPARE(memory(0x4102, 2), QByteArray("\x41\x01", 2));

    // While a program runs an example is refused; the editor keeps its source.
    write(LOOP_SOURCE);
    dlg->command(ID_FILE_ASSEMBLE);
    QTest::mouseClick(ledOf(dlg), Qt::LeftButton);
    QString refused;
    QTimer::singleShot(200, dlg, [&] {
        dlg->command(ID_FILE_EXAMPLE + 1);
        refused = status();
        dlg->press(Key::Esc);
    });
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR"));
    QCOMPARE(refused,
             QStringLiteral("A program is running: press ESC to stop it before loading an example."));
    QCOMPARE(editor()->text(), LOOP_SOURCE);
}

int main(int argc, char **argv)
{
    SimulatorApp app(argc, argv);
    AssemblerTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "assembler_test.moc"
