// Checks the window's tools around the kit, driven as a user drives them:
// the Debug menu and the panel's buttons against the kit's own keys, the
// status bar that shows a run's ending whole, the trace log viewer, File >
// Recent Programs and the name Save Program offers, the refusal of a text
// file, and the help window. Every test has a fresh TMPDIR and settings,
// on a screen that holds the window at 300 %.
#include "core/files/image.h"
#include "core/trace/logtail.h"
#include "kitdriver.h"
#include "monitor/monitor.h"
#include "ui/commands.h"
#include "ui/debugpanel.h"
#include "ui/kitview.h"
#include "ui/ledlabel.h"
#include "ui/programfiles.h"
#include "ui/simulatorapp.h"
#include "ui/simulatordialog.h"
#include "ui/statusline.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeView>
#include <QUrl>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// 4000: MVI A,41; CALL 2078 (show A); JMP 081C (back to the monitor).
const QByteArray SHOW_A = QByteArray::fromHex("3E41CD7820C31C08");
} // namespace

class ToolsTest : public KitWindowTest {
    Q_OBJECT
public:
    ToolsTest()
        : KitWindowTest({QStringLiteral(TAVRO_HELP_DIR)})
    {}

private slots:
    void initTestCase() { QVERIFY2(onLargeScreen(), "run on screen-large.json's screen, as ctest does"); }
    void init();
    void cleanup();

    void debugCommandsAreTheKitsGoAndStep_data();
    void debugCommandsAreTheKitsGoAndStep();
    void toggleBreakpointStopsARunWithItsFigures();
    void hltRunIsShownWholeInTheStatusBar();
    void statusBarShowsKitSpeedAndGrowsWithTheZoom();
    void traceLogShowsTheLogsLastLines();
    void recentProgramsLoadAgainAndAreKept();
    void saveOffersTheNameLastLoaded();
    void textFileIsRefusedUnlessBinaryIsChosen_data();
    void textFileIsRefusedUnlessBinaryIsChosen();
    void helpOpensInTheKitsOwnWindow();

private:
    QString display() const { return ledOf(dlg)->text(); }
    QString status() const { return dlg->statusBar()->currentMessage(); }
    QString log() const
    {
        QFile f(QString::fromStdString(logpath));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void load(const QByteArray &bytes, std::uint16_t at) { QVERIFY(putBytes(dlg, tmp->path(), bytes, at)); }
    QString write(const QString &name, const QByteArray &bytes) const
    {
        QString path = tmp->filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }
    // The texts of File > Recent Programs.
    QStringList recentItems() const;

    UrlRecorder browser;
};

void ToolsTest::init()
{
    QVERIFY(enterFreshFolder());
    browser.opened.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
    makeWindow();
}

void ToolsTest::cleanup()
{
    destroyWindow();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    leaveFreshFolder();
}

QStringList ToolsTest::recentItems() const
{
    auto *menu = dlg->menuBar()->findChild<QMenu *>(QStringLiteral("recentPrograms"));
    if (!menu)
        return {QStringLiteral("no menu")};
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << a->text();
    return texts;
}

// Run from PC and Step, from the menu, their keys and the panel's buttons,
// give what the kit's keys give from the same PC: the display, the status
// with its figures, the registers and the very lines of the log. Reset
// Registers puts PC back to 4000 between the two, memory untouched.
void ToolsTest::debugCommandsAreTheKitsGoAndStep_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<Via>("via");
    const QString go = QStringLiteral("ESC G CR CR 4 0 0 0 CR");
    const QString steps = QStringLiteral("ESC G CR S CR 4 0 0 0 CR CR CR");
    QTest::newRow("Run from PC, menu") << int(ID_DEBUG_RUN) << 1 << go << Via::Menu;
    QTest::newRow("Run from PC, F5") << int(ID_DEBUG_RUN) << 1 << go << Via::Key;
    QTest::newRow("Run from PC, panel") << int(ID_DEBUG_RUN) << 1 << go << Via::Button;
    QTest::newRow("Step, menu") << int(ID_DEBUG_STEP) << 3 << steps << Via::Menu;
    QTest::newRow("Step, F11") << int(ID_DEBUG_STEP) << 3 << steps << Via::Key;
    QTest::newRow("Step, panel") << int(ID_DEBUG_STEP) << 3 << steps << Via::Button;
}

void ToolsTest::debugCommandsAreTheKitsGoAndStep()
{
    QFETCH(int, command);
    QFETCH(int, times);
    QFETCH(QString, keys);
    QFETCH(Via, via);
    const QString start = registersBox(dlg);
    load(SHOW_A, 0x4000);
    if (via == Via::Button)
        QTest::keyClick(dlg, Qt::Key_F9);

    // The keys, once to leave the RET the display entry is served with at
    // 2078 (the log lines show it), then from the registers of the start
    // for what they give.
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR"));
    dlg->action(ID_DEBUG_RESET)->trigger();
    qsizetype logBefore = log().size();
    type(dlg, keys);
    const QString keysDisplay = display(), keysStatus = status(), keysRegisters = registersBox(dlg);
    const QString keysLog = command == ID_DEBUG_RUN ? log() : log().mid(logBefore);
    QVERIFY(!keysLog.isEmpty());
    QVERIFY(keysRegisters != start);

    // Reset Registers: as at start, memory as it was.
    dlg->action(ID_DEBUG_RESET)->trigger();
    QCOMPARE(status(), QString::fromLatin1(REGISTERS_RESET_TEXT));
    QCOMPARE(registersBox(dlg), start);
    QCOMPARE(readBytes(dlg, tmp->path(), 0x4000, static_cast<int>(SHOW_A.size())), SHOW_A);

    // The same from the Debug menu's command.
    type(dlg, QStringLiteral("ESC"));
    logBefore = log().size();
    const Qt::Key key = command == ID_DEBUG_RUN ? Qt::Key_F5 : Qt::Key_F11;
    const char *button = command == ID_DEBUG_RUN ? "debugRun" : "debugStep";
    for (int i = 0; i < times; ++i)
        give(dlg, via, command, key, button);
    QCOMPARE(display(), keysDisplay);
    QCOMPARE(status(), keysStatus);
    QCOMPARE(registersBox(dlg), keysRegisters);
    QCOMPARE(command == ID_DEBUG_RUN ? log() : log().mid(logBefore), keysLog);
}

// Ctrl+B sets a breakpoint at the instruction chosen in the panel (at PC
// with the panel closed); a run that stops there gives the figures any
// ending gives.
void ToolsTest::toggleBreakpointStopsARunWithItsFigures()
{
    load(LOOP, 0x4000);
    QTest::keyClick(dlg, Qt::Key_F9);
    QVERIFY(toggleBreakpointOnRow(dlg, 2)); // JMP at 4003
    QCOMPARE(breakpointsLine(dlg), QStringLiteral("Breakpoints: 4003"));
    QTest::keyClick(dlg, Qt::Key_F5);
    QCOMPARE(status(), QStringLiteral("Breakpoint at 4003 \u00B7 2 instructions \u00B7 11 T-states \u00B7 "
                                      "0.000004 s at 3.072 MHz"));
    QCOMPARE(display(), QStringLiteral("COMAND="));
    // Again: off.
    QVERIFY(toggleBreakpointOnRow(dlg, 0)); // 4003, where PC is now
    QCOMPARE(breakpointsLine(dlg), QStringLiteral("Breakpoints: none"));
    // With the panel closed, at PC.
    QTest::keyClick(dlg, Qt::Key_F9);
    QTest::keyClick(dlg, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(breakpointsLine(dlg), QStringLiteral("Breakpoints: 4003"));
}

// A program that ends in HLT runs on past it: the status bar leads with
// the sentence that says so and names the log, then how the run ended, then
// the figures; the whole text is on the bar, wrapped, and is its tooltip
// and its accessible name.
void ToolsTest::hltRunIsShownWholeInTheStatusBar()
{
    // MVI A,05; HLT; then the kit's return: the program "ran on".
    load(QByteArray::fromHex("3E0576C31C08"), 0x4000);
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR"));
    const QString whole =
        QStringLiteral(
            "HLT at 4002 is not emulated: the likely reason the program ran on past it; end a program "
            "with RST 1, opcode CF (1 such warning, see the log %1) \u00B7 Returned to the monitor "
            "\u00B7 3 instructions \u00B7 21 T-states \u00B7 0.000007 s at 3.072 MHz")
            .arg(QString::fromStdString(logpath));
    QVERIFY(!QString::fromStdString(logpath).isEmpty());
    auto *bar = qobject_cast<StatusLine *>(dlg->statusBar());
    QVERIFY(bar);
    QCOMPARE(status(), whole);
    QCOMPARE(bar->toolTip(), whole);
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(access);
    QCOMPARE(access->text(QAccessible::Name), whole);
    // Wider than the window: it takes more than one line, and the bar is as
    // high as the lines it takes, inside the window.
    QVERIFY(QFontMetrics(bar->font()).horizontalAdvance(whole) > bar->width());
    QVERIFY(bar->heightForWidth(bar->width()) > 2 * QFontMetrics(bar->font()).lineSpacing());
    QVERIFY(bar->height() >= bar->heightForWidth(bar->width()));
    QCOMPARE(bar->geometry().bottom(), dlg->height() - 1);
    QVERIFY(bar->geometry().top() >= ledOf(dlg)->geometry().bottom());
}

// While Kit Speed is on the bar shows the clock and says so; at 200 % the
// menu bar and the status bar grow with the kit; the keypad's caption is
// drawn as text, not greyed.
void ToolsTest::statusBarShowsKitSpeedAndGrowsWithTheZoom()
{
    auto *bar = qobject_cast<StatusLine *>(dlg->statusBar());
    QVERIFY(bar);
    QCOMPARE(bar->kitSpeedText(), QString());
    dlg->action(ID_VIEW_KIT_SPEED)->trigger();
    QCOMPARE(bar->kitSpeedText(), QStringLiteral("3.072 MHz \u00B7 Kit Speed"));
    dlg->action(ID_VIEW_KIT_SPEED)->trigger();
    QCOMPARE(bar->kitSpeedText(), QString());

    const int menuHeight = dlg->menuBar()->height(), barHeight = bar->height();
    const QFont menuFont = dlg->menuBar()->font();
    kitOf(dlg)->setZoom(200);
    QCOMPARE(kitOf(dlg)->zoom(), 200);
    QVERIFY2(dlg->menuBar()->height() >= menuHeight * 3 / 2,
             qPrintable(QStringLiteral("%1 -> %2").arg(menuHeight).arg(dlg->menuBar()->height())));
    QVERIFY(dlg->menuBar()->font().pointSizeF() > menuFont.pointSizeF() * 1.5 ||
            dlg->menuBar()->font().pixelSize() > menuFont.pixelSize() * 3 / 2);
    QVERIFY(bar->height() >= barHeight * 3 / 2);
    // The kit sits between the two.
    QVERIFY(ledOf(dlg)->geometry().top() >= dlg->menuBar()->geometry().bottom());
    QCOMPARE(bar->geometry().bottom(), dlg->height() - 1);
    kitOf(dlg)->actualSize();
    QCOMPARE(dlg->menuBar()->height(), menuHeight);

    auto *caption = dlg->findChild<QGroupBox *>(QStringLiteral("keyboard"));
    QVERIFY(caption);
    QCOMPARE(caption->palette().color(QPalette::Disabled, QPalette::WindowText),
             caption->palette().color(QPalette::Active, QPalette::WindowText));
}

// View > Trace Log: the log's last lines with its path, a search, and its
// folder opened on request; a log of 128 MiB shows its last 10,000 lines.
void ToolsTest::traceLogShowsTheLogsLastLines()
{
    load(SHOW_A, 0x4000);
    type(dlg, QStringLiteral("ESC G CR CR 4 0 0 0 CR"));
    dlg->action(ID_VIEW_TRACE_LOG)->trigger();
    auto *view = dlg->findChild<QDialog *>(QStringLiteral("traceLog"));
    QVERIFY(view);
    QVERIFY(view->isVisible());
    const QString path = QString::fromStdString(logpath);
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("logPath"))->text(), QStringLiteral("Log: ") + path);
    auto *lines = view->findChild<QPlainTextEdit *>(QStringLiteral("logLines"));
    QCOMPARE(lines->toPlainText(), log());
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("logSummary"))->text(),
             QStringLiteral("The whole log: %1 lines.").arg(log().count(u'\n')));

    // Search: found from the end round to the start; or not at all.
    auto *search = view->findChild<QLineEdit *>(QStringLiteral("logSearch"));
    search->setText(QStringLiteral("CALL"));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(lines->textCursor().selectedText(), QStringLiteral("call")); // in any case
    search->setText(QStringLiteral("no such text"));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("searchResult"))->text(), QStringLiteral("Not found"));
    // Typed into the search field, the letters and Enter stayed there.
    QCOMPARE(display(), QStringLiteral("WAITA"));

    QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("openFolder")), Qt::LeftButton);
    QCOMPARE(browser.opened.size(), 1);
    QCOMPARE(QDir(browser.opened.at(0).toLocalFile()), QDir(tmp->path()));

    // A full log: a sparse 128 MiB with its last 20,000 lines written.
    QByteArray tail;
    for (int i = 1; i <= 20000; ++i)
        tail += "line " + QByteArray::number(i) + '\n';
    constexpr off_t SIZE = off_t{128} << 20;
    {
        const int fd = ::open(logpath.c_str(), O_WRONLY | O_TRUNC);
        QVERIFY(fd >= 0);
        QCOMPARE(::ftruncate(fd, SIZE - tail.size()), 0);
        QCOMPARE(::pwrite(fd, tail.constData(), static_cast<std::size_t>(tail.size()), SIZE - tail.size()),
                 static_cast<ssize_t>(tail.size()));
        ::close(fd);
    }
    QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("reload")), Qt::LeftButton);
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("logSummary"))->text(),
             QStringLiteral("The last 10,000 lines of 134,217,728 bytes."));
    QCOMPARE(lines->document()->blockCount(), int(LOGTAIL_LINES) + 1); // the last line feed ends a block
    QVERIFY(lines->toPlainText().startsWith(QStringLiteral("line 10001\n")));
    QVERIFY(lines->toPlainText().endsWith(QStringLiteral("line 20000\n")));
}

// Files loaded go to the top of File > Recent Programs, once each; choosing
// one loads it again; the list is there at the next start.
void ToolsTest::recentProgramsLoadAgainAndAreKept()
{
    QCOMPARE(recentItems(), QStringList{QStringLiteral("No programs loaded yet")});
    const QString a = write(QStringLiteral("a.hex"), ":01400000AA15\n:00000001FF\n");
    const QString b = write(QStringLiteral("b.bin"), QByteArray("\xBB", 1));
    const QString bad = write(QStringLiteral("bad.hex"), "not a record\n");
    QVERIFY(filesOf(dlg)->loadFile(a));
    QVERIFY(filesOf(dlg)->loadFile(b, 0x4001));
    QVERIFY(!filesOf(dlg)->loadFile(bad)); // a file that did not load is not listed
    QCOMPARE(recentItems(), (QStringList{QStringLiteral("&1 b.bin"), QStringLiteral("&2 a.hex")}));
    QVERIFY(filesOf(dlg)->loadFile(a));
    QCOMPARE(recentItems(), (QStringList{QStringLiteral("&1 a.hex"), QStringLiteral("&2 b.bin")}));

    // Chosen from the menu: loaded again (a binary asks its address).
    QCOMPARE(readBytes(dlg, tmp->path(), 0x4000, 1), QByteArray("\xAA", 1));
    auto *menu = dlg->menuBar()->findChild<QMenu *>(QStringLiteral("recentPrograms"));
    onModal([](QWidget *box) { static_cast<QDialog *>(box)->accept(); });
    menu->actions().at(1)->trigger();
    QCOMPARE(status(), QStringLiteral("Loaded b.bin: 1 byte, 4000\u20134000"));
    QCOMPARE(readBytes(dlg, tmp->path(), 0x4000, 1), QByteArray("\xBB", 1));
    QCOMPARE(menu->actions().at(0)->toolTip(), QFileInfo(b).absoluteFilePath());

    dlg->reject();
    destroyWindow();
    makeWindow();
    QCOMPARE(recentItems(), (QStringList{QStringLiteral("&1 b.bin"), QStringLiteral("&2 a.hex")}));
}

// Save Program offers program.hex before any load, then the file last
// loaded (an example by its name).
void ToolsTest::saveOffersTheNameLastLoaded()
{
    const auto offered = [this] {
        QString name;
        onModal([&](QWidget *range) {
            onModal([&](QWidget *box) {
                auto *files = qobject_cast<QFileDialog *>(box);
                name = files ? files->selectedFiles().value(0) : QStringLiteral("no file box");
                box->close();
            });
            static_cast<QDialog *>(range)->accept();
        });
        dlg->command(ID_FILE_SAVE);
        return QFileInfo(name).fileName();
    };
    QCOMPARE(offered(), QStringLiteral("program.hex"));
    const QString a = write(QStringLiteral("lab3.bin"), QByteArray("\x3E\x05", 2));
    QVERIFY(filesOf(dlg)->loadFile(a, 0x4000));
    QCOMPARE(offered(), QStringLiteral("lab3.bin"));
    dlg->command(ID_FILE_EXAMPLE); // its source, assembled
    QCOMPARE(offered(), QStringLiteral("add-carry.hex"));
}

// A text file that is not Intel HEX is refused with a sentence that says so
// and changes nothing, unless the user chooses the file type Binary in the
// Load Program box.
void ToolsTest::textFileIsRefusedUnlessBinaryIsChosen_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QByteArray>("at4000");
    QTest::newRow("All files") << "All files (*)"
                               << "notes.txt is text, not an Intel HEX file, so it was not loaded: a binary "
                                  "program loads from a .bin file or with the file type Binary"
                               << QByteArray(2, '\0');
    QTest::newRow("Binary") << "Binary (*)"
                            << "Loaded notes.txt: 8 bytes, 4000\u20134007" << QByteArray("ab", 2);
}

void ToolsTest::textFileIsRefusedUnlessBinaryIsChosen()
{
    QFETCH(QString, filter);
    QFETCH(QString, told);
    QFETCH(QByteArray, at4000);
    const QString notes = write(QStringLiteral("notes.txt"), "ab cd\nx\n");
    onModal([&](QWidget *box) {
        auto *files = qobject_cast<QFileDialog *>(box);
        QVERIFY(files);
        files->selectNameFilter(filter);
        files->selectFile(notes);
        QMetaObject::invokeMethod(files, "accept");
        // A binary file asks for its address next: 4000 as offered.
        if (filter.startsWith(u'B'))
            onModal([](QWidget *address) { static_cast<QDialog *>(address)->accept(); });
    });
    dlg->command(ID_FILE_LOAD);
    QTRY_COMPARE(status(), told);
    QCOMPARE(readBytes(dlg, tmp->path(), 0x4000, 2), at4000);
}

// F1 shows the help page in the kit's own window, whatever the desktop's
// browser does; its button hands the page to that browser.
void ToolsTest::helpOpensInTheKitsOwnWindow()
{
    QTest::keyClick(dlg, Qt::Key_F1);
    auto *help = dlg->findChild<QDialog *>(QStringLiteral("helpWindow"));
    QVERIFY(help);
    QVERIFY(help->isVisible());
    const QString page = QDir(QStringLiteral(TAVRO_HELP_DIR)).absoluteFilePath(QStringLiteral("Help.html"));
    auto *text = help->findChild<QTextBrowser *>(QStringLiteral("helpBrowser"));
    QCOMPARE(text->source().toLocalFile(), page);
    QVERIFY(text->toPlainText().contains(QStringLiteral("Tavro")));
    QVERIFY(browser.opened.isEmpty());
    QTest::mouseClick(help->findChild<QPushButton *>(QStringLiteral("openInBrowser")), Qt::LeftButton);
    QCOMPARE(browser.opened, QList<QUrl>{QUrl::fromLocalFile(page)});
    // F1 again: the same window, not a second one.
    QTest::keyClick(dlg, Qt::Key_F1);
    QCOMPARE(dlg->findChildren<QDialog *>(QStringLiteral("helpWindow")).size(), 1);
}

int main(int argc, char **argv)
{
    SimulatorApp app(argc, argv);
    ToolsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tools_test.moc"
