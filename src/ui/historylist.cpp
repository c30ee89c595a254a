#include "ui/historylist.h"

#include "monitor/session.h"
#include "ui/paneltext.h"

#include <QInputDialog>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Rows the list asks room for; it grows with the panel.
constexpr int VISIBLE_ROWS = 5;
// The largest history History Size offers (about 32 bytes an instruction),
// and its arrows' step.
constexpr int HISTORY_SIZE_MOST = 10'000'000;
constexpr int HISTORY_SIZE_STEP = 100'000;

// A list that asks for a few rows' room, so the panel with it still fits a
// small screen.
class HistoryView : public QListView {
public:
    QSize sizeHint() const override
    {
        const int rows = fontMetrics().lineSpacing() * VISIBLE_ROWS + 2 * frameWidth();
        return {QListView::sizeHint().width(), rows};
    }
};

} // namespace

std::optional<std::size_t> askHistorySize(QWidget *parent, std::size_t current)
{
    bool ok = false;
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
    beginResetModel();
    rows.clear();
    if (session && session->machine() && session->history())
        rows = historyRows(*session->machine(), *session->history());
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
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
    , view(new HistoryView)
    , goBack(new QPushButton(QStringLiteral("Go Back to Here")))
{
    setObjectName(QStringLiteral("historyList"));
    setAccessibleName(QStringLiteral("History"));
    setAccessibleDescription(QStringLiteral("The last instructions run, newest first"));
    view->setObjectName(QStringLiteral("historyView"));
    view->setAccessibleName(QStringLiteral("History"));
    view->setAccessibleDescription(
        QStringLiteral("The last instructions run, newest first; Enter or a double click goes back to one"));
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
    connect(view, &QListView::activated, this, &HistoryList::askBack);
}

void HistoryList::setSession(const KitSession *s)
{
    model->setSession(s);
    refresh();
}

void HistoryList::refresh()
{
    if (running)
        return;
    model->reload();
    goBack->setEnabled(model->rowCount() > 0);
}

void HistoryList::setRunning(bool on)
{
    running = on;
    view->setEnabled(!on);
    goBack->setEnabled(!on && model->rowCount() > 0);
}

void HistoryList::askBack()
{
    if (running)
        return;
    const QModelIndex chosen = view->currentIndex();
    if (chosen.isValid())
        emit backAsked(static_cast<std::size_t>(chosen.row()));
}
