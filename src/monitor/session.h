// The kit session: the one place every front end (the window, tavro-cli, the
// web page) goes through. It owns the machine (task85), the keypad monitor,
// the control of program runs (stop, pacing at the clock with Kit Speed,
// breakpoints, the instruction limit, the host's turn between slices), the
// autosave and, where the host asks for it, the image lock. Every status
// sentence of keys, runs, program files and the clock is written here or
// below. A front end is a thin host: it reads input and passes it on, and
// draws what the session hands it through KitHost. No Qt.
#pragma once

#include "core/cpu/exec.h"
#include "core/cpu/history.h"
#include "core/cpu/task85.h"
#include "core/cpu/timing.h"
#include "core/files/image.h"
#include "core/files/kitlock.h"
#include "core/files/progfile.h"
#include "core/trace/logfile.h"
#include "monitor/autosave.h"
#include "monitor/key.h"
#include "monitor/keypad.h"
#include "monitor/monitor.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What the session needs of its front end.
class KitHost {
public:
    // Shows the display's `text` (the kit's characters, Latin-1, at most 8)
    // and sets the CTL box from `ctl`.
    virtual void showDisplay(const std::string &text, bool ctl) = 0;
    // Puts `sentence` (UTF-8) in the status line, where it stays until the
    // next one. A host without a status line ignores it.
    virtual void showStatus(const std::string &sentence) { (void)sentence; }
    // The same for a sentence that says something went wrong or was
    // refused (a file that did not load, a log cut short), for a host that
    // shows those apart; the others show it as any sentence.
    virtual void showProblem(const std::string &sentence) { showStatus(sentence); }
    // The CTL box as the user has set it, read at every CR; nothing for a
    // host that keeps no box of its own and sets the session's
    // (KitSession::setCtlBox) instead.
    virtual std::optional<bool> readCtl() { return std::nullopt; }
    // A turn between slices of a running program, at most every
    // KitOptions::turnEvery: handle events, repaint, take ESC. `waitMs` is
    // nonzero only for a host that waits for the kit itself
    // (KitOptions::hostWaits): a run at Kit Speed is that far ahead of the
    // kit, and the host waits so long before it returns.
    virtual void runTurn(double waitMs) { (void)waitMs; }
    // A run or single step has ended; its status sentence has been shown.
    virtual void activityEnded(ActivityEnd how) { (void)how; }

protected:
    ~KitHost() = default;
};

struct KitOptions {
    // Instructions after which a run is interrupted; 0 for no limit.
    std::uint64_t limit = 0;
    // How often a running program hands the host a turn; zero for never.
    std::chrono::milliseconds turnEvery{15};
    // A run at Kit Speed waits for the kit in KitHost::runTurn, not in the
    // execution driver (a browser page, which must not be held).
    bool hostWaits = false;
};

class KitSession : private MonitorHost {
public:
    // Where the kit's programs start: the address a binary file is offered,
    // and with SAVE_END_DEFAULT the range a save offers before a load.
    static constexpr std::uint16_t PROGRAM_START = 0x4000;
    static constexpr std::uint16_t SAVE_END_DEFAULT = 0x40FF;

    // What a program file is wanted for, in the sentence that refuses it
    // while a program runs.
    enum class FileAction { Loading, Saving, LoadingExample };

    explicit KitSession(KitHost &host, KitOptions options = {});
    // Ends as finish() does when the host has not.
    ~KitSession();
    KitSession(const KitSession &) = delete;
    KitSession &operator=(const KitSession &) = delete;

    // --- Life -------------------------------------------------------------

    // Takes the lock of the image in the kit's folder for the program
    // called `program`, before start(). A host that takes no lock shares
    // its image with whoever else runs.
    KitLock::Outcome lockImage(const std::string &program);
    // Why the lock was not taken: "/tmp/Tavro.mem is in use by another
    // Tavro (process 12)" or "... cannot be locked for this kit: lock file
    // PATH: REASON".
    std::string lockRefusal() const;
    // The lock itself, for a host that says more of who holds it.
    const KitLock &imageLock() const { return lock; }
    // Creates the machine from the image, and shows the first display.
    void start();
    // Writes the image and releases the machine; false (with the reason in
    // *why and on standard error) when the image could not be saved.
    bool finish(std::string *why = nullptr);
    // Writes the image now (not while a program runs).
    bool saveImage(std::string *why = nullptr);
    // About once a second: the autosave rule for a pause in byte entry.
    void tick();
    // The autosave's saves so far, and the reason the last one failed.
    int saves() const { return autosave->saves(); }
    const std::string &saveError() const { return autosave->lastError(); }

    // --- Keys -------------------------------------------------------------

    // One key of the keypad. While a program runs only ESC counts: it stops
    // the program, and the call returns false at once. Otherwise the key is
    // pressed (a program it starts runs to its end inside this call, paced
    // at the clock with Kit Speed), the autosave follows it, a run that
    // ended at a breakpoint says so, and a log the run or step could not
    // write completely is said after what the run says of itself.
    bool press(Key key);
    // The debugger's Run from PC and Step (KeypadMonitor::runFromPC and
    // stepFromPC), with all that follows a key as press does; false, doing
    // nothing, while a program runs.
    bool runFromPC();
    bool stepFromPC();
    // Puts the registers back as at start-up (memory untouched) as an edit
    // from outside the keys, so the image follows; the status line says
    // REGISTERS_RESET_TEXT. False, doing nothing, while a program runs.
    bool resetRegisters();
    // Stops a running program at the next slice.
    void stop() { control.stop = true; }
    // The flag stop() sets, for a signal handler.
    std::atomic<bool> &stopFlag() { return control.stop; }
    bool running() const { return monitor.running(); }
    // RUN_RETURNED, RUN_STOPPED or RUN_INTERRUPTED for the last run; -1
    // before the first.
    int lastRun() const { return monitor.lastRun(); }
    const std::string &display() const { return monitor.displayText(); }
    // The CTL box of a host that keeps none of its own (see KitHost::readCtl).
    bool ctlBox() const { return ctl; }
    void setCtlBox(bool on) { ctl = on; }
    // Flags by address where a run stops before the instruction (MEMSIZE
    // bytes, kept by the caller), or null for none.
    void setBreakpoints(const std::uint8_t *flags) { control.breakpoints = flags; }

    // --- The clock --------------------------------------------------------

    std::uint32_t clockKhz() const { return khz; }
    // A frequency out of range keeps the clock as it is and returns false.
    bool setClockKhz(std::uint32_t value);
    // The frequency as the user writes it, in MHz ("3.072"); false, with
    // the sentence that says why in *refusal, for a text the kit does not
    // take.
    bool setClock(const std::string &mhz, std::string *refusal = nullptr);
    // "3.072", "The clock is 3.072 MHz.", "The clock stays at 3.072 MHz."
    std::string clockText() const { return mhztext(khz); }
    std::string clockSentence() const;
    std::string clockStaysSentence() const;
    // Runs keep to the kit's pace at the clock.
    bool kitSpeed() const { return paced; }
    void setKitSpeed(bool on) { paced = on; }

    // --- Program files ----------------------------------------------------

    // True, with "A program is running: press ESC to stop it before loading
    // a file." in the status line, while a program runs.
    bool refusedWhileRunning(FileAction action);
    // That sentence for another thing the user asked for while a program
    // runs: `doing` is "checking it against cases".
    static std::string runningRefusal(std::string_view doing);
    // Reads the program file at `path` into `data`; false, with the
    // sentence in the status line, when it cannot be read.
    bool readProgramFile(const std::string &path, std::string_view name, std::string &data);
    // The format of a file named `name` holding `data` (see progformatof);
    // nothing, with the sentence in the status line, for a file that is
    // empty or larger than the kit takes, or text that is not Intel HEX
    // under a name that does not tell its format (see textrefusal).
    // With `binaryChosen` (the user chose the file type Binary), any file
    // of a size the kit takes is binary.
    std::optional<ProgFormat> programFormat(std::string_view name, std::string_view data,
                                            bool binaryChosen = false);
    // Loads a program file's bytes, all or nothing: Intel HEX, or binary at
    // `address`. A good file changes memory (and PC, for a start address),
    // is saved to the image at once, and the status line says what was
    // loaded, followed by `hint`; a bad one changes nothing and the status
    // line says why. Refused while a program runs.
    bool loadProgram(std::string_view name, std::string_view data, ProgFormat format,
                     std::uint16_t address = PROGRAM_START, std::string_view hint = {});
    // The same for a program already read and checked.
    bool loadProgram(std::string_view name, const ProgramImage &image, std::string_view hint = {});
    // Loads an example from the bytes of its Intel HEX file; the status line
    // says how to run it and what it shows, and for an example meant for Kit
    // Speed while Kit Speed is off, KIT_SPEED_NOTE.
    bool loadExample(const KitExample &example, std::string_view data);
    // What the status line says after an example's summary: ". Run it with
    // ESC G CR CR 4000 CR; the sum goes to 4102, ...", with KIT_SPEED_NOTE
    // as loadExample adds it.
    std::string exampleHint(const KitExample &example) const;
    // The user did not give a binary file its address: "prog.bin not loaded."
    void loadCancelled(std::string_view name);
    // Writes memory start..end (inclusive) to `path`, binary for a .bin
    // name, else Intel HEX; the status line says what was saved, or why not.
    bool saveProgram(const std::string &path, std::string_view name, std::uint16_t start, std::uint16_t end);
    // The range a save offers: the program last loaded, else
    // PROGRAM_START..SAVE_END_DEFAULT.
    std::uint16_t rangeStart() const { return firstSaved; }
    std::uint16_t rangeEnd() const { return lastSaved; }
    // The start address and the name of the program last loaded.
    std::optional<std::uint16_t> loadStart() const { return programStart; }
    const std::string &loadedName() const { return loadedFile; }
    // Memory or registers were changed from outside the keys (a debugger's
    // edit): the display reads them afresh and the image follows at once.
    // Like a key that stores, it ends the history: the user's own edits are
    // never undone.
    void machineChanged();

    // --- The history ------------------------------------------------------

    // Records the last `steps` instructions of runs and single steps, to be
    // stepped back; 0 turns it off (the default) and forgets what was
    // recorded. Refused (false) while a program runs.
    bool setHistory(std::size_t steps);
    // The record; null while it is off.
    const runhistory *history() const { return record.get(); }
    // Undo the last instruction; instructions until PC stands on a
    // breakpoint, or to the start of the history; the instructions up to
    // and including the one `back` rows from the newest (0: the newest), so
    // the machine is as it was before that one ran. Each puts the display
    // and the image in step with the machine, says "Stepped back to 4007 (3
    // instructions undone; 1,204 left)" and returns true; with nothing to
    // undo, or while a program runs, it says why and returns false.
    bool stepBack();
    bool backToBreakpoint();
    bool backTo(std::size_t back);

    // --- What the kit shows -----------------------------------------------

    // The status line as the session last set it.
    const std::string &status() const { return statusText; }
    // A sentence of the host's own in the status line.
    void showStatus(const std::string &sentence);
    // A sentence that says something went wrong or was refused (see
    // KitHost::showProblem).
    void showProblem(const std::string &sentence);
    // Whether the status line's sentence is such a one.
    bool statusIsProblem() const { return problem; }
    // The last program activity (the GO run, or the single steps since
    // SSTEP was chosen), its statistics and tavro-cli's TIME line of it.
    const activity &lastActivity() const { return task->stats; }
    std::string statistics() const { return statstext(task->stats, khz); }
    std::string timeLineText() const { return timelinetext(task->stats, khz); }
    // The last activity met instructions that are not emulated which the
    // activity had not met before the key; the sentence about them.
    bool metUnemulated() const { return newUnemulated; }
    std::string unemulatedSentence() const { return unemulatedtext(task->stats, task->opnames, logpath); }
    // What kept the log of the last key's run or step from being written
    // completely; empty text when nothing did.
    const logtrouble &logTrouble() const { return trouble; }
    // The six-line text of the registers box.
    std::string registers() const { return registersText(*task); }
    // The machine, for a host's debugger and listings; null before start().
    task85 *machine() { return task; }
    const task85 *machine() const { return task; }

private:
    // MonitorHost
    void showDisplay() override;
    bool readCtl() override;
    void runStarting() override;
    void activityEnded(ActivityEnd how) override;

    void machineEdited() override;

    void onSlice();
    // Runs `action` (a key or a debugger command) with the run control set
    // for it, then the autosave rule and the log's trouble.
    void drive(const std::function<void()> &action);
    // What stepBack and the others share once they have undone `undone`.
    bool steppedBack(std::size_t undone);
    // False, saying why, when there is nothing to step back.
    bool canStepBack();

    KitHost &host;
    KitOptions options;
    KeypadMonitor monitor{*this};
    runcontrol control;
    task85 *task = nullptr;
    std::unique_ptr<AutoSaver> autosave;
    std::unique_ptr<runhistory> record;
    KitLock lock;
    std::string lockDir;

    bool ctl = false;
    std::uint32_t khz = CLOCK_KHZ_DEFAULT;
    bool paced = false;
    std::string statusText;
    bool problem = false;
    logtrouble trouble;
    std::uint64_t unemulatedBefore = 0;
    bool newUnemulated = false;

    using clock = std::chrono::steady_clock;
    clock::time_point turnStart{};
    // Where a run started: the wall clock and the T-states counted.
    clock::time_point runStart{};
    std::uint64_t runCycles = 0;

    std::uint16_t firstSaved = PROGRAM_START, lastSaved = SAVE_END_DEFAULT;
    std::optional<std::uint16_t> programStart;
    std::string loadedFile;
};
