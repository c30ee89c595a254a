#include "monitor/monitor.h"

#include "core/files/hex.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

// The block fields and commands the state table names, out of the
// monitor's private members.
struct MonitorTable {
    using Field = std::int32_t KeypadMonitor::*;
    using BlockOp = void (KeypadMonitor::*)();
    static constexpr Field START = &KeypadMonitor::blockStart;
    static constexpr Field END = &KeypadMonitor::blockEnd;
    static constexpr Field DEST = &KeypadMonitor::blockDest;
    static constexpr BlockOp MOVE = &KeypadMonitor::blockMove;
    static constexpr BlockOp FILL = &KeypadMonitor::blockFill;
    static constexpr BlockOp COMPARE = &KeypadMonitor::blockCompare;
    static constexpr BlockOp COMPARE_BYTE = &KeypadMonitor::blockCompareByte;
};

namespace {

// ---------------------------------------------------------------------------
// The state table. Row i describes state i: what CR does there, and what a
// hexadecimal key does there. S, G, M and P act as option keys in every state
// but `Command` (see the command keys below), and an option key only ever
// moves along the ring of the option display it is pressed on.

enum class Cr {
    Nothing,
    Prompt,     // prompt(text, next); a counted prompt starts with no digits
    EnterRegs,  // state = next; the display keeps its text
    Open,       // openAddress()
    Store,      // storeAndAdvance()
    Go,         // goProgram()
    StepPrompt, // as Prompt, and single stepping starts a new activity
    SstepEntry, // no digit: step; four digits: set PC and step
    Step,       // stepOnce()
    ShowReg,    // showRegister()
    StoreReg,   // storeRegister()
    Accept,     // acceptCounted(limit, field, text, next)
    AcceptRun,  // with four digits: take the field, then the row's block command
};

enum class Digit {
    AsOption, // nextOption(): walks the ring of an option display, else nothing
    Address,  // addressDigit(code, n)
    Data,     // dataDigit(code)
    Register, // registerDigit(code)
    Counted,  // countedDigit(code, n)
};

using Field = MonitorTable::Field;
using BlockOp = MonitorTable::BlockOp;

struct Row {
    MonitorState self; // the row's own state, checked against its index
    Cr cr;
    const char *text;  // Prompt, Accept, AcceptRun: the next display (AcceptRun: may be none)
    MonitorState next; // Prompt, EnterRegs, Accept, AcceptRun: the next state
    Field field;       // Accept, AcceptRun: where the digits go
    BlockOp run;       // AcceptRun: the block command
    bool thenDone;     // AcceptRun: "DONE" after the command
    Digit digit;
    int n;               // Address: digit position 1-4; Counted, Accept, AcceptRun: digit limit
    const char *optText; // option displays: the next option of the ring
    MonitorState optNext;
};

constexpr Row nothing(MonitorState s)
{
    return {s, Cr::Nothing, nullptr, s, nullptr, nullptr, false, Digit::AsOption, 0, nullptr, s};
}
constexpr Row menu(MonitorState s, const char *text, MonitorState next)
{
    return {s, Cr::Prompt, text, next, nullptr, nullptr, false, Digit::AsOption, 0, nullptr, s};
}
// An option display: CR leads to (text, next), option keys to (opt, optNext).
constexpr Row option(MonitorState s, Cr cr, const char *text, MonitorState next, const char *opt,
                     MonitorState optNext)
{
    return {s, cr, text, next, nullptr, nullptr, false, Digit::AsOption, 0, opt, optNext};
}
constexpr Row address(MonitorState s, int position)
{
    return {s, Cr::Nothing, nullptr, s, nullptr, nullptr, false, Digit::Address, position, nullptr, s};
}
constexpr Row action(MonitorState s, Cr cr, Digit digit = Digit::AsOption, int n = 0)
{
    return {s, cr, nullptr, s, nullptr, nullptr, false, digit, n, nullptr, s};
}
// A counted prompt whose CR, with exactly `limit` digits, fills `field` and
// shows (text, next).
constexpr Row counted(MonitorState s, int limit, Field field, const char *text, MonitorState next)
{
    return {s, Cr::Accept, text, next, field, nullptr, false, Digit::Counted, limit, nullptr, s};
}
// The last prompt of a move or fill: CR with four digits fills `field`, runs
// the command and shows "DONE".
constexpr Row lastThenDone(MonitorState s, Field field, BlockOp run)
{
    return {s, Cr::AcceptRun, nullptr, s, field, run, true, Digit::Counted, 4, nullptr, s};
}
// The last prompt of a compare: CR with four digits fills `field`, empties the
// display for `Comparing`, and runs the compare, which shows its own result.
constexpr Row lastCompare(MonitorState s, Field field, BlockOp run)
{
    return {s, Cr::AcceptRun, "", Comparing, field, run, false, Digit::Counted, 4, nullptr, s};
}

constexpr Field START = MonitorTable::START;
constexpr Field END = MonitorTable::END;
constexpr Field DEST = MonitorTable::DEST;

// clang-format off
constexpr std::array<Row, 65> TABLE = {{
    menu(SignOn, "COMAND=", Command),
    menu(Done, "COMAND=", Command),
    nothing(Command),
    menu(SubstMenu, "MEMO", SubstMemo),
    option(SubstMemo, Cr::Prompt, "ADDR", MemAddr0,          "IO", SubstIo),
    address(MemAddr0, 1),
    address(MemAddr1, 2),
    address(MemAddr2, 3),
    address(MemAddr3, 4),
    action(MemAddr4, Cr::Open),
    action(MemData, Cr::Store, Digit::Data),
    menu(GotoMenu, "PRGM", GotoPrgm),
    option(GotoPrgm, Cr::Prompt, "ADDR", PrgmAddr0,          "SSTEP", GotoSstep),
    address(PrgmAddr0, 1),
    address(PrgmAddr1, 2),
    address(PrgmAddr2, 3),
    address(PrgmAddr3, 4),
    action(PrgmAddr4, Cr::Go),
    option(GotoSstep, Cr::StepPrompt, "ADDR", SstepAddr,     "BSTP", GotoBstp),
    action(SstepAddr, Cr::SstepEntry, Digit::Counted, 4),
    action(Stepping, Cr::Step),
    option(GotoBstp, Cr::Nothing, nullptr, GotoBstp,         "PRGM", GotoPrgm),
    option(SubstIo, Cr::Nothing, nullptr, SubstIo,           "REGS", SubstRegs),
    option(SubstRegs, Cr::EnterRegs, nullptr, RegShowB,      "MEMO", SubstMemo),
    action(RegShowB, Cr::ShowReg),
    action(RegEditB, Cr::StoreReg, Digit::Register),
    action(RegShowC, Cr::ShowReg),
    action(RegEditC, Cr::StoreReg, Digit::Register),
    action(RegShowD, Cr::ShowReg),
    action(RegEditD, Cr::StoreReg, Digit::Register),
    action(RegShowE, Cr::ShowReg),
    action(RegEditE, Cr::StoreReg, Digit::Register),
    action(RegShowF, Cr::ShowReg),
    action(RegEditF, Cr::StoreReg, Digit::Register),
    action(RegShowH, Cr::ShowReg),
    action(RegEditH, Cr::StoreReg, Digit::Register),
    action(RegShowL, Cr::ShowReg),
    action(RegEditL, Cr::StoreReg, Digit::Register),
    action(RegShowP, Cr::ShowReg),
    action(RegEditP, Cr::StoreReg, Digit::Register),
    action(RegShowS, Cr::ShowReg),
    action(RegEditS, Cr::StoreReg, Digit::Register),
    action(RegShowA, Cr::ShowReg),
    action(RegEditA, Cr::StoreReg, Digit::Register),
    action(RegShowWrap, Cr::ShowReg),
    menu(MoveMenu, "MEMO", MoveMemo),
    option(MoveMemo, Cr::Prompt, "STRT", MoveStart,          "DATA", MoveData),
    option(MoveData, Cr::Prompt, "BYTE", FillByte,           "MEMO", MoveMemo),
    counted(MoveStart, 4, START, "END", MoveEnd),
    counted(MoveEnd, 4, END, "DSTN", MoveDest),
    lastThenDone(MoveDest, DEST, MonitorTable::MOVE),
    counted(FillByte, 2, START, "DSTN", FillFirst),
    counted(FillFirst, 4, DEST, "END", FillLast),
    lastThenDone(FillLast, END, MonitorTable::FILL),
    menu(CompareMenu, "MEMO", CompareMemo),
    option(CompareMemo, Cr::Prompt, "STRT", CmpStart,        "DATA", CompareData),
    option(CompareData, Cr::Prompt, "BYTE", CmpDataByte,     "MAST", CompareMast),
    option(CompareMast, Cr::Nothing, nullptr, CompareMast,   "MEMO", CompareMemo),
    counted(CmpStart, 4, START, "END", CmpEnd),
    counted(CmpEnd, 4, END, "DSTN", CmpDest),
    lastCompare(CmpDest, DEST, MonitorTable::COMPARE),
    counted(CmpDataByte, 2, START, "DSTN", CmpDataFirst),
    counted(CmpDataFirst, 4, DEST, "END", CmpDataLast),
    lastCompare(CmpDataLast, END, MonitorTable::COMPARE_BYTE),
    nothing(Comparing),
}};
// clang-format on

constexpr bool tableInOrder()
{
    for (std::size_t i = 0; i < TABLE.size(); ++i)
        if (TABLE[i].self != static_cast<MonitorState>(i))
            return false;
    return true;
}
static_assert(tableInOrder(), "every row of the state table must sit at its state number");

// The keys that open a command at "COMAND=".
struct CommandKey {
    char key;
    const char *text;
    MonitorState menu;
};
constexpr std::array<CommandKey, 4> COMMANDS = {{
    {'S', "SUBSTUT?", SubstMenu},
    {'G', "GOTO?", GotoMenu},
    {'M', "MOVE?", MoveMenu},
    {'C', "COMPARE?", CompareMenu},
}};

// ---------------------------------------------------------------------------
// The register cycle: one entry per pair of show and edit states, from
// RegShowB/RegEditB on; RegShowWrap shows B again.

enum class RegKind { Byte, Flags, Word };

struct RegRow {
    char letter;
    RegKind kind;
    std::uint8_t task85::*byte;
    std::int32_t task85::*word;
};

constexpr std::array<RegRow, 10> REGISTERS = {{
    {'B', RegKind::Byte, &task85::B, nullptr},
    {'C', RegKind::Byte, &task85::C, nullptr},
    {'D', RegKind::Byte, &task85::D, nullptr},
    {'E', RegKind::Byte, &task85::E, nullptr},
    {'F', RegKind::Flags, nullptr, nullptr},
    {'H', RegKind::Byte, &task85::H, nullptr},
    {'L', RegKind::Byte, &task85::L, nullptr},
    {'P', RegKind::Word, nullptr, &task85::PC},
    {'S', RegKind::Word, nullptr, &task85::SP},
    {'A', RegKind::Byte, &task85::A, nullptr},
}};

// The register of a show state (24 to 44) or an edit state (25 to 43).
const RegRow &registerOf(std::int32_t state)
{
    return REGISTERS[static_cast<std::size_t>((state - RegShowB) / 2) % REGISTERS.size()];
}

// The value of a digit of an entry or of the display; the keys put only
// hexadecimal digits there.
int digitValue(char c) { return std::max(0, hexdigit(c)); }

} // namespace

// ---------------------------------------------------------------------------
// Small operations.

void KeypadMonitor::prompt(const char *text, MonitorState next)
{
    display = text;
    state = next;
    host.showDisplay();
}

void KeypadMonitor::showDone() { prompt("DONE", Done); }

void KeypadMonitor::nextOption()
{
    const Row &row = TABLE[static_cast<std::size_t>(state)];
    if (row.optText != nullptr)
        prompt(row.optText, row.optNext);
}

void KeypadMonitor::addressDigit(int code, int position)
{
    entry[position - 1] = static_cast<char>(code);
    entry[position] = '\0';
    display = entry;
    state = state + 1;
    host.showDisplay();
}

void KeypadMonitor::countedDigit(int code, int limit)
{
    if (digitCount == limit)
        return;
    entry[digitCount] = static_cast<char>(code);
    digitCount = digitCount + 1;
    entry[digitCount] = '\0';
    display = entry;
    host.showDisplay();
}

void KeypadMonitor::acceptCounted(int limit, std::int32_t &field, const char *text, MonitorState next)
{
    if (!takeCounted(limit, field))
        return;
    prompt(text, next);
}

bool KeypadMonitor::takeCounted(int limit, std::int32_t &field)
{
    if (digitCount != limit)
        return false;
    field = entryValue(limit);
    digitCount = 0;
    return true;
}

std::int32_t KeypadMonitor::entryValue(int digits) const
{
    std::int32_t value = 0;
    for (int i = 0; i < digits; ++i)
        value = value * 16 + digitValue(entry[i]);
    return value;
}

// ---------------------------------------------------------------------------
// Keys.

void KeypadMonitor::press(Key key)
{
    if (stale) {
        stale = false;
        if (state == MemData)
            showMemory(memAddr);
        else if (state == RegEditP)
            showRegister();
    }
    switch (key) {
    case Key::S:
        sKey();
        break;
    case Key::G:
        gKey();
        break;
    case Key::M:
        mKey();
        break;
    case Key::P:
        pKey();
        break;
    case Key::Cr:
        crKey();
        break;
    case Key::Esc:
        escKey();
        break;
    case Key::Prev:
        previousKey();
        break;
    default: // a hexadecimal key, whose word is its upper-case digit
        hexKey(wordOfKey(key)[0]);
        break;
    }
}

void KeypadMonitor::escKey() { prompt("COMAND=", Command); }

void KeypadMonitor::sKey() { commandKey('S'); }
void KeypadMonitor::gKey() { commandKey('G'); }
void KeypadMonitor::mKey() { commandKey('M'); }
void KeypadMonitor::pKey() { nextOption(); }

void KeypadMonitor::commandKey(char key)
{
    if (state == Command) {
        for (const CommandKey &c : COMMANDS)
            if (c.key == key)
                prompt(c.text, c.menu);
        return;
    }
    nextOption();
}

void KeypadMonitor::hexKey(int code)
{
    if (code == 'C' && state == Command) {
        commandKey('C');
        return;
    }
    const Row &row = TABLE[static_cast<std::size_t>(state)];
    switch (row.digit) {
    case Digit::AsOption:
        nextOption();
        break;
    case Digit::Address:
        addressDigit(code, row.n);
        break;
    case Digit::Data:
        dataDigit(code);
        break;
    case Digit::Register:
        registerDigit(code);
        break;
    case Digit::Counted:
        countedDigit(code, row.n);
        break;
    }
}

void KeypadMonitor::previousKey()
{
    if (state == MemData)
        stepBack();
}

void KeypadMonitor::crKey()
{
    ctl = host.readCtl();
    if (ctl) {
        previousKey();
        return;
    }
    const Row &row = TABLE[static_cast<std::size_t>(state)];
    switch (row.cr) {
    case Cr::Nothing:
        break;
    case Cr::Prompt:
        prompt(row.text, row.next);
        digitCount = 0;
        break;
    case Cr::StepPrompt:
        task->stats = {};
        prompt(row.text, row.next);
        digitCount = 0;
        break;
    case Cr::EnterRegs:
        state = row.next;
        break;
    case Cr::Open:
        openAddress();
        break;
    case Cr::Store:
        storeAndAdvance();
        break;
    case Cr::Go:
        goProgram();
        break;
    case Cr::SstepEntry:
        if (digitCount == 0) {
            stepOnce();
        } else if (digitCount == 4) {
            task->PC = entryValue(4);
            state = Stepping;
            stepOnce();
        }
        break;
    case Cr::Step:
        stepOnce();
        break;
    case Cr::ShowReg:
        showRegister();
        break;
    case Cr::StoreReg:
        storeRegister();
        break;
    case Cr::Accept:
        acceptCounted(row.n, this->*row.field, row.text, row.next);
        break;
    case Cr::AcceptRun:
        if (!takeCounted(row.n, this->*row.field))
            break;
        if (row.text != nullptr)
            prompt(row.text, row.next);
        (this->*row.run)();
        if (row.thenDone)
            showDone();
        break;
    }
}

// ---------------------------------------------------------------------------
// Substitute memory and registers.

void KeypadMonitor::showMemory(std::uint16_t at)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X  %02X", at, task->memory[at]);
    display = text;
    host.showDisplay();
}

void KeypadMonitor::openAddress()
{
    memAddr = static_cast<std::uint16_t>(entryValue(4));
    state = MemData;
    showMemory(memAddr);
}

void KeypadMonitor::dataDigit(int code)
{
    if (display.size() < 8)
        return;
    display[6] = display[7];
    display[7] = static_cast<char>(code);
    host.showDisplay();
}

void KeypadMonitor::storeAndAdvance()
{
    if (display.size() >= 8) {
        task->memory[memAddr] =
            static_cast<std::uint8_t>(digitValue(display[6]) * 16 + digitValue(display[7]));
        host.machineEdited();
    }
    memAddr = static_cast<std::uint16_t>(memAddr + 1);
    showMemory(memAddr);
}

void KeypadMonitor::stepBack()
{
    memAddr = static_cast<std::uint16_t>(memAddr - 1);
    showMemory(memAddr);
}

void KeypadMonitor::showRegister()
{
    const RegRow &reg = registerOf(state);
    char text[16];
    switch (reg.kind) {
    case RegKind::Byte:
        std::snprintf(text, sizeof text, "%02X     %c", task->*reg.byte, reg.letter);
        break;
    case RegKind::Flags:
        std::snprintf(text, sizeof text, "%02X     %c", packflags(*task), reg.letter);
        break;
    case RegKind::Word:
        std::snprintf(text, sizeof text, "%04X   %c", static_cast<unsigned>(task->*reg.word & 0xFFFF),
                      reg.letter);
        break;
    }
    display = text;
    state = state + 1;
    if (state > RegShowWrap)
        state = RegEditB;
    host.showDisplay();
}

void KeypadMonitor::registerDigit(int code)
{
    const bool wide = registerOf(state).kind == RegKind::Word;
    if (display.size() < 8)
        return;
    display[0] = display[1];
    if (wide) {
        display[1] = display[2];
        display[2] = display[3];
        display[3] = static_cast<char>(code);
    } else {
        display[1] = static_cast<char>(code);
    }
    host.showDisplay();
}

void KeypadMonitor::storeRegister()
{
    std::int32_t value = 0;
    for (std::size_t i = 0; i < display.size() && hexdigit(display[i]) >= 0; ++i)
        value = value * 16 + digitValue(display[i]);
    const RegRow &reg = registerOf(state);
    switch (reg.kind) {
    case RegKind::Byte:
        task->*reg.byte = static_cast<std::uint8_t>(value);
        break;
    case RegKind::Flags:
        unpackflags(*task, static_cast<std::uint8_t>(value));
        break;
    case RegKind::Word:
        task->*reg.word = value & 0xFFFF;
        break;
    }
    host.machineEdited();
    state = state + 1;
}

// ---------------------------------------------------------------------------
// Go and single step.

void KeypadMonitor::goProgram() { goProgramAt(static_cast<std::uint16_t>(entryValue(4))); }

void KeypadMonitor::goProgramAt(std::uint16_t at)
{
    display = "WAIT";
    host.showDisplay();
    task->PC = at;
    task->stats = {};
    host.runStarting();
    isRunning = true;
    const int result = runtask(*task, *this, control);
    isRunning = false;
    lastRunResult = result;
    if (result == RUN_RETURNED)
        state = Command; // the display stays as the program left it
    else
        prompt("COMAND=", Command);
    const bool atBreakpoint = control != nullptr && control->atbreakpoint && result == RUN_INTERRUPTED;
    host.activityEnded(atBreakpoint ? ActivityEnd::Breakpoint : runend(result));
}

void KeypadMonitor::runFromPC()
{
    stale = false;
    goProgramAt(static_cast<std::uint16_t>(task->PC));
}

void KeypadMonitor::stepFromPC()
{
    stale = false;
    // Stepping goes on as CR goes on at the SSTEP prompt; from anywhere
    // else a new stepping starts at PC, its statistics counted afresh.
    if (state != Stepping && !(state == SstepAddr && digitCount == 0)) {
        task->stats = {};
        digitCount = 0;
        state = Stepping;
    }
    stepOnce();
}

void KeypadMonitor::stepOnce()
{
    const int result = steptask(*task, *this, control != nullptr ? control->history : nullptr);
    switch (result) {
    case STEP_AT_STOP:
        prompt("COMAND=", Command);
        break;
    case STEP_RETURNED:
        state = Command;
        break;
    case STEP_EXECUTED:
        showMemory(static_cast<std::uint16_t>(task->PC));
        break;
    default:
        break;
    }
    host.activityEnded(stepend(result));
}

void KeypadMonitor::machineRestored()
{
    if (state == Stepping)
        showMemory(static_cast<std::uint16_t>(task->PC));
    else
        stale = true;
}

void KeypadMonitor::clearDisplay()
{
    display.clear();
    host.showDisplay();
}

void KeypadMonitor::appendChar(int code)
{
    if (display.size() >= 8)
        return;
    const char c = static_cast<char>(code & 0xFF);
    if (c != '\0')
        display += c;
    host.showDisplay();
}

// ---------------------------------------------------------------------------
// Block commands. Every address is taken modulo 65,536: a destination or a
// second block that runs past 0xFFFF continues at 0x0000.

void KeypadMonitor::blockMove()
{
    const std::int32_t s = blockStart, e = blockEnd, d = blockDest;
    if (s == d || s > e)
        return;
    // Copy through a snapshot of the source: every source byte arrives as it
    // was before the move, whichever way the blocks overlap, also when the
    // destination wraps round onto the source.
    std::vector<std::uint8_t> source;
    source.reserve(static_cast<std::size_t>(e - s) + 1);
    for (std::int32_t a = s; a <= e; ++a)
        source.push_back(task->memory[addr16(a)]);
    for (std::size_t i = 0; i < source.size(); ++i)
        task->memory[addr16(d + static_cast<std::int32_t>(i))] = source[i];
    host.machineEdited();
}

void KeypadMonitor::blockFill()
{
    const auto byte = static_cast<std::uint8_t>(blockStart);
    for (std::int32_t d = blockDest; d <= blockEnd; ++d)
        task->memory[addr16(d)] = byte;
    host.machineEdited();
}

void KeypadMonitor::blockCompare()
{
    // A one-byte block (start = end) compares its byte like any other.
    for (std::int32_t s = blockStart, d = blockDest; s <= blockEnd; ++s, ++d) {
        if (task->memory[addr16(s)] != task->memory[addr16(d)]) {
            showMemory(addr16(s));
            state = Done;
            return;
        }
    }
    showDone();
}

void KeypadMonitor::blockCompareByte()
{
    const auto byte = static_cast<std::uint8_t>(blockStart);
    for (std::int32_t d = blockDest; d <= blockEnd; ++d) {
        if (task->memory[addr16(d)] != byte) {
            showMemory(addr16(d));
            state = Done;
            return;
        }
    }
    showDone();
}

// ---------------------------------------------------------------------------

std::string registersText(const task85 &t)
{
    char text[128];
    std::snprintf(text, sizeof text,
                  "A = %02X  F = %02X\nB = %02X  C = %02X\nD = %02X  E = %02X\nH = %02X  L = %02X\n"
                  "P = %04X\nS = %04X",
                  t.A, packflags(t), t.B, t.C, t.D, t.E, t.H, t.L, static_cast<unsigned>(t.PC & 0xFFFF),
                  static_cast<unsigned>(t.SP & 0xFFFF));
    return text;
}
