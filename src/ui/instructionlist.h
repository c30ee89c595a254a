// The debugger panel's instruction list: the instruction at PC and the ones
// after it, each with its address, bytes and text, marked where PC and the
// breakpoints are. A model of the rows and the view that shows them; Enter
// or a double click on a row asks for a breakpoint there. Used by the
// debugger panel.
#pragma once

#include "core/cpu/task85.h"
#include "monitor/debugview.h"

#include <QAbstractTableModel>
#include <QGroupBox>

#include <array>
#include <cstdint>
#include <optional>

class QTreeView;

// The instructions from PC on (instructionRows), read again when told to.
class InstructionModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int ROWS = INSTRUCTION_ROWS;
    enum Column : int { MARK, ADDRESS, BYTES, TEXT, COLUMNS };

    InstructionModel(const BreakpointSet &breakpoints, QObject *parent);
    void setTask(task85 *t) { task = t; }
    // Disassembles again from PC; the view is told of the rows that differ.
    void reload();
    std::uint16_t addressAt(int row) const { return rows[static_cast<std::size_t>(row)].address; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        std::uint16_t address = 0;
        std::array<QString, COLUMNS> text;
        QString spoken; // for screen readers, the same in every column
        bool operator==(const Row &) const = default;
    };

    const BreakpointSet &breaks;
    task85 *task = nullptr;
    std::array<Row, ROWS> rows;
};

// The list in its box, as the panel shows it.
class InstructionList : public QGroupBox {
    Q_OBJECT

public:
    InstructionList(const BreakpointSet &breakpoints, QWidget *parent = nullptr);
    void setTask(task85 *t) { model->setTask(t); }
    void refresh() { model->reload(); }
    // The address of the row the list's cursor is on, if any.
    std::optional<std::uint16_t> chosenAddress() const;

signals:
    // The user asked to set or clear a breakpoint at `address`.
    void breakpointAsked(std::uint16_t address);

private:
    InstructionModel *model;
    QTreeView *view;
};
