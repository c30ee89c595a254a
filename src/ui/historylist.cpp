/*
 * Lists the run history and turns the user's choice of a row into requests to the panel. Rows are
 * copied from the session into the model on a refresh, and the list itself never changes the
 * machine: it emits a row number, counted from the newest, and the panel or its owner acts on it.
 * Choosing a row asks for a look at the past, while the button or activating a row asks to go
 * back. A refresh or stopLooking() ends a look, and during a run the list neither reloads nor asks
 * for anything.
 */
#include "ui/historylist.h"

#include "monitor/session.h"
#include "ui/paneltext.h"

#include <QInputDialog>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Rows the list asks room for; it grows with the panel.
constexpr int VISIBLE_ROWS = 5;
// The largest history History Size offers (about 32 bytes an instruction),
// and its arrows' step.
constexpr int HISTORY_SIZE_MOST = 10'000'000;
constexpr int HISTORY_SIZE_STEP = 100'000;

// A list that asks for a few rows' room, so the panel with it still fits a
// small screen, and tells which row the user chose: the row clicked, or the
// one the keys moved to. The current row it sets itself when its rows are
// read again is no choice of the user's.
class HistoryView : public QListView {
public:
    explicit HistoryView(std::function<void(const QModelIndex &)> onChosen)
        : chosen(std::move(onChosen))
    {}

    QSize sizeHint() const override
    {
        const int rows = fontMetrics().lineSpacing() * VISIBLE_ROWS + 2 * frameWidth();
        return {QListView::sizeHint().width(), rows};
    }

protected:
    // The base class goes first, so the clicked row is already current when the callback runs. A
    // left click on the row that is already current counts as a choice again, which lets the user
    // return to it after Show Now.
    void mousePressEvent(QMouseEvent *event) override
    {
        QListView::mousePressEvent(event);
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid() && event->button() == Qt::LeftButton)
            chosen(at);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Remembered to tell a move from a key that leaves the row as it is: Up on the first row
        // chooses nothing.
        const QModelIndex before = currentIndex();
        QListView::keyPressEvent(event);
        if (currentIndex().isValid() && currentIndex() != before)
            chosen(currentIndex());
    }

private:
    std::function<void(const QModelIndex &)> chosen;
};

} // namespace

std::optional<std::size_t> askHistorySize(QWidget *parent, std::size_t current)
{
    bool ok = false;
    // The current size is cut to the largest on offer before it is narrowed to int, so 20,000,000
    // starts the box at 10,000,000. Cancel gives no value, which differs from a chosen 0, the
    // value that turns the history off.
    const int chosen =
        QInputDialog::getInt(parent, QStringLiteral("History Size"),
                             QStringLiteral("Instructions the history keeps to step back (0 turns it off):"),
                             static_cast<int>(std::min<std::size_t>(current, HISTORY_SIZE_MOST)), 0,
                             HISTORY_SIZE_MOST, HISTORY_SIZE_STEP, &ok);
    if (!ok)
        return std::nullopt;
    return static_cast<std::size_t>(chosen);
}

HistoryModel::HistoryModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void HistoryModel::reload()
{
    // The reset brackets the whole change, as the row count and the texts change together; indexes
    // the view held from before are no longer valid after it.
    beginResetModel();
    rows.clear();
    if (session && session->machine() && session->history())
        rows = historyRows(*session->machine(), *session->history());
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const HistoryRow &row = rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        QString text = hexText(row.address, 4) + QStringLiteral("  ") + QString::fromStdString(row.text);
        if (!row.changes.empty())
            text += QStringLiteral("  ") + QString::fromStdString(row.changes);
        // The count is shown from 2 up, so a row whose `runs` is 3 ends in the sign and 3, and one
        // with 1 has no suffix.
        if (row.runs > 1)
            text += QStringLiteral("  \u00D7%1").arg(row.runs); // a multiplication sign
        return text;
    }
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return QString::fromStdString(historySpoken(row));
    default:
        return {};
    }
}

HistoryList::HistoryList(QWidget *parent)
    : QGroupBox(QStringLiteral("History"), parent)
    , model(new HistoryModel(this))
    , view(new HistoryView([this](const QModelIndex &row) { look(row); }))
    , goBack(new QPushButton(QStringLiteral("Go Back to Here")))
{
    setObjectName(QStringLiteral("historyList"));
    setAccessibleName(QStringLiteral("History"));
    setAccessibleDescription(QStringLiteral("The last instructions run, newest first"));
    view->setObjectName(QStringLiteral("historyView"));
    view->setAccessibleName(QStringLiteral("History"));
    view->setAccessibleDescription(
        QStringLiteral("The last instructions run, newest first; the one chosen shows the machine as it was "
                       "then, and Enter or a double click goes back to it"));
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setUniformItemSizes(true);
    goBack->setObjectName(QStringLiteral("historyGoBack"));
    const QString goBackText = QStringLiteral("Undo the chosen instruction and every one after it");
    goBack->setToolTip(goBackText);
    goBack->setAccessibleDescription(goBackText);
    goBack->setAutoDefault(false);
    goBack->setFocusPolicy(Qt::TabFocus);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(view, 1);
    column->addWidget(goBack, 0, Qt::AlignLeft);

    connect(goBack, &QPushButton::clicked, this, &HistoryList::askBack);
    // Activation is Enter or a double click, depending on the platform, and takes the same path as
    // the button.
    connect(view, &QListView::activated, this, &HistoryList::askBack);
}

void HistoryList::setSession(const KitSession *s)
{
    model->setSession(s);
    refresh();
}

// Emits lookEnded even when no row was being looked at; the panel ignores it then. The panel's
// handler redraws its views without calling back here, so the two do not loop.
void HistoryList::refresh()
{
    if (running)
        return;
    model->reload();
    // The rows are read again, so a row being looked at is gone with them.
    emit lookEnded();
    goBack->setEnabled(model->rowCount() > 0);
}

void HistoryList::setRunning(bool on)
{
    // Ending a run does not read the rows again: they stay as they were before it until refresh()
    // is called, which works only once this flag is off.
    running = on;
    view->setEnabled(!on);
    goBack->setEnabled(!on && model->rowCount() > 0);
}

QString HistoryModel::lookText(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const auto at = static_cast<std::size_t>(row);
    // The row number goes along with the row, since the text is made from both.
    return QString::fromStdString(historyLookText(rows[at], at));
}

void HistoryList::look(const QModelIndex &row)
{
    if (running || !row.isValid())
        return;
    // The panel answers by rebuilding the earlier state on a copy, so the rows here still match
    // the history and another can be chosen straight away.
    emit rowLooked(static_cast<std::size_t>(row.row()), model->lookText(row.row()));
}

void HistoryList::stopLooking()
{
    // The keyboard's place in the list stays; nothing is shown as chosen.
    view->clearSelection();
    emit lookEnded();
}

void HistoryList::askBack()
{
    if (running)
        return;
    // Takes the current row rather than the selection, which stopLooking() clears. Row 0 is the
    // newest, so row 2 asks to undo three instructions: rows 0, 1 and 2. With no current row
    // nothing is asked.
    const QModelIndex chosen = view->currentIndex();
    if (chosen.isValid())
        emit backAsked(static_cast<std::size_t>(chosen.row()));
}
