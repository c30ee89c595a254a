#include "ui/simulatordialog.h"

#include "core/cpu/opcodes.h"
#include "core/files/image.h"
#include "ui/aboutdialog.h"
#include "ui/commands.h"
#include "ui/dialogunits.h"
#include "ui/progdialogs.h"

#include "core/files/progfile.h"
#include "core/trace/logfile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QShowEvent>
#include <QStatusBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <string>
#include <utility>

namespace {

// The display's character height at scale 1 (see LedLabel::setTextSize).
constexpr int LED_TEXT_SIZE = -108;

// Settings kept between starts.
const QString ZOOM_KEY = QStringLiteral("view/zoom");
const QString PANEL_OPEN_KEY = QStringLiteral("debugger/open");
const QString PANEL_FLOATING_KEY = QStringLiteral("debugger/floating");
const QString PANEL_GEOMETRY_KEY = QStringLiteral("debugger/geometry");

// Marks a box the kit's keys act behind (see leavesKeysToKit).
constexpr const char *KIT_KEYS_PROPERTY = "tavroLeavesKeysToKit";

void leaveKeysToKit(QWidget *box) { box->setProperty(KIT_KEYS_PROPERTY, true); }

QString fromDisplay(const std::string &text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// What the keys without a plain caption stand for, for screen readers.
QString keyDescription(int controlId)
{
    switch (controlId) {
    case IDC_KEY_CR:
        return QStringLiteral("Carriage return (Enter); with CTL down, the previous address");
    case ID_KEY_ESC:
        return QStringLiteral("Escape (Esc): back to COMAND=, or stop a running program");
    case IDC_SHF:
        return QStringLiteral("Shift key");
    case IDC_CTL:
        return QStringLiteral("Control key: the next CR steps back one address");
    default:
        return {};
    }
}

} // namespace

QString findHelpFile(const QStringList &dirs)
{
    for (const QString &dir : dirs) {
        const QFileInfo file(QDir(dir), QStringLiteral("Help.html"));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

QStringList SimulatorDialog::defaultHelpDirs()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    return {QStringLiteral("."), appDir, appDir + QStringLiteral("/../share/tavro"),
            QStringLiteral(TAVRO_DATADIR)};
}

SimulatorDialog::SimulatorDialog(int splashDuration, QStringList helpFolders)
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , led(this)
    , monitor(*this)
    , icon(QStringLiteral(":/tavro.png"))
    , helpDirs(std::move(helpFolders))
    , splashMs(splashDuration)
{
    buildWindow();
    initDialog();
    restoreSettings();
}

std::atomic<bool> SimulatorDialog::quitRequested{false};
std::atomic<runcontrol *> SimulatorDialog::activeRun{nullptr};

namespace {
extern "C" void onQuitSignal(int)
{
    SimulatorDialog::quitRequested.store(true);
    if (runcontrol *run = SimulatorDialog::activeRun.load())
        run->stop.store(true);
}
} // namespace

void SimulatorDialog::closeOnQuitSignals()
{
    static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<runcontrol *>::is_always_lock_free,
                  "used from a signal handler");
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, onQuitSignal);
}

SimulatorDialog::~SimulatorDialog()
{
    activeRun.store(nullptr);
    quitPoll.stop();
    autosaveTimer.stop();
    autosave.reset();
    // The panel's signals as the window's children go would save a
    // half-destroyed panel's place.
    panel->disconnect(this);
    panel->setTask(nullptr);
    if (monitor.task) {
        task85 *task = monitor.task;
        monitor.task = nullptr;
        std::string why;
        // A failure the closing already reported is not reported twice.
        if (!freetask(task, &why) && !saveFailureShown)
            reportSaveFailure(nullptr, why);
    }
}

void SimulatorDialog::reportSaveFailure(QWidget *owner, const std::string &why)
{
    QMessageBox::critical(owner, QStringLiteral("Error - Tavro"),
                          QStringLiteral("The memory image could not be saved to %1:\n%2\n\n"
                                         "What was typed since the last save is lost.")
                              .arg(QString::fromStdString(mempath), QString::fromStdString(why)));
}

// The window as the kit's template lays it out, in dialog units of the
// dialog font; the keys in template order, which is the tab order.
void SimulatorDialog::buildWindow()
{
    setWindowTitle(QStringLiteral("Tavro - The 8085 Microprocessor Simulator"));
    setFont(dialogFont());
    const DialogUnits du(font());

    menus = new QMenuBar(this);
    QHash<QString, QMenu *> byTitle;
    for (const MenuItem &item : menuItems()) {
        const QString title = QString::fromLatin1(item.menu);
        QMenu *&menu = byTitle[title];
        if (!menu) {
            menu = menus->addMenu(title);
            connect(menu, &QMenu::aboutToHide, this,
                    [this] { QTimer::singleShot(0, this, [this] { leaveMenuBar(); }); });
        }
        if (!item.text) {
            menu->addSeparator();
            continue;
        }
        QAction *a = menu->addAction(QString::fromLatin1(item.text));
        const int id = item.command;
        connect(a, &QAction::triggered, this, [this, id] { command(id); });
        actions.insert(id, a);
    }
    // File > Examples, before the separator above Exit.
    if (QMenu *file = byTitle.value(QStringLiteral("&File"))) {
        auto *examples = new QMenu(QStringLiteral("&Examples"), file);
        const auto list = examplePrograms();
        for (int i = 0; i < static_cast<int>(list.size()); ++i) {
            QAction *a = examples->addAction(QString::fromUtf8(list[static_cast<std::size_t>(i)].title));
            const int id = ID_FILE_EXAMPLE + i;
            connect(a, &QAction::triggered, this, [this, id] { command(id); });
            actions.insert(id, a);
        }
        file->insertMenu(actions.value(ID_FILE_EXIT), examples);
        file->insertSeparator(actions.value(ID_FILE_EXIT));
    }
    const int top = menus->sizeHint().height();
    menus->setGeometry(0, 0, du.x(341), top);
    menuHeight = top;
    const auto place = [&](QWidget *w, int x, int y, int width, int height) {
        const QRect rect = du.rect(x, y, width, height);
        w->setGeometry(rect.translated(0, top));
        kitPlaces.push_back({w, rect});
    };

    place(&led, 7, 7, 327, 54);
    led.setObjectName(QStringLiteral("display"));
    led.setAccessibleDescription(QStringLiteral("LED display"));

    auto *keyboard = new QGroupBox(QStringLiteral("Keyboard"), this);
    place(keyboard, 7, 68, 327, 76);
    keyboard->setAlignment(Qt::AlignHCenter);
    keyboard->setEnabled(false);

    QWidget *previous = nullptr;
    for (const KeypadKey &key : keypadKeys()) {
        auto *b = new QPushButton(QString::fromLatin1(key.text), this);
        place(b, key.x, key.y, KEY_WIDTH, KEY_HEIGHT);
        b->setObjectName(QStringLiteral("key%1").arg(key.controlId));
        b->setAutoDefault(false);
        b->setCheckable(key.toggle);
        b->setAccessibleDescription(keyDescription(key.controlId));
        if (key.command) {
            const int id = key.command;
            connect(b, &QPushButton::clicked, this, [this, id] { command(id); });
        }
        buttons.insert(key.controlId, b);
        if (previous)
            setTabOrder(previous, b);
        previous = b;
    }

    // The status bar goes under the kit's own layout, which stays as it is:
    // the window grows by the bar's height.
    status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("status"));
    status->setSizeGripEnabled(false);
    const int bottom = top + du.y(151);
    const int barHeight = status->sizeHint().height();
    status->setGeometry(0, bottom, du.x(341), barHeight);
    showStatus(QString());

    kitSize = QSize(du.x(341), du.y(151));
    buildDebugger();
    // The window can grow; the kit keeps its proportions in it.
    setMinimumSize(windowSize(1.0));
    resize(windowSize(1.0));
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
    panel = new DebuggerPanel(dockHost);
    dockHost->addDockWidget(Qt::RightDockWidgetArea, panel);
    panel->hide();
    dockHost->hide();

    connect(panel, &DebuggerPanel::topLevelChanged, this, [this] {
        if (!panel->isFloating())
            panel->show();
        if (QAction *floating = action(ID_VIEW_DEBUGGER_FLOAT))
            floating->setChecked(panel->isFloating());
        fitWindow(scale);
        saveSettings();
    });
    connect(panel, &DebuggerPanel::closed, this, [this] {
        fitWindow(scale);
        saveSettings();
        activateWindow();
    });
    // An edit in the panel is a completed change of the machine: the image
    // follows it, and a byte or PC the display shows is read afresh, so the
    // next key never stores the old value back.
    const auto edited = [this] {
        monitor.machineChanged();
        if (autosave)
            autosave->commandDone(monitor);
    };
    connect(panel, &DebuggerPanel::registersEdited, this, edited);
    connect(panel, &DebuggerPanel::memoryEdited, this, edited);
    connect(panel, &DebuggerPanel::keysToKit, this, &SimulatorDialog::giveKeysToKit);
    connect(panel, &DebuggerPanel::breakpointsChanged, this,
            [this] { runctl.breakpoints = panel->breakpoints().driverFlags(); });
}

void SimulatorDialog::showStatus(const QString &message)
{
    status->showMessage(message);
    status->setAccessibleName(message.isEmpty() ? QStringLiteral("Status") : message);
    status->setAccessibleDescription(QStringLiteral("Status bar: ") + message);
    // A message wider than the window is cut off; its tooltip shows it whole.
    status->setToolTip(message);
}

void SimulatorDialog::initDialog()
{
    showDisplay();
    setWindowIcon(icon);
    led.setTypeface(QStringLiteral("Courier New"))
        .setTextSize(-108)
        .setBold(true)
        .setBackground(0x202020)
        .setForeground(0x0000FF);
    monitor.task = inittask();
    loadhandlers(*monitor.task);
    panel->setTask(monitor.task);

    autosave = std::make_unique<AutoSaver>(*monitor.task);
    connect(&autosaveTimer, &QTimer::timeout, this, [this] { autosave->tick(monitor); });
    autosaveTimer.start(1000);

    // A termination request (logout, kill, Ctrl+C in a terminal) closes the
    // kit as File > Exit does, so the image is saved.
    activeRun.store(&runctl);
    connect(&quitPoll, &QTimer::timeout, this, [this] {
        // Not while the start-up picture holds the window back: closing a
        // dialog before its exec() loop runs would leave that loop running
        // with no window. The request waits for the window to be up.
        if (splashPending || !quitRequested.load())
            return;
        // Program files handed over before the request are loaded first, so
        // the saved image has them: they are next in the event loop.
        if (!pendingFiles.isEmpty() && !loadingFiles && !fileBoxOpen && !monitor.running())
            return;
        quitRequested.store(false);
        if (QWidget *box = QApplication::activeModalWidget(); box && box != this)
            box->close();
        reject();
    });
    quitPoll.start(100);

    // A running program hands the window its events every few milliseconds,
    // so the window repaints, moves and takes ESC while the program runs.
    runctl.onslice = [this] { runEvents(); };

    // The clock and Kit Speed as the user left them.
    const QSettings settings;
    const std::uint32_t kept = settings.value(QString::fromLatin1(CLOCK_KEY), CLOCK_KHZ_DEFAULT).toUInt();
    clockKhz = clockinrange(kept) ? kept : CLOCK_KHZ_DEFAULT;
    QAction *kitSpeed = action(ID_VIEW_KIT_SPEED);
    kitSpeed->setCheckable(true);
    kitSpeed->setChecked(settings.value(QString::fromLatin1(KIT_SPEED_KEY), false).toBool());
    action(ID_VIEW_DEBUGGER_FLOAT)->setCheckable(true);
    monitor.control = &runctl;
    runClock.start();

    buttons.value(IDC_KEY_CR)->setFocus();
}

void SimulatorDialog::runEvents()
{
    if (runClock.elapsed() < RUN_EVENTS_MS)
        return;
    if (!panel->isHidden()) {
        panel->setRunning(true);
        panel->refreshDuringRun();
    }
    QCoreApplication::processEvents();
    runClock.restart();
}

void SimulatorDialog::showDisplay()
{
    const QString text = fromDisplay(monitor.displayText());
    if (led.text() != text)
        led.setText(text);
    buttons.value(IDC_CTL)->setChecked(monitor.ctlSet());
    led.repaint();
}

bool SimulatorDialog::readCtl() { return buttons.value(IDC_CTL)->isChecked(); }

void SimulatorDialog::command(int id)
{
    if (const std::optional<Key> key = keyOfCommand(id)) {
        if (monitor.running()) {
            // A running program takes no key but ESC, which stops it.
            if (*key == Key::Esc)
                runctl.stop = true;
            return;
        }
        runctl.stop = false;
        runctl.pacekhz = action(ID_VIEW_KIT_SPEED)->isChecked() ? clockKhz : 0;
        runctl.atbreakpoint = false;
        runClock.restart();
        monitor.press(*key);
        if (autosave)
            autosave->afterKey(monitor);
        if (runctl.atbreakpoint)
            showStatus(QStringLiteral("Breakpoint at %1")
                           .arg(QString::number(monitor.task->PC, 16).toUpper().rightJustified(4, u'0')));
        if (!panel->isHidden()) {
            panel->setRunning(false);
            panel->refresh();
        }
        // A trace log the run or step could not write completely is said
        // once, in the status bar after what the run says of itself: nothing
        // else in the window shows the log.
        if (const logtrouble trouble = takelogtrouble(); !trouble.text.empty()) {
            const QString told = QStringLiteral("The %1").arg(QString::fromStdString(trouble.text));
            const QString shown = status->currentMessage();
            showStatus(shown.isEmpty() ? told : shown + QStringLiteral(". ") + told);
        }
        loadPendingFiles();
        if (closePending) {
            closePending = false;
            reject();
        }
        return;
    }

    static constexpr struct {
        int id;
        void (SimulatorDialog::*handler)();
    } windowCommands[] = {
        {ID_REGISTERS_KEY, &SimulatorDialog::showRegisters},
        {ID_VIEW_REGISTERS, &SimulatorDialog::showRegisters},
        {ID_FILE_EXIT, &SimulatorDialog::exitKit},
        {ID_HELP_CONTENTS, &SimulatorDialog::openHelp},
        {ID_HELP_ABOUT, &SimulatorDialog::showAbout},
        {ID_VIEW_CLOCK, &SimulatorDialog::chooseClockFrequency},
        {ID_VIEW_KIT_SPEED, &SimulatorDialog::toggleKitSpeed},
        {ID_FILE_LOAD, &SimulatorDialog::loadProgram},
        {ID_FILE_SAVE, &SimulatorDialog::saveProgram},
        {ID_HELP_OPCODES, &SimulatorDialog::showOpcodeTable},
        {ID_VIEW_DEBUGGER, &SimulatorDialog::toggleDebugger},
        {ID_VIEW_DEBUGGER_FLOAT, &SimulatorDialog::toggleFloatingDebugger},
        {ID_VIEW_ZOOM_IN, &SimulatorDialog::zoomIn},
        {ID_VIEW_ZOOM_OUT, &SimulatorDialog::zoomOut},
        {ID_VIEW_ACTUAL_SIZE, &SimulatorDialog::actualSize},
        {ID_MENU_KEYBOARD, &SimulatorDialog::openMenuBar},
    };
    const int example = id - ID_FILE_EXAMPLE;
    if (example >= 0 && example < static_cast<int>(examplePrograms().size())) {
        loadExample(example);
        return;
    }
    for (const auto &c : windowCommands)
        if (c.id == id)
            (this->*c.handler)();
}

void SimulatorDialog::exitKit() { reject(); }

void SimulatorDialog::takeHandover(const QStringList &files)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    openProgramFiles(files);
}

void SimulatorDialog::openProgramFiles(const QStringList &files)
{
    if (files.isEmpty())
        return;
    pendingFiles << files;
    // From the event loop, so that a box a binary file asks for never opens
    // inside the handler that brought the files.
    QTimer::singleShot(0, this, &SimulatorDialog::loadPendingFiles);
}

// Called again when whatever holds the files back has ended: the start-up
// picture, a run, a file box, or the address box of an earlier file.
void SimulatorDialog::loadPendingFiles()
{
    if (splashPending || monitor.running() || fileBoxOpen || loadingFiles)
        return;
    loadingFiles = true;
    while (!pendingFiles.isEmpty()) {
        const QStringList files = pendingFiles.takeFirst();
        for (const QString &path : files)
            if (!loadFile(path))
                break;
    }
    loadingFiles = false;
}

bool SimulatorDialog::refusedWhileRunning(const char *what)
{
    if (!monitor.running())
        return false;
    showStatus(
        QStringLiteral("A program is running: press ESC to stop it before %1.").arg(QLatin1String(what)));
    return true;
}

void SimulatorDialog::loadProgram()
{
    if (fileBoxOpen || refusedWhileRunning("loading a file"))
        return;
    fileBoxOpen = true;
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Load Program - Tavro"), QString(),
        QStringLiteral("Programs (*.hex *.ihx *.ihex *.bin);;Intel HEX (*.hex *.ihx *.ihex);;Binary (*.bin);;"
                       "All files (*)"));
    fileBoxOpen = false;
    if (!path.isEmpty())
        loadFile(path);
    loadPendingFiles();
}

void SimulatorDialog::saveProgram()
{
    if (fileBoxOpen || refusedWhileRunning("saving a file"))
        return;
    fileBoxOpen = true;
    const auto range = AddressBox::askRange(this, rangeStart, rangeEnd);
    QString path;
    if (range) {
        const QString hexFilter = QStringLiteral("Intel HEX (*.hex)"),
                      binFilter = QStringLiteral("Binary (*.bin)");
        QString filter = hexFilter;
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Program - Tavro"), QString(),
                                            hexFilter + QStringLiteral(";;") + binFilter, &filter);
        // A name without an extension takes the one of the chosen filter.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += filter == binFilter ? QStringLiteral(".bin") : QStringLiteral(".hex");
    }
    fileBoxOpen = false;
    if (!path.isEmpty())
        saveFile(path, range->first, range->second);
    loadPendingFiles();
}

bool SimulatorDialog::loadFile(const QString &path, std::optional<std::uint16_t> address)
{
    if (refusedWhileRunning("loading a file"))
        return false;
    const QString name = QFileInfo(path).fileName();
    const std::string label = name.toStdString();
    std::string bytes, error;
    if (!readprogfile(QFile::encodeName(path).toStdString(), label, bytes, error)) {
        showStatus(QString::fromStdString(error));
        return false;
    }
    // A name that does not tell the format: Intel HEX starts with a colon.
    const std::string file = QFile::encodeName(path).toStdString();
    bool binary = progformat(file, false) == ProgFormat::Binary;
    if (!hasprogextension(file)) {
        const std::size_t first = bytes.find_first_not_of(" \t\r\n");
        binary = first == std::string::npos || bytes[first] != ':';
    }
    return loadData(name, bytes, binary, address, {});
}

bool SimulatorDialog::loadExample(int index)
{
    if (refusedWhileRunning("loading an example"))
        return false;
    const ExampleProgram &example = examplePrograms()[static_cast<std::size_t>(index)];
    const QString name = QString::fromLatin1(example.file) + QStringLiteral(".hex");
    QFile file(QStringLiteral(":/examples/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        showStatus(QStringLiteral("The example %1 is missing from this build.").arg(name));
        return false;
    }
    const QByteArray bytes = file.readAll();
    return loadData(name, bytes.toStdString(), false, {},
                    QStringLiteral(". Run it with ESC G CR CR 4000 CR; ") +
                        QString::fromUtf8(example.result) + QStringLiteral("."));
}

bool SimulatorDialog::loadData(const QString &name, const std::string &bytes, bool binary,
                               std::optional<std::uint16_t> address, const QString &howToRun)
{
    const std::string label = name.toStdString();
    if (binary && !address) {
        address = AddressBox::askAddress(this, name, PROGRAM_START);
        if (!address) {
            showStatus(QStringLiteral("%1 not loaded.").arg(name));
            return false;
        }
        // The program may have started while the box was open.
        if (refusedWhileRunning("loading a file"))
            return false;
    }
    ProgramImage image;
    std::string error;
    const bool ok =
        binary ? parsebinary(bytes, *address, label, image, error) : parseihex(bytes, label, image, error);
    if (!ok) {
        showStatus(QString::fromStdString(error));
        return false;
    }
    applyprogram(image, *monitor.task);
    monitor.machineChanged();
    if (autosave)
        autosave->commandDone(monitor);
    if (!panel->isHidden())
        panel->refresh();
    if (image.count > 0) {
        rangeStart = image.low;
        rangeEnd = image.high;
    }
    showStatus(QString::fromStdString(loadsummary(label, image)) + howToRun);
    return true;
}

bool SimulatorDialog::saveFile(const QString &path, std::uint16_t start, std::uint16_t end)
{
    if (refusedWhileRunning("saving a file"))
        return false;
    const std::string file = QFile::encodeName(path).toStdString();
    const std::string label = QFileInfo(path).fileName().toStdString();
    std::string error;
    if (!saveprogram(file, label, progformat(file, false), monitor.task->memory, start, end, error)) {
        showStatus(QString::fromStdString(error));
        return false;
    }
    showStatus(QString::fromStdString(savesummary(label, start, end)));
    return true;
}

void SimulatorDialog::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        for (const QUrl &url : event->mimeData()->urls())
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
}

// Files dropped on the window load as if opened, in order; the first that
// fails ends the drop, its sentence stays in the status bar.
void SimulatorDialog::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    for (const QString &path : paths)
        if (!loadFile(path))
            break;
}

void SimulatorDialog::runStarting() { showStatus(QStringLiteral("Running\u2026")); }

void SimulatorDialog::activityEnded(ActivityEnd how)
{
    showStatus(QString::fromStdString(statusline(how, *monitor.task, clockKhz)));
}

void SimulatorDialog::chooseClockFrequency()
{
    const QString current = QString::fromStdString(mhztext(clockKhz));
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Clock Frequency - Tavro"),
                                               QStringLiteral("Clock frequency in MHz (0.5 to 20):"),
                                               QLineEdit::Normal, current, &ok)
                             .trimmed();
    if (!ok)
        return;
    std::uint32_t khz = 0;
    if (!parseclock(text.toStdString(), khz)) {
        QMessageBox::warning(
            this, QStringLiteral("Clock Frequency - Tavro"),
            QStringLiteral("\"%1\" is not a clock frequency the kit takes: give a number of MHz "
                           "from 0.5 to 20 with at most three decimals, such as 3.072.\n\n"
                           "The clock stays at %2 MHz.")
                .arg(text, current));
        return;
    }
    clockKhz = khz;
    QSettings().setValue(QString::fromLatin1(CLOCK_KEY), clockKhz);
}

void SimulatorDialog::toggleKitSpeed()
{
    QSettings().setValue(QString::fromLatin1(KIT_SPEED_KEY), action(ID_VIEW_KIT_SPEED)->isChecked());
}

void SimulatorDialog::done(int result)
{
    // The window never goes away under a running program: the program is
    // stopped first, and the window closes once the run has returned.
    if (monitor.running()) {
        runctl.stop = true;
        closePending = true;
        return;
    }
    saveSettings();
    // Save while the window is still up, so that a failure can be shown
    // over it before it goes; the release at destruction writes it again.
    std::string why;
    if (monitor.task && !saveimage(*monitor.task, &why)) {
        reportSaveFailure(this, why);
        saveFailureShown = true;
    }
    QDialog::done(result);
}

bool SimulatorDialog::leavesKeysToKit(const QWidget *box)
{
    return box->property(KIT_KEYS_PROPERTY).toBool();
}

void SimulatorDialog::showRegisters()
{
    if (!monitor.task)
        return;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Tavro - Registers"),
                    fromDisplay(registersText(*monitor.task)), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    leaveKeysToKit(&box);
    box.exec();
}

void SimulatorDialog::showAbout()
{
    AboutDialog about(this);
    leaveKeysToKit(&about);
    about.exec();
}

void SimulatorDialog::openHelp()
{
    const QString path = findHelpFile(helpDirs);
    if (path.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        showHelpError();
}

void SimulatorDialog::showHelpError()
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error - Tavro"),
                    QStringLiteral("Error opening help file."), QMessageBox::Ok, this);
    leaveKeysToKit(&box);
    box.exec();
}

void SimulatorDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous() || splashShown)
        return;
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
    QTimer::singleShot(0, this, &SimulatorDialog::loadPendingFiles);
    if (floatingAtStart) {
        floatingAtStart = false;
        // Where it was last time, or beside the window, never over the display.
        if (!panel->restoreGeometry(QSettings().value(PANEL_GEOMETRY_KEY).toByteArray()))
            panel->move(besideWindow());
        panel->show();
    }
}

// ---------------------------------------------------------------------------
// The debugger panel, the zoom and the opcode table

bool SimulatorDialog::panelHolds(const QObject *receiver) const
{
    const auto *w = qobject_cast<const QWidget *>(receiver);
    return w && !panel->isHidden() && (w == panel || panel->isAncestorOf(w));
}

void SimulatorDialog::toggleDebugger()
{
    if (!panel->isHidden()) {
        panel->hide();
    } else {
        panel->refresh();
        panel->show();
        if (panel->isFloating())
            panel->activateWindow();
    }
    fitWindow(scale);
    saveSettings();
}

// The float button of the panel's title, from the menu and so from the
// keyboard; a closed panel opens.
void SimulatorDialog::toggleFloatingDebugger()
{
    const bool floating = !panel->isFloating();
    panel->setFloating(floating);
    if (floating)
        panel->move(besideWindow());
    if (panel->isHidden()) {
        toggleDebugger();
    } else {
        fitWindow(scale);
        saveSettings();
    }
    if (floating)
        panel->activateWindow();
    action(ID_VIEW_DEBUGGER_FLOAT)->setChecked(floating);
}

QPoint SimulatorDialog::besideWindow() const
{
    constexpr int GAP = 8;
    return frameGeometry().topRight() + QPoint(GAP, 0);
}

int SimulatorDialog::dockedWidth() const
{
    if (panel->isHidden() || panel->isFloating())
        return 0;
    return panel->sizeHint().width();
}

QSize SimulatorDialog::windowSize(double s) const
{
    const int barHeight = status->sizeHint().height();
    int kitWidth = static_cast<int>(std::ceil(kitSize.width() * s));
    int kitHeight = static_cast<int>(std::ceil(kitSize.height() * s));
    if (dockedWidth() > 0)
        kitHeight = std::max(kitHeight, panel->minimumSizeHint().height());
    return {kitWidth + dockedWidth(), menuHeight + kitHeight + barHeight};
}

int SimulatorDialog::zoom() const { return static_cast<int>(std::lround(scale * 100)); }

void SimulatorDialog::setZoom(int percent)
{
    percent = std::clamp(percent, ZOOM_MIN, ZOOM_MAX);
    fitWindow(percent / 100.0);
    saveSettings();
}

void SimulatorDialog::zoomIn()
{
    for (int step : ZOOM_STEPS)
        if (step > zoom())
            return setZoom(step);
}

void SimulatorDialog::zoomOut()
{
    for (auto it = std::rbegin(ZOOM_STEPS); it != std::rend(ZOOM_STEPS); ++it)
        if (*it < zoom())
            return setZoom(*it);
}

void SimulatorDialog::actualSize() { setZoom(ZOOM_MIN); }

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

void SimulatorDialog::giveKeysToKit()
{
    activateWindow(); // a floating panel had the keyboard
    button(IDC_KEY_CR)->setFocus(Qt::OtherFocusReason);
}

// A click on the kit (the display or around the keys) gives the keys back
// to the kit when a field of the debugger panel has them.
void SimulatorDialog::mousePressEvent(QMouseEvent *event)
{
    if (panelHolds(QApplication::focusWidget()))
        button(IDC_KEY_CR)->setFocus(Qt::MouseFocusReason);
    QDialog::mousePressEvent(event);
}

// The smallest window is the kit at 100 % with the panel as it is now
// (docked or not), so closing or floating the panel lets the window shrink.
void SimulatorDialog::fitWindow(double s)
{
    setMinimumSize(windowSize(1.0));
    resize(windowSize(s));
    layoutKit();
}

void SimulatorDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutKit();
}

void SimulatorDialog::layoutKit()
{
    if (!panel)
        return;
    const int barHeight = status->sizeHint().height();
    const int docked = dockedWidth();
    const QSize room(width() - docked, height() - menuHeight - barHeight);
    const double fit = std::min(static_cast<double>(room.width()) / kitSize.width(),
                                static_cast<double>(room.height()) / kitSize.height());
    const double s = std::clamp(fit, ZOOM_MIN / 100.0, ZOOM_MAX / 100.0);
    const bool rescaled = s != scale;
    scale = s;
    const int left = std::max(0, static_cast<int>((room.width() - kitSize.width() * s) / 2));
    const auto scaled = [s](int v) { return static_cast<int>(std::lround(v * s)); };
    for (const KitPlace &p : kitPlaces)
        p.widget->setGeometry(left + scaled(p.rect.x()), menuHeight + scaled(p.rect.y()),
                              scaled(p.rect.width()), scaled(p.rect.height()));
    if (rescaled) {
        // At scale 1 the widgets take the dialog's own font again.
        QFont f;
        if (s != 1.0) {
            f = font();
            if (f.pointSizeF() > 0)
                f.setPointSizeF(f.pointSizeF() * s);
            else
                f.setPixelSize(scaled(f.pixelSize()));
        }
        for (const KitPlace &p : kitPlaces)
            if (p.widget != &led)
                p.widget->setFont(f);
        const int ledSize = scaled(LED_TEXT_SIZE);
        if (led.fontSpec().height != -ledSize)
            led.setTextSize(ledSize);
    }
    menus->setGeometry(0, 0, width(), menuHeight);
    status->setGeometry(0, height() - barHeight, width(), barHeight);
    dockHost->setVisible(docked > 0);
    if (docked > 0)
        dockHost->setGeometry(width() - docked, menuHeight, docked, height() - menuHeight - barHeight);
}

// Esc in a menu leaves the menu bar holding the keyboard; the kit takes it
// back as soon as no menu is open.
void SimulatorDialog::leaveMenuBar()
{
    if (QApplication::activePopupWidget() || !menus->hasFocus())
        return;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(menus, &escape);
}

void SimulatorDialog::openMenuBar()
{
    if (!menus->actions().isEmpty())
        menus->setActiveAction(menus->actions().first());
}

void SimulatorDialog::showOpcodeTable()
{
    if (!opcodeWindow) {
        const QString path = findHelpFile(helpDirs);
        if (path.isEmpty()) {
            showHelpError();
            return;
        }
        auto *window = new QDialog(this, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Tavro - Opcode Table"));
        window->setObjectName(QStringLiteral("opcodeTable"));
        auto *browser = new QTextBrowser(window);
        browser->setObjectName(QStringLiteral("opcodeBrowser"));
        browser->setAccessibleName(QStringLiteral("Opcode table"));
        browser->setSource(QUrl::fromLocalFile(path));
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
        window->resize(640, 520);
        opcodeWindow = window;
        QTimer::singleShot(0, browser, [browser] { browser->scrollToAnchor(QStringLiteral("opcodes")); });
    }
    opcodeWindow->show();
    opcodeWindow->raise();
    opcodeWindow->activateWindow();
}

void SimulatorDialog::restoreSettings()
{
    const QSettings settings;
    restoring = true;
    const int percent = settings.value(ZOOM_KEY, ZOOM_MIN).toInt();
    // A floating panel comes up with the window (see showEvent).
    if (settings.value(PANEL_OPEN_KEY, false).toBool()) {
        if (settings.value(PANEL_FLOATING_KEY, false).toBool()) {
            panel->setFloating(true);
            panel->hide();
            floatingAtStart = true;
        } else {
            panel->show();
        }
    }
    restoring = false;
    action(ID_VIEW_DEBUGGER_FLOAT)->setChecked(panel->isFloating());
    setZoom(percent);
}

void SimulatorDialog::saveSettings() const
{
    if (restoring)
        return;
    QSettings settings;
    settings.setValue(ZOOM_KEY, zoom());
    // A floating panel waits for the window to come up (see showEvent).
    settings.setValue(PANEL_OPEN_KEY, floatingAtStart || !panel->isHidden());
    settings.setValue(PANEL_FLOATING_KEY, panel->isFloating());
    if (panel->isFloating() && panel->isVisible())
        settings.setValue(PANEL_GEOMETRY_KEY, panel->saveGeometry());
}
