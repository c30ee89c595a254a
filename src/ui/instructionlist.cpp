/*
 * Shows a fixed number of disassembled instructions from PC and lets the user pick one for a
 * breakpoint. The model keeps its own text copy of each row; reload() builds the rows afresh and
 * announces those that changed, and the view draws from the copy through data(). Changes to the
 * task or the breakpoint set therefore appear only at the next reload(). Activating a row only
 * raises a signal with the row's address; the breakpoint set is not changed here.
 */
#include "ui/instructionlist.h"

#include "ui/paneltext.h"

#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString BREAK_MARK = QStringLiteral("\u25CF"); // a filled circle
const QString PC_MARK = QStringLiteral("\u25B6");    // a right-pointing triangle

} // namespace

InstructionModel::InstructionModel(const BreakpointSet &breakpoints, QObject *parent)
    : QAbstractTableModel(parent)
    , breaks(breakpoints)
{}

void InstructionModel::reload()
{
    // Until a task is set the rows keep their defaults: address 0 and empty texts.
    if (!task)
        return;
    // The loop indexes this vector without a check, so it has to hold at least ROWS entries.
    const std::vector<InstructionRow> now = instructionRows(*task, breaks, ROWS);
    for (int row = 0; row < ROWS; ++row) {
        const InstructionRow &r = now[static_cast<std::size_t>(row)];
        Row next;
        next.address = r.address;
        // A row that is both at PC and a breakpoint carries both marks, PC's first; the column's
        // width is measured for the pair.
        next.text[MARK] = (r.atPC ? PC_MARK : QString()) + (r.breakpoint ? BREAK_MARK : QString());
        next.text[ADDRESS] = hexText(r.address, 4);
        next.text[BYTES] = QString::fromStdString(r.bytes);
        next.text[TEXT] = QString::fromStdString(r.text);
        next.spoken = QString::fromStdString(instructionSpoken(r));
        Row &shown = rows[static_cast<std::size_t>(row)];
        // Comparing whole rows also catches a change in the spoken text alone. As the model is
        // never reset, the view keeps its current row across a reload.
        if (!(shown == next)) {
            shown = next;
            emit dataChanged(index(row, 0), index(row, COLUMNS - 1));
        }
    }
}

// A row has no children: the tree view asks for them with a valid parent and has to get 0, or it
// would nest the table in itself.
int InstructionModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ROWS; }
int InstructionModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : COLUMNS; }

QVariant InstructionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Row &row = rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row.text[static_cast<std::size_t>(index.column())];
    case Qt::AccessibleTextRole:
        return row.spoken;
    default:
        return {};
    }
}

QVariant InstructionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ADDRESS:
        return QStringLiteral("Address");
    case BYTES:
        return QStringLiteral("Bytes");
    case TEXT:
        return QStringLiteral("Instruction");
    default:
        return QString();
    }
}

InstructionList::InstructionList(const BreakpointSet &breakpoints, QWidget *parent)
    : QGroupBox(QStringLiteral("Instructions from PC"), parent)
    , model(new InstructionModel(breakpoints, this))
    , view(new QTreeView)
{
    auto *layout = new QVBoxLayout(this);
    view->setObjectName(QStringLiteral("instructions"));
    view->setAccessibleName(QStringLiteral("Instructions from PC"));
    view->setAccessibleDescription(
        QStringLiteral("The instruction at PC and the next ones; Enter or a double click sets or clears a "
                       "breakpoint at the selected one"));
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setFont(fixedFont());
    const QFontMetrics fm(view->font());
    view->setColumnWidth(InstructionModel::MARK, fm.horizontalAdvance(PC_MARK + BREAK_MARK) + 12);
    view->setColumnWidth(InstructionModel::ADDRESS,
                         std::max(fm.horizontalAdvance(QStringLiteral("00000")),
                                  fm.horizontalAdvance(QStringLiteral("Address"))) +
                             16);
    view->setColumnWidth(InstructionModel::BYTES, fm.horizontalAdvance(QStringLiteral("00 00 000")) + 8);
    // Falls back on the font's height when the view gives no usable row height, so the fixed
    // height below never collapses.
    const int rowHeight = view->sizeHintForRow(0) > 0 ? view->sizeHintForRow(0) : fm.height() + 4;
    view->setFixedHeight(rowHeight * InstructionModel::ROWS + view->header()->sizeHint().height() + 6);
    // The address is looked up when the row is activated, so it is the one shown at that moment,
    // not the one from when the row was selected.
    connect(view, &QTreeView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit breakpointAsked(model->addressAt(index.row()));
    });
    layout->addWidget(view);
}

std::optional<std::uint16_t> InstructionList::chosenAddress() const
{
    const QModelIndex index = view->currentIndex();
    if (!index.isValid())
        return std::nullopt;
    // The cursor stays on a row, not on an address: after a reload the same row may give another
    // address.
    return model->addressAt(index.row());
}
