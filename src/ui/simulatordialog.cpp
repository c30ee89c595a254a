#include "ui/simulatordialog.h"

#include "core/files/image.h"
#include "ui/asmpanel.h"
#include "ui/boxkeys.h"
#include "ui/casecheckdialog.h"
#include "ui/clockbox.h"
#include "ui/commands.h"
#include "ui/debugpanel.h"
#include "ui/dialogunits.h"
#include "ui/historylist.h"
#include "ui/kitmenubar.h"
#include "ui/kitview.h"
#include "ui/onscreen.h"
#include "ui/programfiles.h"
#include "ui/recentfiles.h"
#include "ui/sourcefiles.h"
#include "ui/statusline.h"
#include "ui/tracelogview.h"
#include "ui/windowhost.h"
#include "ui/windowsettings.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>

#include <csignal>
#include <utility>

namespace {

QString fromDisplay(const std::string &text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// How often a termination request is looked for.
constexpr int QUIT_POLL_MS = 100;

} // namespace

SimulatorDialog::SimulatorDialog(int splashDuration, QStringList helpFolders, WindowHost *kitHost)
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , ownHost(kitHost ? nullptr : std::make_unique<WindowHost>())
    , host(kitHost ? kitHost : ownHost.get())
    , session(host->session())
    , kit(new KitView(this))
    , icon(QStringLiteral(":/tavro.png"))
    , help(this, std::move(helpFolders))
    , files(new ProgramFiles(this, session))
    , splashMs(splashDuration)
{
    buildWindow();
    initDialog();
    settings->restore();
    action(ID_VIEW_DEBUGGER_FLOAT)->setChecked(panel->isFloating());
    // The assembler panel as it was left, with its source; always with
    // changes that were not saved. The keyboard stays with the kit, whose
    // first key is ESC.
    if (SourceFiles::hasDraft() || WindowSettings::assemblerOpen()) {
        asmPanel->files()->restore();
        showAssembler();
        panelMoved();
    }
}

std::atomic<bool> SimulatorDialog::quitRequested{false};
std::atomic<std::atomic<bool> *> SimulatorDialog::activeRun{nullptr};

namespace {
extern "C" void onQuitSignal(int)
{
    SimulatorDialog::quitRequested.store(true);
    if (std::atomic<bool> *stop = SimulatorDialog::activeRun.load())
        stop->store(true);
}
} // namespace

void SimulatorDialog::closeOnQuitSignals()
{
    static_assert(std::atomic<bool>::is_always_lock_free &&
                      std::atomic<std::atomic<bool> *>::is_always_lock_free,
                  "used from a signal handler");
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, onQuitSignal);
}

SimulatorDialog::~SimulatorDialog()
{
    activeRun.store(nullptr);
    quitPoll.stop();
    // The panel's signals as the window's children go would save a
    // half-destroyed panel's place.
    panel->disconnect(this);
    panel->setTask(nullptr);
    panel->setHistorySource(nullptr);
    asmPanel->disconnect(this);
    asmPanel->setTask(nullptr);
    host->disconnect(this);
    std::string why;
    // A failure the closing already reported is not reported twice.
    if (!session.finish(&why) && !saveFailureShown)
        reportSaveFailure(nullptr, why);
}

void SimulatorDialog::reportSaveFailure(QWidget *owner, const std::string &why)
{
    QMessageBox::critical(owner, QStringLiteral("Error - Tavro"),
                          QStringLiteral("The memory image could not be saved to %1:\n%2\n\n"
                                         "What was typed since the last save is lost.")
                              .arg(QString::fromStdString(mempath), QString::fromStdString(why)));
}

// The menu bar over the kit as its template lays it out, the status bar
// under it, and the debugger panel beside it.
void SimulatorDialog::buildWindow()
{
    setWindowTitle(QStringLiteral("Tavro - The 8085 Microprocessor Simulator"));
    setFont(dialogFont());

    menus = new KitMenuBar(this);
    connect(menus, &KitMenuBar::chosen, this, &SimulatorDialog::command);
    const int top = menus->sizeHint().height();
    kit->build(top);
    const QSize kitSize = kit->size();
    menus->setGeometry(0, 0, kitSize.width(), top);
    connect(kit, &KitView::pressed, this, &SimulatorDialog::press);

    // The status bar goes under the kit's own layout, which stays as it is:
    // the window grows by the bar's height.
    status = new StatusLine(this);
    status->setGeometry(0, top + kitSize.height(), kitSize.width(), status->sizeHint().height());
    showStatus(QString());
    connect(host, &WindowHost::told, this, &SimulatorDialog::showStatus);
    connect(files, &ProgramFiles::loaded, this, [this] {
        if (!panel->isHidden())
            panel->refresh();
        asmPanel->showPC();
    });
    recent = new RecentFiles(this);
    recent->attachAfter(action(ID_FILE_SAVE));
    connect(files, &ProgramFiles::fileLoaded, recent, &RecentFiles::add);
    connect(recent, &RecentFiles::chosen, this, [this](const QString &path) {
        files->loadFile(path);
        files->loadPending();
    });

    buildDebugger();
    kit->setFrame(menus, status, dockHost, panel);
    buildAssembler();
    settings = std::make_unique<WindowSettings>(*kit, *panel);
    connect(kit, &KitView::zoomChanged, this, [this] { settings->save(); });
    // The window can grow; the kit keeps its proportions in it.
    kit->refit();
    setAcceptDrops(true);
}

// The panel docks in a main window of its own, embedded beside the kit, so
// the kit's widgets stay where they are in the dialog.
void SimulatorDialog::buildDebugger()
{
    dockHost = new QMainWindow(this);
    dockHost->setWindowFlags(Qt::Widget);
    dockHost->setObjectName(QStringLiteral("debuggerDock"));
    dockHost->setDockOptions(QMainWindow::AnimatedDocks);
    panel = new DebuggerPanel(breakpoints, dockHost);
    dockHost->addDockWidget(Qt::RightDockWidgetArea, panel);
    panel->hide();
    dockHost->hide();

    connect(panel, &DebuggerPanel::topLevelChanged, this, [this] {
        if (!panel->isFloating())
            panel->show();
        if (QAction *floating = action(ID_VIEW_DEBUGGER_FLOAT))
            floating->setChecked(panel->isFloating());
        panelMoved();
    });
    connect(panel, &DebuggerPanel::closed, this, [this] {
        panelMoved();
        activateWindow();
    });
    // An edit in the panel is a completed change of the machine: the image
    // follows it, and a byte or PC the display shows is read afresh, so the
    // next key never stores the old value back.
    connect(panel, &DebuggerPanel::registersEdited, this, [this] { session.machineChanged(); });
    connect(panel, &DebuggerPanel::memoryEdited, this, [this] { session.machineChanged(); });
    connect(panel, &DebuggerPanel::keysToKit, this, [this] {
        activateWindow(); // a floating panel had the keyboard
        kit->takeFocus(Qt::OtherFocusReason);
    });
    connect(panel, &DebuggerPanel::breakpointAsked, this, &SimulatorDialog::toggleBreakpoint);
    connect(panel, &DebuggerPanel::commandAsked, this, &SimulatorDialog::command);
    connect(panel, &DebuggerPanel::backAsked, this, [this](std::size_t back) {
        if (session.backTo(back))
            afterActivity();
    });
}

void SimulatorDialog::toggleBreakpoint(std::uint16_t at)
{
    breakpoints.toggle(at);
    session.setBreakpoints(breakpoints.driverFlags());
    panel->showBreakpoints();
    asmPanel->showBreakpoints();
}

void SimulatorDialog::resetRegisters()
{
    if (!session.resetRegisters())
        return;
    if (!panel->isHidden())
        panel->refresh();
    asmPanel->showPC();
}

void SimulatorDialog::showKitSpeed()
{
    status->showKitSpeed(session.kitSpeed(), QString::fromStdString(mhztext(session.clockKhz())));
}

void SimulatorDialog::showTraceLog()
{
    if (!traceLog) {
        traceLog = new TraceLogView(this, QString::fromStdString(logpath));
        traceLog->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        traceLog->reload();
    }
    traceLog->show();
    traceLog->raise();
    traceLog->activateWindow();
}

// Docked in the debugger panel's place, a tab beside it when both are
// open, so the window stays as wide as with one; either floats on its own.
// It opens closed.
void SimulatorDialog::buildAssembler()
{
    asmPanel = new AsmPanel(breakpoints, dockHost);
    dockHost->addDockWidget(Qt::RightDockWidgetArea, asmPanel);
    dockHost->tabifyDockWidget(panel, asmPanel);
    asmPanel->hide();
    kit->addDockedPanel(asmPanel);
    menus->insertSubmenu(asmPanel->files()->recentMenu(), ID_FILE_SAVE_SOURCE);

    // Whether each is shown, or open under the other one's tab.
    connect(panel, &QDockWidget::visibilityChanged, this, [this](bool shown) { debuggerInFront = shown; });
    connect(asmPanel, &QDockWidget::visibilityChanged, this,
            [this](bool shown) { assemblerInFront = shown; });
    connect(asmPanel, &AsmPanel::topLevelChanged, this, [this] {
        if (!asmPanel->isFloating())
            asmPanel->show();
        panelMoved();
    });
    connect(asmPanel, &AsmPanel::closed, this, [this] {
        panelMoved();
        activateWindow();
    });
    connect(asmPanel, &AsmPanel::told, this, &SimulatorDialog::showStatus);
    connect(asmPanel, &AsmPanel::keysToKit, this, [this] {
        activateWindow(); // a floating panel had the keyboard
        kit->takeFocus(Qt::OtherFocusReason);
    });
    connect(asmPanel, &AsmPanel::breakpointAsked, this, &SimulatorDialog::toggleBreakpoint);
    connect(asmPanel, &AsmPanel::programAssembled, this,
            [this](const QString &name, const ProgramImage &image, const QString &sentence) {
                files->loadImage(name.toStdString(), image, sentence.toStdString());
            });
}

// Opened, the panel takes the keyboard, for the source is typed there;
// closed while it had it, the keyboard goes back to the kit.
void SimulatorDialog::toggleAssembler()
{
    if (!asmPanel->isHidden() && assemblerInFront) {
        const bool hadKeys = asmPanel->isAncestorOf(QApplication::focusWidget());
        asmPanel->hide();
        if (hadKeys)
            kit->takeFocus(Qt::OtherFocusReason);
    } else {
        showAssembler();
        if (asmPanel->isFloating())
            asmPanel->activateWindow();
        asmPanel->takeFocus();
    }
    panelMoved();
}

void SimulatorDialog::showAssembler()
{
    asmPanel->show();
    asmPanel->raise();
    asmPanel->showPC();
}

void SimulatorDialog::openExample(int index)
{
    if (session.refusedWhileRunning(KitSession::FileAction::LoadingExample))
        return;
    const KitExample &example = kitExamples()[static_cast<std::size_t>(index)];
    const QString name = QString::fromUtf8(example.file.data(), static_cast<qsizetype>(example.file.size())) +
                         QStringLiteral(".asm");
    QFile file(QStringLiteral(":/examples/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        session.showProblem(
            QStringLiteral("The example %1 is missing from this build.").arg(name).toStdString());
        return;
    }
    if (asmPanel->isHidden())
        toggleAssembler();
    asmPanel->openExample(name, QString::fromUtf8(file.readAll()),
                          QString::fromStdString(session.exampleHint(example)));
}

// The source commands work on the assembler panel, which opens for them.
void SimulatorDialog::sourceCommand(int id)
{
    if (asmPanel->isHidden())
        toggleAssembler();
    SourceFiles &sources = *asmPanel->files();
    switch (id) {
    case ID_FILE_NEW_SOURCE:
        sources.newSource();
        break;
    case ID_FILE_OPEN_SOURCE:
        sources.open();
        break;
    case ID_FILE_SAVE_SOURCE:
        sources.save();
        break;
    case ID_FILE_SAVE_SOURCE_AS:
        sources.saveAs();
        break;
    case ID_FILE_ASSEMBLE:
        asmPanel->assemble();
        break;
    default:
        break;
    }
}

QAction *SimulatorDialog::action(int commandId) const { return menus->action(commandId); }
QStatusBar *SimulatorDialog::statusBar() const { return status; }
QMenuBar *SimulatorDialog::menuBar() const { return menus; }

void SimulatorDialog::showStatus(const QString &message)
{
    status->say(message);
    kit->statusGrew();
}

void SimulatorDialog::initDialog()
{
    setWindowIcon(icon);
    host->start(kit);
    // The run history, as large as the user set it (0: off), before the
    // panel first reads it.
    session.setHistory(WindowSettings::historySize());
    panel->setTask(session.machine());
    panel->setHistorySource(&session);
    asmPanel->setTask(session.machine());
    // A running program hands the window its events every few milliseconds,
    // so the window repaints, moves and takes ESC while the program runs.
    connect(host, &WindowHost::turn, this, [this] {
        if (!panel->isHidden()) {
            panel->setRunning(true);
            panel->refreshDuringRun();
        }
    });

    // A termination request (logout, kill, Ctrl+C in a terminal) closes the
    // kit as File > Exit does, so the image is saved.
    activeRun.store(&session.stopFlag());
    connect(&quitPoll, &QTimer::timeout, this, [this] {
        // Not while the start-up picture holds the window back: closing a
        // dialog before its exec() loop runs would leave that loop running
        // with no window. The request waits for the window to be up.
        if (splashPending || !quitRequested.load())
            return;
        // Program files handed over before the request are loaded first, so
        // the saved image has them: they are next in the event loop.
        if (files->waiting())
            return;
        quitRequested.store(false);
        if (QWidget *box = QApplication::activeModalWidget(); box && box != this)
            box->close();
        quitBySignal = true;
        reject();
    });
    quitPoll.start(QUIT_POLL_MS);

    // The clock and Kit Speed as the user left them.
    session.setClockKhz(WindowSettings::clockKhz());
    session.setKitSpeed(WindowSettings::kitSpeed());
    QAction *kitSpeed = action(ID_VIEW_KIT_SPEED);
    kitSpeed->setCheckable(true);
    kitSpeed->setChecked(session.kitSpeed());
    action(ID_VIEW_DEBUGGER_FLOAT)->setCheckable(true);
    showKitSpeed();

    kit->takeFocus(Qt::OtherFocusReason);
}

void SimulatorDialog::press(Key key)
{
    if (session.press(key))
        afterActivity();
}

// What follows a key, a run or a step in the window.
void SimulatorDialog::setHistorySize()
{
    const runhistory *now = session.history();
    const std::optional<std::size_t> steps = askHistorySize(this, now ? now->capacity() : 0);
    if (!steps)
        return;
    if (!session.setHistory(*steps))
        return session.showProblem("A program is running: press ESC to stop it before changing the history.");
    WindowSettings::keepHistorySize(*steps);
    afterActivity();
}

void SimulatorDialog::afterActivity()
{
    if (!panel->isHidden()) {
        panel->setRunning(false);
        panel->refresh();
    }
    asmPanel->showPC();
    files->loadPending();
    if (closePending) {
        closePending = false;
        reject();
    }
}

void SimulatorDialog::command(int id)
{
    const int example = id - ID_FILE_EXAMPLE;
    if (example >= 0 && example < static_cast<int>(kitExamples().size()))
        return openExample(example);
    switch (id) {
    case ID_REGISTERS_KEY:
    case ID_VIEW_REGISTERS:
        return showRegisters();
    case ID_FILE_EXIT:
        return reject();
    case ID_FILE_LOAD:
        return files->loadProgram();
    case ID_FILE_SAVE:
        return files->saveProgram();
    case ID_FILE_NEW_SOURCE:
    case ID_FILE_OPEN_SOURCE:
    case ID_FILE_SAVE_SOURCE:
    case ID_FILE_SAVE_SOURCE_AS:
    case ID_FILE_ASSEMBLE:
        return sourceCommand(id);
    case ID_VIEW_ASSEMBLER:
        return toggleAssembler();
    case ID_HELP_CONTENTS:
        return help.openHelp();
    case ID_HELP_OPCODES:
        return help.showOpcodeTable();
    case ID_HELP_ABOUT:
        return help.showAbout();
    case ID_VIEW_CLOCK:
        if (askClock(this, session)) {
            WindowSettings::keepClockKhz(session.clockKhz());
            showKitSpeed();
        }
        break;
    case ID_VIEW_KIT_SPEED:
        session.setKitSpeed(action(ID_VIEW_KIT_SPEED)->isChecked());
        showKitSpeed();
        return WindowSettings::keepKitSpeed(session.kitSpeed());
    case ID_VIEW_TRACE_LOG:
        return showTraceLog();
    case ID_DEBUG_RUN:
        if (session.runFromPC())
            afterActivity();
        return;
    case ID_DEBUG_STEP:
        if (session.stepFromPC())
            afterActivity();
        return;
    case ID_DEBUG_STEP_BACK:
        if (session.stepBack())
            afterActivity();
        return;
    case ID_DEBUG_BACK_TO_BREAK:
        if (session.backToBreakpoint())
            afterActivity();
        return;
    case ID_DEBUG_HISTORY_SIZE:
        return setHistorySize();
    case ID_DEBUG_BREAKPOINT:
        if (const task85 *t = session.machine(); t && !session.running())
            toggleBreakpoint(panel->isHidden() ? addr16(t->PC)
                                               : panel->chosenAddress().value_or(addr16(t->PC)));
        return;
    case ID_DEBUG_RESET:
        return resetRegisters();
    case ID_VIEW_DEBUGGER:
        return toggleDebugger();
    case ID_VIEW_DEBUGGER_FLOAT:
        return toggleFloatingDebugger();
    case ID_VIEW_ZOOM_IN:
        return kit->zoomIn();
    case ID_VIEW_ZOOM_OUT:
        return kit->zoomOut();
    case ID_VIEW_ACTUAL_SIZE:
        return kit->actualSize();
    case ID_MENU_KEYBOARD:
        return menus->open();
    case ID_TOOLS_CHECK_CASES:
        return checkAgainstCases();
    default:
        break;
    }
}

void SimulatorDialog::takeHandover(const QStringList &paths)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    files->open(paths);
}

void SimulatorDialog::openProgramFiles(const QStringList &paths) { files->open(paths); }

void SimulatorDialog::dragEnterEvent(QDragEnterEvent *event)
{
    if (!ProgramFiles::localFiles(*event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

// Files dropped on the window load as if opened, in order; the first that
// fails ends the drop, its sentence stays in the status bar.
void SimulatorDialog::dropEvent(QDropEvent *event)
{
    const QStringList paths = ProgramFiles::localFiles(*event->mimeData());
    event->acceptProposedAction();
    files->loadInOrder(paths);
}

void SimulatorDialog::done(int result)
{
    // The window never goes away under a running program: the program is
    // stopped first, and the window closes once the run has returned.
    if (session.running()) {
        session.stop();
        closePending = true;
        return;
    }
    // A source with unsaved changes goes only when the user says so; a
    // termination request asks nobody and keeps them as a draft.
    if (quitBySignal)
        asmPanel->files()->keepDraft();
    else if (!asmPanel->files()->askToSave())
        return;
    WindowSettings::keepAssemblerOpen(!asmPanel->isHidden());
    settings->save();
    // Save while the window is still up, so that a failure can be shown
    // over it before it goes; the release at destruction writes it again.
    std::string why;
    if (session.machine() && !session.saveImage(&why)) {
        reportSaveFailure(this, why);
        saveFailureShown = true;
    }
    QDialog::done(result);
}

void SimulatorDialog::showRegisters()
{
    if (!session.machine())
        return;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Tavro - Registers"),
                    fromDisplay(session.registers()), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    leaveKeysToKit(&box);
    box.exec();
}

void SimulatorDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous() || splashShown)
        return;
    kit->watchFrame();
    // Once per start, the picture alone on the screen before the window
    // comes up. The wait keeps painting but holds back the user's input.
    splashShown = true;
    splash.createSplash(this, QStringLiteral(":/title.png"));
    splash.showSplash();
    QEventLoop wait;
    QTimer::singleShot(splashMs, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    splash.hideSplash();
    splashPending = false;
    files->release();
    settings->showFloatingPanel(besideWindow());
    keepPanelOnScreen();
}

void SimulatorDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    kit->layout();
}

// Esc is the kit's key, never the dialog's cancel: an Esc that reaches the
// window itself, passed on by a widget or not translated, leaves it open.
// The window closes through File > Exit, its close box and a termination
// request.
void SimulatorDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A click on the kit (the display or around the keys) gives the keys back
// to the kit when a field of the debugger panel has them.
void SimulatorDialog::mousePressEvent(QMouseEvent *event)
{
    if (panelHolds(QApplication::focusWidget()))
        kit->takeFocus(Qt::MouseFocusReason);
    QDialog::mousePressEvent(event);
}

// A case set up from the check is a change of the machine as an edit in
// the debugger panel is, and the panel opens to step through it.
void SimulatorDialog::checkAgainstCases()
{
    if (!caseCheck) {
        caseCheck =
            new CaseCheckDialog(this, [this] { return session.running() ? nullptr : session.machine(); });
        connect(caseCheck, &CaseCheckDialog::told, this, &SimulatorDialog::showStatus);
        connect(caseCheck, &CaseCheckDialog::machineSet, this, [this](const QString &sentence) {
            session.machineChanged();
            if (panel->isHidden())
                toggleDebugger();
            else
                panel->refresh();
            showStatus(sentence);
        });
    }
    caseCheck->chooseAndCheck();
}

// ---------------------------------------------------------------------------
// The debugger panel

bool SimulatorDialog::panelHolds(const QObject *receiver) const
{
    const auto *w = qobject_cast<const QWidget *>(receiver);
    const auto in = [w](const QDockWidget *p) { return !p->isHidden() && (w == p || p->isAncestorOf(w)); };
    return w && (in(panel) || in(asmPanel));
}

void SimulatorDialog::panelMoved()
{
    kit->refit();
    settings->save();
}

// A panel open under the other one's tab comes to the front.
void SimulatorDialog::toggleDebugger()
{
    if (!panel->isHidden() && debuggerInFront) {
        panel->hide();
    } else {
        panel->refresh();
        panel->show();
        panel->raise();
        if (panel->isFloating())
            panel->activateWindow();
    }
    panelMoved();
}

// The float button of the panel's title, from the menu and so from the
// keyboard; a closed panel opens.
void SimulatorDialog::toggleFloatingDebugger()
{
    const bool floating = !panel->isFloating();
    panel->setFloating(floating);
    if (floating)
        panel->move(besideWindow());
    if (panel->isHidden())
        toggleDebugger();
    else
        panelMoved();
    if (floating) {
        keepPanelOnScreen();
        panel->activateWindow();
    }
    action(ID_VIEW_DEBUGGER_FLOAT)->setChecked(floating);
}

QPoint SimulatorDialog::besideWindow() const
{
    constexpr int GAP = 8;
    const QRect window = frameGeometry();
    QPoint at = window.topRight() + QPoint(GAP, 0);
    const QScreen *screen = this->screen();
    if (!screen)
        return at;
    // On the right if it fits there, else on the left; where neither side
    // has room, it goes wholly on the screen all the same.
    const QRect room = screen->availableGeometry();
    const QSize size = panel->frameGeometry().size().expandedTo(panel->sizeHint());
    if (at.x() + size.width() > room.right() + 1 && window.left() - GAP - size.width() >= room.left())
        at.setX(window.left() - GAP - size.width());
    return ontoScreen(QRect(at, size), room);
}

void SimulatorDialog::keepPanelOnScreen()
{
    if (!panel->isFloating() || panel->isHidden())
        return;
    const QScreen *screen = panel->screen();
    if (!screen)
        return;
    const QRect frame = panel->frameGeometry();
    const QPoint at = ontoScreen(frame, screen->availableGeometry());
    if (at != frame.topLeft())
        panel->move(panel->pos() + (at - frame.topLeft()));
}
