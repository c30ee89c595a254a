// The debugger panel's memory view: a model of memory as a table of 16
// bytes a row and their ASCII text, edited in place, and the view around it
// that follows PC, HL or SP or stays at a typed address, with the button
// that asks for a breakpoint at its selected byte. Used by the debugger
// panel.
#pragma once

#include "core/cpu/task85.h"
#include "monitor/debugview.h"

#include <QAbstractTableModel>
#include <QGroupBox>

#include <cstdint>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QTableView;

// Memory as a table of 16 bytes a row and their ASCII text.
class MemoryModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int BYTES_PER_ROW = MEMORY_ROW_BYTES;
    static constexpr int ROWS = MEMSIZE / BYTES_PER_ROW;
    static constexpr int ASCII_COLUMN = BYTES_PER_ROW;

    MemoryModel(const BreakpointSet &breakpoints, QObject *parent);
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
    const BreakpointSet &breaks;
    task85 *task = nullptr;
    bool mayEdit = true;
    std::vector<std::uint8_t> lastRead; // memory as the view last read it
};

// The table in its box with the controls above it.
class MemoryTable : public QGroupBox {
    Q_OBJECT

public:
    MemoryTable(const BreakpointSet &breakpoints, QWidget *parent = nullptr);
    void setTask(task85 *t);
    void setEditable(bool editable) { model->setEditable(editable); }
    // Shows the bytes that changed, and moves to the followed address when
    // it has moved.
    void refresh();
    // Reads every byte again (a breakpoint changed).
    void reload() { model->reload(); }
    // Esc in `edit`: an address being typed in the Go to field goes back to
    // the one shown; false when `edit` holds none.
    bool cancelEdit(QLineEdit *edit);
    // The address of the byte the view's cursor is on, if any.
    std::optional<std::uint16_t> cursorAddress() const;

signals:
    // A byte typed into the table was stored into memory.
    void byteStored(std::uint16_t address);
    // The user asked to set or clear a breakpoint at `address`.
    void breakpointAsked(std::uint16_t address);

private:
    QLayout *buildControls();
    void buildView();
    // The view follows PC, HL or SP, or stays at `address`; the choices of
    // the follow box are in the order of MemoryFollow.
    void follow(MemoryFollow what, std::uint16_t address);
    void askAtCursor();

    task85 *task = nullptr;
    MemoryModel *model;
    QTableView *view = nullptr;
    QComboBox *followBox = nullptr;
    QLineEdit *addressEdit = nullptr;
    QString addressShown; // the Go to field's text but for what is being typed
    MemoryFollow following = MemoryFollow::PC;
    std::uint16_t fixedAddress = 0;
    int shownAddress = -1; // where the view last moved to
};
