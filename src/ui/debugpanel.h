// The debugger panel of the kit's window: registers, pairs and flags that
// can be edited in place, the instructions from PC on, a hex and ASCII view
// of memory that can be edited in place, and the breakpoints. It docks
// beside the kit or floats as a window of its own; the main window tells it
// when to refresh and acts on its signals (autosave, breakpoints of a run).
#pragma once

#include "core/cpu/task85.h"

#include <QAbstractTableModel>
#include <QDockWidget>
#include <QElapsedTimer>

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

// The addresses a run stops at, as the flags the execution driver reads.
class Breakpoints {
public:
    Breakpoints()
        : flags(MEMSIZE, 0)
    {}
    bool has(std::uint16_t at) const { return flags[at] != 0; }
    void toggle(std::uint16_t at);
    void clear();
    bool empty() const { return count == 0; }
    std::vector<std::uint16_t> list() const;
    // For the driver: the flags, or null when there is no breakpoint.
    const std::uint8_t *driverFlags() const { return count != 0 ? flags.data() : nullptr; }

private:
    std::vector<std::uint8_t> flags;
    int count = 0;
};

// Memory as a table of 16 bytes a row and their ASCII text.
class MemoryModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int BYTES_PER_ROW = 16;
    static constexpr int ROWS = MEMSIZE / BYTES_PER_ROW;
    static constexpr int ASCII_COLUMN = BYTES_PER_ROW;

    MemoryModel(const Breakpoints &breakpoints, QObject *parent);
    void setTask(task85 *t) { task = t; }
    void setEditable(bool editable) { mayEdit = editable; }
    // Everything is read again from memory.
    void reload();
    // Only the rows whose bytes differ from what the view last read: a run
    // that leaves the shown memory alone costs the view no painting.
    void reloadChanged();
    static std::uint16_t addressOf(const QModelIndex &index);
    QModelIndex indexOf(std::uint16_t address) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    void byteStored(std::uint16_t address);

private:
    const Breakpoints &breaks;
    task85 *task = nullptr;
    bool mayEdit = true;
    std::vector<std::uint8_t> lastRead; // memory as the view last read it
};

class DebuggerPanel : public QDockWidget {
    Q_OBJECT

public:
    // Instructions shown from PC on.
    static constexpr int INSTRUCTION_ROWS = 8;
    // During a run the panel shows the machine at most this often: ten
    // times a second keeps what painting the panel costs the run within a
    // few per cent (bench_window).
    static constexpr int RUN_REFRESH_MS = 100;

    enum class Follow { PC, HL, SP, Address };

    explicit DebuggerPanel(QWidget *parent);

    void setTask(task85 *t);
    // Shows the machine state as it is now.
    void refresh();
    // During a run: refreshes when RUN_REFRESH_MS have passed since the last.
    void refreshDuringRun();
    // While a program runs nothing can be edited.
    void setRunning(bool on);

    // The memory view follows PC, HL or SP, or stays at `address`.
    void follow(Follow what, std::uint16_t address = 0);

    const Breakpoints &breakpoints() const { return breaks; }
    void toggleBreakpoint(std::uint16_t at);

signals:
    // A register, pair or flag was edited, or a byte stored from the memory view.
    void registersEdited();
    void memoryEdited();
    void breakpointsChanged();
    // The user closed the panel (its close button).
    void closed();
    // Esc with no value being typed: the keyboard goes back to the kit.
    void keysToKit();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Esc, which none of the panel's widgets takes: a value being typed in
    // a register or the address field goes back to what the field showed;
    // else the panel gives up the keyboard (keysToKit). A memory cell being
    // edited takes its own Esc, which drops what was typed.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildRegisters();
    QWidget *buildInstructions();
    QWidget *buildMemory();
    QLineEdit *registerEdit(const QString &name, const QString &description, int digits);
    void editRegister(QLineEdit *edit);
    void showRegisters();
    void showInstructions();
    void showMemory();
    void showBreakpoints();
    void toggleAtInstruction(QTreeWidgetItem *item);
    void toggleAtMemoryCursor();
    std::uint16_t followedAddress() const;
    // Puts back the text of the field with the keyboard if it holds a value
    // being typed; false when it holds none.
    bool cancelEdit();

    task85 *task = nullptr;
    Breakpoints breaks;
    MemoryModel *memory = nullptr;
    QTableView *memoryView = nullptr;
    QComboBox *followBox = nullptr;
    QLineEdit *addressEdit = nullptr;
    QString addressShown; // the address field's text but for what is being typed
    QTreeWidget *instructions = nullptr;
    QLabel *breakpointList = nullptr;
    std::vector<QLineEdit *> registerEdits;
    std::vector<QCheckBox *> flagBoxes;
    Follow following = Follow::PC;
    std::uint16_t fixedAddress = 0;
    int shownAddress = -1; // where the memory view last moved to
    bool running = false;
    QElapsedTimer sinceRefresh;
};
