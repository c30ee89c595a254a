// Tools > Check Against Cases in the window: the program in memory checked
// against a teacher's case file by the grader (src/grade), each case on a
// machine of its own, and the list of how each case went. This model holds
// the case file and the results; CaseCheckDialog (casecheckdialog.h) shows
// them. Used by the main window.
#pragma once

#include "core/cpu/task85.h"
#include "grade/cases.h"
#include "grade/grade.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <vector>

class CaseCheckModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column : int { CASE, RESULT, COLUMNS };

    explicit CaseCheckModel(QObject *parent = nullptr);

    // Reads the case file at `path` and runs each of its cases on a fresh
    // machine loaded with the 64 KiB of `memory`: `memory` is only read.
    // A file that cannot be read empties the list and gives the reader's
    // sentence, which names the file and the line.
    bool check(const QString &path, const std::uint8_t *memory, QString &error);
    // Empties the list.
    void clear();

    bool empty() const { return results.empty(); }
    bool passed(int row) const { return results[static_cast<std::size_t>(row)].passed; }
    QString caseName(int row) const;
    // The file's title, empty when it has none.
    QString title() const;
    // "3 of 4 cases passed, 3 of 4 points".
    QString summary() const;

    // Sets `t` to the inputs of case `row` as the grader runs it: the
    // memory `t` holds now as the program, the case's bytes and registers,
    // PC at the start. Returns the start.
    std::uint16_t setUp(int row, task85 &t) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    CaseFile file;
    std::vector<CaseResult> results;
};
