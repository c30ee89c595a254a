// The debugger panel's History list: the last instructions the program ran,
// newest first, each with its address, disassembly, what it changed and how
// many times its address ran among the rows (monitor/historyview.h). A row
// chosen (a click, the arrow keys) asks the panel to show the machine as it
// was before that instruction ran, changing nothing; "Go Back to Here",
// Enter or a double click on a row asks to restore it. Used by the debugger
// panel.
#pragma once

#include "monitor/historyview.h"

#include <QAbstractListModel>
#include <QGroupBox>

#include <cstddef>
#include <optional>
#include <vector>

class KitSession;
class QListView;
class QPushButton;

// The rows of the session's history, read again when told to.
class HistoryModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit HistoryModel(QObject *parent);
    void setSession(const KitSession *s) { session = s; }
    // Reads the rows again; none while the history is off.
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // What the panel says while it shows the machine before row `row`.
    QString lookText(int row) const;

private:
    const KitSession *session = nullptr;
    std::vector<HistoryRow> rows;
};

// Debug > History Size...: asks how many instructions the run history
// keeps (0: none); nothing when the user cancels.
std::optional<std::size_t> askHistorySize(QWidget *parent, std::size_t current);

class HistoryList : public QGroupBox {
    Q_OBJECT

public:
    explicit HistoryList(QWidget *parent = nullptr);
    void setSession(const KitSession *s);
    void refresh();
    // While a program runs the list stays as it was and cannot be used.
    void setRunning(bool on);
    // No row is chosen any more: the panel shows the machine as it is now.
    void stopLooking();

signals:
    // Undo the instructions up to and including the one `back` rows from
    // the newest.
    void backAsked(std::size_t back);
    // The row `row` rows from the newest was chosen: show the machine as it
    // was before its instruction, saying so with `text`.
    void rowLooked(std::size_t row, const QString &text);
    // No row is chosen any more (Show Now, or the list was read again);
    // also when none was.
    void lookEnded();

private:
    void askBack();
    // The user chose `row`: the panel shows the machine as it was then.
    void look(const QModelIndex &row);

    HistoryModel *model;
    QListView *view;
    QPushButton *goBack;
    bool running = false;
};
