// The debugger panel of the kit's window: registers, pairs and flags that
// can be edited in place, the instructions from PC on, a hex and ASCII view
// of memory that can be edited in place, and the breakpoints. It docks
// beside the kit or floats as a window of its own; the main window tells it
// when to refresh and acts on its signals (autosave, breakpoints). What it
// shows is the debugger's view of the machine (monitor/debugview.h) and
// the History list of the run history (ui/historylist.h). A row chosen in
// that list shows the machine as it was then, on a copy, in the registers,
// instructions and memory, read-only and said in place of the buttons,
// until Show Now, Esc or anything that changes the machine. The breakpoints
// are the window's: the panel shows them and asks for changes.
#pragma once

#include "core/cpu/task85.h"
#include "monitor/debugview.h"

#include <QDockWidget>
#include <QElapsedTimer>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

class DebugButtons;
class HistoryList;
class KitSession;
class InstructionList;
class MemoryTable;
class QLabel;
class QStackedWidget;
class RegisterFields;
struct taskcopy;

class DebuggerPanel : public QDockWidget {
    Q_OBJECT

public:
    // During a run the panel shows the machine at most this often: ten
    // times a second keeps what painting the panel costs the run within a
    // few per cent (bench_window).
    static constexpr int RUN_REFRESH_MS = 100;

    DebuggerPanel(const BreakpointSet &breakpoints, QWidget *parent);
    ~DebuggerPanel() override;

    void setTask(task85 *t);
    // The session whose run history the History list shows.
    void setHistorySource(const KitSession *session);
    // Shows the machine state as it is now.
    void refresh();
    // During a run: refreshes when RUN_REFRESH_MS have passed since the last.
    void refreshDuringRun();
    // While a program runs nothing can be edited.
    void setRunning(bool on);
    // The breakpoints have changed: shows them again.
    void showBreakpoints();
    // Where Debug > Toggle Breakpoint acts: the byte chosen in the memory
    // view while it has the keyboard, else the instruction chosen in the
    // list, if one is.
    std::optional<std::uint16_t> chosenAddress() const;
    // Whether the panel shows the machine as it was at a row of the
    // History list rather than as it is.
    bool lookingBack() const { return past != nullptr; }

signals:
    // A register, pair or flag was edited, or a byte stored from the memory view.
    void registersEdited();
    void memoryEdited();
    // The user asked to set or clear a breakpoint at `address`.
    void breakpointAsked(std::uint16_t address);
    // The user closed the panel (its close button).
    void closed();
    // Esc with no value being typed: the keyboard goes back to the kit.
    void keysToKit();
    // One of the Debug menu's commands, from the panel's buttons.
    void commandAsked(int commandId);
    // Go Back to Here in the History list: undo the instructions up to and
    // including the one `back` rows from the newest.
    void backAsked(std::size_t back);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Esc, which none of the panel's widgets takes: a value being typed in
    // a register or the address field goes back to what the field showed;
    // else the panel gives up the keyboard (keysToKit). A memory cell being
    // edited takes its own Esc, which drops what was typed.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Shows the machine before the instruction `row` rows from the newest,
    // on a copy; lookEnded() shows the machine again.
    void lookAt(std::size_t row, const QString &text);
    void lookEnded();
    // The machine the fields and views show: the copy while looking back.
    void showTask(task85 *t);
    void setEditable(bool on);
    // The registers, instructions and memory show their machine again.
    void refreshViews();

    const BreakpointSet &breaks;
    task85 *task = nullptr;
    DebugButtons *buttons;
    RegisterFields *registers;
    InstructionList *instructions;
    MemoryTable *memory;
    HistoryList *historyList;
    QStackedWidget *topRow;
    QWidget *lookBar;
    QLabel *lookLabel;
    QLabel *breakpointList;
    const KitSession *session = nullptr;
    std::unique_ptr<taskcopy> past;
    bool running = false;
    QElapsedTimer sinceRefresh;
};
