// The kit's resident monitor: a numbered state machine driven by keys. It
// owns the display text and asks its host to show it; it reads and writes the
// simulated processor through its link to task85.
//
// This folder (src/monitor) is the keypad monitor and the autosave beside it:
// no Qt, it uses src/core only and talks to its front end through
// MonitorHost. Front ends (src/ui, src/cli, src/web) use it; src/core and
// src/diag must not.
#pragma once

#include "core/cpu/exec.h"
#include "core/cpu/task85.h"
#include "core/cpu/timing.h"
#include "monitor/key.h"

#include <cstdint>
#include <string>

// What the monitor needs of the window (or any other host).
class MonitorHost {
public:
    // Show `display` now and set the CTL box from `ctl`.
    virtual void showDisplay() = 0;
    // The state of the CTL box; read at every CR.
    virtual bool readCtl() = 0;
    // A program started by GO is about to run; the display shows WAIT.
    virtual void runStarting() {}
    // A run or a single step has ended and the display shows its outcome;
    // the task's stats hold the last program activity: the GO run, or the
    // single steps since SSTEP was chosen.
    virtual void activityEnded(ActivityEnd) {}
    // A key has stored into memory or a register (a byte, a register, a
    // block move or fill): the user's own change.
    virtual void machineEdited() {}

protected:
    ~MonitorHost() = default;
};

// The state numbers carry meaning: address prompts advance by one per digit
// typed, and the register cycle alternates between even (show) and odd
// (edit) states.
enum MonitorState : std::int32_t {
    SignOn = 0,
    Done = 1,
    Command = 2,
    SubstMenu = 3,
    SubstMemo = 4,
    MemAddr0 = 5,
    MemAddr1 = 6,
    MemAddr2 = 7,
    MemAddr3 = 8,
    MemAddr4 = 9,
    MemData = 10,
    GotoMenu = 11,
    GotoPrgm = 12,
    PrgmAddr0 = 13,
    PrgmAddr1 = 14,
    PrgmAddr2 = 15,
    PrgmAddr3 = 16,
    PrgmAddr4 = 17,
    GotoSstep = 18,
    SstepAddr = 19,
    Stepping = 20,
    GotoBstp = 21,
    SubstIo = 22,
    SubstRegs = 23,
    RegShowB = 24,
    RegEditB = 25,
    RegShowC = 26,
    RegEditC = 27,
    RegShowD = 28,
    RegEditD = 29,
    RegShowE = 30,
    RegEditE = 31,
    RegShowF = 32,
    RegEditF = 33,
    RegShowH = 34,
    RegEditH = 35,
    RegShowL = 36,
    RegEditL = 37,
    RegShowP = 38,
    RegEditP = 39,
    RegShowS = 40,
    RegEditS = 41,
    RegShowA = 42,
    RegEditA = 43,
    RegShowWrap = 44,
    MoveMenu = 45,
    MoveMemo = 46,
    MoveData = 47,
    MoveStart = 48,
    MoveEnd = 49,
    MoveDest = 50,
    FillByte = 51,
    FillFirst = 52,
    FillLast = 53,
    CompareMenu = 54,
    CompareMemo = 55,
    CompareData = 56,
    CompareMast = 57,
    CmpStart = 58,
    CmpEnd = 59,
    CmpDest = 60,
    CmpDataByte = 61,
    CmpDataFirst = 62,
    CmpDataLast = 63,
    Comparing = 64,
};

class KeypadMonitor : public DisplayServices {
public:
    explicit KeypadMonitor(MonitorHost &h)
        : host(h)
    {}

    // The one way a key reaches the monitor: one call per key press.
    void press(Key key);

    // The debugger's Run from PC and Step: the GO run and the single step
    // as the keys start them (ESC G CR CR, the address of PC, CR; CR at the
    // SSTEP prompt), with the same display, log and statistics. Step goes
    // on with a stepping the keys began; from any other state it begins
    // one at PC.
    void runFromPC();
    void stepFromPC();

    // Memory or PC was changed from outside the keys (a program file was
    // loaded). The display stays as it is; a byte or the program counter it
    // shows for editing is read afresh before the next key acts on it, so
    // that key never stores the old value back.
    void machineChanged() { stale = true; }
    // The machine was put back to an earlier state (a step back): while
    // single stepping the display shows the restored PC and its byte, as a
    // step does; elsewhere it is as after machineChanged.
    void machineRestored();

    // What the host shows: the display text (at most 8 characters), the CTL
    // flag as last read at CR, and the state the keys have led to.
    const std::string &displayText() const { return display; }
    bool ctlSet() const { return ctl; }
    MonitorState currentState() const { return static_cast<MonitorState>(state); }

    // True while a program started by GO runs (inside runtask).
    bool running() const { return isRunning; }
    // Result of the last run (RUN_RETURNED, RUN_STOPPED, RUN_INTERRUPTED),
    // or -1 when no run has ended yet.
    int lastRun() const { return lastRunResult; }

    // Links the host sets up: the machine the keys act on (not owned), and
    // outside control of program runs (interruption, instruction budget,
    // slice callback), which may stay null.
    task85 *task = nullptr;
    runcontrol *control = nullptr;

private:
    // DisplayServices, called back by the execution drivers while a program
    // runs or steps.
    void clearDisplay() override;
    void appendChar(int code) override;

    // Key operations.
    void hexKey(int code);
    void crKey();
    void escKey();
    void sKey();
    void gKey();
    void mKey();
    void pKey();
    void previousKey();

    // Operations the keys share.
    void prompt(const char *text, MonitorState next);
    void showDone();
    void nextOption();
    void addressDigit(int code, int position);
    void countedDigit(int code, int limit);
    void acceptCounted(int limit, std::int32_t &field, const char *text, MonitorState next);

    void openAddress();
    void storeAndAdvance();
    void stepBack();
    void dataDigit(int code);
    void showRegister();
    void storeRegister();
    void registerDigit(int code);

    void goProgram();
    void goProgramAt(std::uint16_t at);
    void stepOnce();

    void blockMove();
    void blockFill();
    void blockCompare();
    void blockCompareByte();

    // S, G, M and C open their command at "COMAND="; elsewhere S, G and M
    // are option keys.
    void commandKey(char key);
    // CR at a counted prompt: with exactly `limit` digits, fills `field`,
    // clears the count and returns true.
    bool takeCounted(int limit, std::int32_t &field);
    // The first `digits` characters of `entry` as a hexadecimal number.
    std::int32_t entryValue(int digits) const;
    // "%04X  %02X": an address and the byte stored there.
    void showMemory(std::uint16_t at);

    // The state table in monitor.cpp names the block fields and commands.
    friend struct MonitorTable;

    // Fields, in the kit's order.
    std::string display = "TAVRO";
    bool ctl = false;
    std::int32_t state = SignOn;
    std::int32_t digitCount = 0;
    std::int32_t blockStart = 0;
    std::int32_t blockEnd = 0;
    std::int32_t blockDest = 0;
    char entry[5] = {};
    std::uint16_t memAddr = 0;

    MonitorHost &host;
    bool isRunning = false;
    int lastRunResult = -1;
    bool stale = false;
};

// What the status line says when the debugger has put the registers back
// as at start-up.
inline constexpr const char *REGISTERS_RESET_TEXT =
    "Registers reset as at start: PC 4000, SP 20FF, the others 00; memory is as it was";

// The six-line text of the registers box.
std::string registersText(const task85 &t);
