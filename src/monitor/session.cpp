/*
 * Joins a front end to the keypad monitor, the simulated machine, the autosave and the files. Keys
 * and debugger commands go through drive, which sets the run control, lets the monitor act and
 * then tells the autosave; the monitor calls back while that goes on, so a host turn can re-enter
 * the session during a run. That is why calls that touch the machine test running() first. Changes
 * from outside the keys go through machineChanged, undone instructions through steppedBack.
 * start() must come before anything that uses the machine, and finish() ends its life.
 */
#include "monitor/session.h"

#include "core/cpu/opcodes.h"
#include "core/files/hex.h"
#include "core/files/image.h"

#include <utility>

KitSession::KitSession(KitHost &h, KitOptions o)
    : host(h)
    , options(o)
{
    control.limit = options.limit;
    // With a turnEvery of zero no callback is set, so KitHost::runTurn is not called at all, not
    // even for a host that waits for the kit itself.
    if (options.turnEvery.count() > 0)
        control.onslice = [this] { onSlice(); };
}

KitSession::~KitSession() { finish(); }

// ---------------------------------------------------------------------------
// Life.

KitLock::Outcome KitSession::lockImage(const std::string &program)
{
    // Kept so that lockRefusal can still name the image after the attempt has failed.
    lockDir = kitdir();
    return lock.acquire(lockDir, program);
}

std::string KitSession::lockRefusal() const
{
    const std::string image = lockDir + IMAGE_NAME;
    if (lock.held())
        return {};
    // A reason means the lock file itself could not be used; without one, the lock belongs to
    // another process and its number is given.
    if (!lock.reason().empty())
        return image + " cannot be locked for this kit: lock file " + lock.path() + ": " + lock.reason();
    return image + " is in use by another Tavro (process " + std::to_string(lock.holderPid()) + ")";
}

void KitSession::start()
{
    if (task != nullptr)
        return;
    task = inittask();
    loadhandlers(*task);
    autosave = std::make_unique<AutoSaver>(*task);
    monitor.task = task;
    monitor.control = &control;
    showDisplay();
}

bool KitSession::finish(std::string *why)
{
    if (task == nullptr)
        return true;
    // The order matters: the session and the monitor let go of the machine first, the autosave
    // made on it goes next, and the lock is released only after freetask, so no other process can
    // take the image before it is written. A second call finds no machine and returns true, which
    // lets the destructor call this unconditionally.
    task85 *t = task;
    task = nullptr;
    monitor.task = nullptr;
    autosave.reset();
    const bool saved = freetask(t, why);
    lock.release();
    return saved;
}

bool KitSession::saveImage(std::string *why)
{
    if (task == nullptr || running())
        return false;
    return saveimage(*task, why);
}

void KitSession::tick()
{
    if (autosave)
        autosave->tick(monitor);
}

// ---------------------------------------------------------------------------
// Keys and runs.

bool KitSession::press(Key key)
{
    // Reached during a run when the host calls press from its turn. Other keys are dropped, not
    // queued, and even ESC returns false: it only raises the flag, and the outer press finishes
    // the run.
    if (running()) {
        // A running program takes no key but ESC, which stops it.
        if (key == Key::Esc)
            control.stop = true;
        return false;
    }
    drive([this, key] { monitor.press(key); });
    return true;
}

bool KitSession::runFromPC()
{
    if (running())
        return false;
    drive([this] { monitor.runFromPC(); });
    return true;
}

bool KitSession::stepFromPC()
{
    if (running())
        return false;
    drive([this] { monitor.stepFromPC(); });
    return true;
}

bool KitSession::resetRegisters()
{
    if (running())
        return false;
    resetregisters(*task);
    machineChanged();
    showStatus(REGISTERS_RESET_TEXT);
    return true;
}

void KitSession::drive(const std::function<void()> &action)
{
    // A stop left over from before would otherwise end the next run at once. The pace is also
    // taken here, so a change of clock or Kit Speed made during a run paces only the next one.
    control.stop = false;
    control.pacekhz = paced ? khz : 0;
    control.atbreakpoint = false;
    turnStart = clock::now();
    // Single steps add to the same statistics, so the count before the key is the baseline: 2
    // before and 3 after means a new one was met, 2 and 2 means none.
    unemulatedBefore = task->stats.unemulated;
    newUnemulated = false;
    action();
    autosave->afterKey(monitor);
    // A trace log the run or step could not write completely is said once,
    // after what the run says of itself.
    trouble = takelogtrouble();
    if (!trouble.text.empty())
        showProblem(statusText.empty() ? "The " + trouble.text : statusText + ". The " + trouble.text);
}

void KitSession::showDisplay()
{
    ctl = monitor.ctlSet();
    host.showDisplay(monitor.displayText(), ctl);
}

bool KitSession::readCtl()
{
    // A host with its own box overrides ctl; for the others the value last given by setCtlBox or
    // showDisplay stands.
    if (const std::optional<bool> box = host.readCtl())
        ctl = *box;
    return ctl;
}

void KitSession::runStarting()
{
    runStart = clock::now();
    // Only T-states beyond this count belong to the run that onSlice compares with the wall clock.
    runCycles = task->stats.tstates;
    // The monitor has cleared the activity: whatever the run meets is new.
    unemulatedBefore = 0;
    showStatus("Running\u2026");
}

void KitSession::activityEnded(ActivityEnd how)
{
    // Set before the host is told, so metUnemulated and the status line are already right inside
    // its activityEnded.
    newUnemulated = task->stats.unemulated > unemulatedBefore;
    showStatus(statusline(how, *task, khz));
    host.activityEnded(how);
}

// Between slices: a turn for the host every so often. A run paced at the
// kit's speed that is ahead of the kit, in a host that waits for the kit
// itself, hands over a turn at once with the time to wait, so the driver
// finds nothing left to wait for.
void KitSession::onSlice()
{
    const clock::time_point now = clock::now();
    double waitMs = 0;
    if (options.hostWaits && control.pacekhz != 0) {
        // Kilohertz are T-states per millisecond: at 3072 kHz, 30720 T-states are 10 ms of kit
        // time. If 4 ms have passed, the wait is 6 ms and the turn comes at once; if 12 have
        // passed, the result is -2, the turn waits for turnEvery and the host is given 0.
        const double kitMs = static_cast<double>(task->stats.tstates - runCycles) / control.pacekhz;
        waitMs = kitMs - std::chrono::duration<double, std::milli>(now - runStart).count();
    }
    if (waitMs < 1 && now - turnStart < options.turnEvery)
        return;
    host.runTurn(waitMs > 0 ? waitMs : 0);
    // Read again after the turn, so the time the host spent in it does not count towards the next.
    turnStart = clock::now();
}

// ---------------------------------------------------------------------------
// The clock.

bool KitSession::setClockKhz(std::uint32_t value)
{
    if (!clockinrange(value))
        return false;
    khz = value;
    return true;
}

bool KitSession::setClock(const std::string &mhz, std::string *refusal)
{
    std::uint32_t value = 0;
    if (parseclock(mhz, value))
        return setClockKhz(value);
    if (refusal != nullptr)
        *refusal = clockrefusal(mhz);
    return false;
}

std::string KitSession::clockSentence() const { return "The clock is " + clockText() + " MHz."; }

std::string KitSession::clockStaysSentence() const { return "The clock stays at " + clockText() + " MHz."; }

// ---------------------------------------------------------------------------
// Program files.

bool KitSession::refusedWhileRunning(FileAction action)
{
    if (!running())
        return false;
    const char *what = action == FileAction::Saving           ? "saving a file"
                       : action == FileAction::LoadingExample ? "loading an example"
                                                              : "loading a file";
    showProblem(runningRefusal(what));
    return true;
}

std::string KitSession::runningRefusal(std::string_view doing)
{
    return "A program is running: press ESC to stop it before " + std::string(doing) + ".";
}

bool KitSession::readProgramFile(const std::string &path, std::string_view name, std::string &data)
{
    std::string error;
    if (readprogfile(path, name, data, error))
        return true;
    showProblem(error);
    return false;
}

std::optional<ProgFormat> KitSession::programFormat(std::string_view name, std::string_view data,
                                                    bool binaryChosen)
{
    std::string error;
    // The size is checked before the user's choice of Binary is honoured, so an empty file is
    // refused either way; only the text check is skipped for it.
    if (!progsizeok(name, data.size(), error)) {
        showProblem(error);
        return std::nullopt;
    }
    if (binaryChosen)
        return ProgFormat::Binary;
    if (const std::string refusal = textrefusal(name, data); !refusal.empty()) {
        showProblem(refusal);
        return std::nullopt;
    }
    return progformatof(name, data);
}

bool KitSession::loadProgram(std::string_view name, std::string_view data, ProgFormat format,
                             std::uint16_t address, std::string_view hint)
{
    if (refusedWhileRunning(FileAction::Loading))
        return false;
    ProgramImage image;
    std::string error;
    // Parsing fills a local image and never touches the machine, which is what makes a load all or
    // nothing.
    const bool ok = format == ProgFormat::Binary ? parsebinary(data, address, name, image, error)
                                                 : parseihex(data, name, image, error);
    if (!ok) {
        showProblem(error);
        return false;
    }
    return loadProgram(name, image, hint);
}

bool KitSession::loadProgram(std::string_view name, const ProgramImage &image, std::string_view hint)
{
    if (refusedWhileRunning(FileAction::Loading))
        return false;
    applyprogram(image, *task);
    machineChanged();
    // A file without data bytes keeps the save range of the program before it, though its start
    // address and name still replace the old ones.
    if (image.count > 0) {
        firstSaved = image.low;
        lastSaved = image.high;
    }
    programStart = image.start;
    loadedFile = name;
    showStatus(loadsummary(name, image) + std::string(hint));
    return true;
}

bool KitSession::loadExample(const KitExample &example, std::string_view data)
{
    // Tested here as well as in loadProgram, because only here can the refusal speak of an
    // example.
    if (refusedWhileRunning(FileAction::LoadingExample))
        return false;
    return loadProgram(std::string(example.file) + ".hex", data, ProgFormat::IntelHex, PROGRAM_START,
                       exampleHint(example));
}

std::string KitSession::exampleHint(const KitExample &example) const
{
    std::string hint = ". Run it with " + std::string(example.run) + "; " + std::string(example.result) + ".";
    if (example.kitSpeed && !paced)
        hint += " " + std::string(KIT_SPEED_NOTE);
    return hint;
}

void KitSession::loadCancelled(std::string_view name) { showStatus(std::string(name) + " not loaded."); }

bool KitSession::saveProgram(const std::string &path, std::string_view name, std::uint16_t start,
                             std::uint16_t end)
{
    if (refusedWhileRunning(FileAction::Saving))
        return false;
    std::string error;
    if (!saveprogram(path, name, progformat(path, false), task->memory, start, end, error)) {
        showProblem(error);
        return false;
    }
    showStatus(savesummary(name, start, end));
    return true;
}

void KitSession::machineChanged()
{
    // The history goes first, since its records no longer match the edited machine; then the
    // monitor marks its shown byte or PC as stale, and the autosave treats the edit as a finished
    // command.
    machineEdited();
    monitor.machineChanged();
    autosave->commandDone(monitor);
}

void KitSession::machineEdited()
{
    if (record)
        record->clear();
}

// ---------------------------------------------------------------------------
// The history.

bool KitSession::setHistory(std::size_t steps)
{
    if (running())
        return false;
    // Asking for the same size again keeps what is recorded; another size starts empty. The
    // pointer in control is set afresh each time because the old record may just have been freed.
    if (steps == 0)
        record.reset();
    else if (!record || record->capacity() != steps)
        record = std::make_unique<runhistory>(steps);
    control.history = record.get();
    return true;
}

bool KitSession::canStepBack()
{
    if (running()) {
        showProblem("A program is running: press ESC to stop it before stepping back.");
        return false;
    }
    if (!record) {
        showProblem("The history is off: there is nothing to step back.");
        return false;
    }
    if (record->empty()) {
        showProblem("The history is empty: there is nothing to step back.");
        return false;
    }
    return true;
}

bool KitSession::steppedBack(std::size_t undone)
{
    // Uses machineRestored and not the session's machineChanged, which would clear the record and
    // lose the instructions still left to step back.
    monitor.machineRestored();
    autosave->commandDone(monitor);
    showStatus("Stepped back to " + hex4(task->PC) + " (" + grouped(undone) +
               (undone == 1 ? " instruction" : " instructions") + " undone; " + grouped(record->size()) +
               " left)");
    return true;
}

bool KitSession::stepBack()
{
    if (!canStepBack())
        return false;
    return steppedBack(record->undo(*task, 1));
}

bool KitSession::backToBreakpoint()
{
    if (!canStepBack())
        return false;
    // Without breakpoint flags the test is false throughout, so the undo runs to the start of the
    // history.
    const std::uint8_t *breaks = control.breakpoints;
    return steppedBack(record->undountil(
        *task, [breaks](const task85 &t) { return breaks != nullptr && breaks[t.PC] != 0; }));
}

bool KitSession::backTo(std::size_t back)
{
    if (!canStepBack())
        return false;
    // Rows count from 0 but undo takes a number of instructions: row 0 undoes one, row 2 undoes
    // three.
    return steppedBack(record->undo(*task, back + 1));
}

// ---------------------------------------------------------------------------
// What the kit shows.

void KitSession::showStatus(const std::string &sentence)
{
    statusText = sentence;
    problem = false;
    host.showStatus(statusText);
}

void KitSession::showProblem(const std::string &sentence)
{
    // Set before the host is called, so status() and statusIsProblem() agree with the sentence it
    // is showing. A host that falls back to its own showStatus leaves the problem flag set.
    statusText = sentence;
    problem = true;
    host.showProblem(statusText);
}
