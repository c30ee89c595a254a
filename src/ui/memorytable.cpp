/*
 * Shows the task's memory as an editable table and keeps the view on a followed address. The model
 * reads cells straight from the task's memory; its lastRead copy serves to find the rows that
 * changed since the view was last told. After a run or step, refresh has the model announce those
 * rows and then scrolls if the followed address moved. A typed byte goes through setData into
 * memory and out again as byteStored, while breakpoint requests leave as a signal and are not
 * carried out here.
 */
#include "ui/memorytable.h"

#include "ui/paneltext.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <cstring>

// ---------------------------------------------------------------------------
// The model

MemoryModel::MemoryModel(const BreakpointSet &breakpoints, QObject *parent)
    : QAbstractTableModel(parent)
    , breaks(breakpoints)
{}

// Without a task the copy is left alone, but the signal still goes out so that the view drops what
// it showed. Breakpoint colours and tool tips are also asked for again, which a comparison of
// bytes would not bring about.
void MemoryModel::reload()
{
    if (task)
        lastRead.assign(task->memory, task->memory + MEMSIZE);
    emit dataChanged(index(0, 0), index(ROWS - 1, ASCII_COLUMN));
}

void MemoryModel::reloadChanged()
{
    if (!task)
        return;
    // Until a first reload there is no full copy to compare with, and memcmp would read past its
    // end.
    if (lastRead.size() != MEMSIZE) {
        reload();
        return;
    }
    const auto rowChanged = [this](int row) {
        const std::size_t at = static_cast<std::size_t>(row) * BYTES_PER_ROW;
        return std::memcmp(task->memory + at, lastRead.data() + at, BYTES_PER_ROW) != 0;
    };
    // Each run of changed rows is told to the view at once.
    for (int row = 0; row < ROWS;) {
        if (!rowChanged(row)) {
            ++row;
            continue;
        }
        // With rows 3 to 5 changed, first is 3 and row stops at 6, so bytes 0x30 up to but not
        // including 0x60 are copied and rows 3 to 5 announced.
        const int first = row;
        while (row < ROWS && rowChanged(row))
            ++row;
        const std::size_t from = static_cast<std::size_t>(first) * BYTES_PER_ROW;
        const std::size_t to = static_cast<std::size_t>(row) * BYTES_PER_ROW;
        std::memcpy(lastRead.data() + from, task->memory + from, to - from);
        emit dataChanged(index(first, 0), index(row - 1, ASCII_COLUMN));
    }
}

// The ASCII column stands for the first byte of its row: row 2, column 5 is 0x0025, but row 2,
// column 16 is 0x0020.
std::uint16_t MemoryModel::addressOf(const QModelIndex &index)
{
    const int column = index.column() < BYTES_PER_ROW ? index.column() : 0;
    return static_cast<std::uint16_t>(index.row() * BYTES_PER_ROW + column);
}

QModelIndex MemoryModel::indexOf(std::uint16_t address) const
{
    return index(address / BYTES_PER_ROW, address % BYTES_PER_ROW);
}

// A table has no child rows, so a valid parent reports 0 here and in columnCount.
int MemoryModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ROWS; }
int MemoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : BYTES_PER_ROW + 1;
}

QVariant MemoryModel::data(const QModelIndex &index, int role) const
{
    if (!task || !index.isValid())
        return {};
    // In the ASCII column this is the row's first address, from which the text is made.
    const std::uint16_t at = addressOf(index);
    if (index.column() == ASCII_COLUMN) {
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
            return {};
        const QString text = QString::fromStdString(memoryAscii(*task, at));
        return role == Qt::DisplayRole ? text : QStringLiteral("ASCII %1").arg(text);
    }
    const QString byte = hexText(task->memory[at], 2);
    switch (role) {
    case Qt::DisplayRole:
    // An editor opens with the same two digits the cell shows.
    case Qt::EditRole:
        return byte;
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return QStringLiteral("%1: %2%3")
            .arg(hexText(at, 4), byte, breaks.has(at) ? QStringLiteral(", breakpoint") : QString());
    case Qt::BackgroundRole:
        return breaks.has(at) ? QVariant(QColor(0xF4, 0xB6, 0xB0)) : QVariant();
    case Qt::TextAlignmentRole:
        return Qt::AlignCenter;
    default:
        return {};
    }
}

QVariant MemoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    // Row 18 is headed 0120, since 18 * 16 is 288; a column is headed by the last digit of its
    // addresses.
    if (orientation == Qt::Vertical)
        return hexText(static_cast<unsigned>(section * BYTES_PER_ROW), 4);
    return section == ASCII_COLUMN ? QStringLiteral("ASCII") : hexText(static_cast<unsigned>(section), 1);
}

Qt::ItemFlags MemoryModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (mayEdit && index.isValid() && index.column() < BYTES_PER_ROW)
        f |= Qt::ItemIsEditable;
    return f;
}

bool MemoryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // mayEdit is tested here as well as in flags, because an editor opened before editing was
    // switched off can still commit.
    if (!task || !mayEdit || role != Qt::EditRole || !index.isValid() || index.column() >= BYTES_PER_ROW)
        return false;
    const std::optional<unsigned> byte = parseHexField(value.toString().trimmed().toStdString(), 2);
    if (!byte)
        return false;
    const std::uint16_t at = addressOf(index);
    task->memory[at] = static_cast<std::uint8_t>(*byte);
    // Keeps the copy in step, so the next reloadChanged does not take this byte for a change.
    if (lastRead.size() == MEMSIZE)
        lastRead[at] = task->memory[at];
    emit dataChanged(index, index);
    // The byte's character in the row's text changes with it, and that cell needs its own signal.
    emit dataChanged(this->index(index.row(), ASCII_COLUMN), this->index(index.row(), ASCII_COLUMN));
    emit byteStored(at);
    return true;
}

// ---------------------------------------------------------------------------
// The table in its box

MemoryTable::MemoryTable(const BreakpointSet &breakpoints, QWidget *parent)
    : QGroupBox(QStringLiteral("Memory"), parent)
    , model(new MemoryModel(breakpoints, this))
{
    // buildView must run before addWidget, as it creates the view. The model's byteStored is
    // passed on unchanged as the table's own signal.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buildControls());
    buildView();
    layout->addWidget(view, 1);
    connect(model, &MemoryModel::byteStored, this, &MemoryTable::byteStored);
}

QLayout *MemoryTable::buildControls()
{
    auto *controls = new QHBoxLayout;
    followBox = new QComboBox;
    followBox->setObjectName(QStringLiteral("memoryFollow"));
    followBox->addItems(
        {QStringLiteral("PC"), QStringLiteral("HL"), QStringLiteral("SP"), QStringLiteral("Address")});
    followBox->setAccessibleName(QStringLiteral("Memory view follows"));
    // Alt+F is the File menu's.
    auto *followLabel = new QLabel(QStringLiteral("F&ollow"));
    followLabel->setBuddy(followBox);
    addressEdit = new QLineEdit;
    addressEdit->setObjectName(QStringLiteral("memoryAddress"));
    addressEdit->setAccessibleName(QStringLiteral("Go to address"));
    addressEdit->setAccessibleDescription(
        QStringLiteral("Up to 4 hexadecimal digits; Enter shows that address"));
    addressEdit->setPlaceholderText(QStringLiteral("address"));
    addressEdit->setFont(fixedFont());
    addressEdit->setMaxLength(4);
    addressEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{1,4}")), addressEdit));
    auto *addressLabel = new QLabel(QStringLiteral("&Go to"));
    addressLabel->setBuddy(addressEdit);
    auto *breakButton = new QPushButton(QStringLiteral("&Breakpoint"));
    breakButton->setObjectName(QStringLiteral("memoryBreakpoint"));
    breakButton->setAccessibleDescription(
        QStringLiteral("Sets or clears a breakpoint at the selected byte of the memory view (Ctrl+B there)"));
    // Inside a dialog, Enter presses an auto-default button; switched off, Enter in the address
    // field does not ask for a breakpoint as well.
    breakButton->setAutoDefault(false);
    controls->addWidget(followLabel);
    controls->addWidget(followBox);
    controls->addWidget(addressLabel);
    controls->addWidget(addressEdit);
    controls->addWidget(breakButton);
    controls->addStretch();

    connect(breakButton, &QPushButton::clicked, this, [this] { askAtCursor(); });
    // activated comes from the user's choice and not from setCurrentIndex, so follow can set the
    // box without being called again. Choosing Address returns to the last address given, 0000 at
    // first.
    connect(followBox, &QComboBox::activated, this,
            [this](int index) { follow(static_cast<MemoryFollow>(index), fixedAddress); });
    // With a validator set, returnPressed is sent for acceptable text alone, so Enter in an empty
    // field does nothing. Fewer digits are enough: 12 goes to 0012.
    connect(addressEdit, &QLineEdit::returnPressed, this, [this] {
        if (const std::optional<unsigned> at = parseHexField(addressEdit->text().toStdString(), 4))
            follow(MemoryFollow::Address, static_cast<std::uint16_t>(*at));
    });
    return controls;
}

void MemoryTable::buildView()
{
    view = new QTableView;
    view->setObjectName(QStringLiteral("memory"));
    view->setAccessibleName(QStringLiteral("Memory"));
    view->setAccessibleDescription(QStringLiteral(
        "16 bytes a row with their ASCII text; type hexadecimal digits to store a byte, Ctrl+B "
        "sets or clears a breakpoint"));
    view->setModel(model);
    view->setFont(fixedFont());
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    // Tab leaves the table for the next control instead of walking through its cells.
    view->setTabKeyNavigation(false);
    view->setShowGrid(false);
    const QFontMetrics fm(view->font());
    // The style's minimum section width could otherwise be wider than the narrow byte columns set
    // below.
    view->horizontalHeader()->setMinimumSectionSize(1);
    for (int c = 0; c < MemoryModel::BYTES_PER_ROW; ++c)
        view->setColumnWidth(c, fm.horizontalAdvance(QStringLiteral("000")) + 4);
    view->setColumnWidth(MemoryModel::ASCII_COLUMN, fm.horizontalAdvance(QString(18, u'0')));
    view->verticalHeader()->setDefaultSectionSize(fm.height() + 4);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->setMinimumHeight((fm.height() + 4) * 6 + view->horizontalHeader()->sizeHint().height());
    // Wide enough for every column, so only the rows scroll.
    int tableWidth = view->verticalHeader()->sizeHint().width() + 2 * view->frameWidth() +
                     view->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    for (int c = 0; c <= MemoryModel::ASCII_COLUMN; ++c)
        tableWidth += view->columnWidth(c);
    view->setMinimumWidth(tableWidth);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *toggle = new QAction(QStringLiteral("Toggle breakpoint"), view);
    toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    // The shortcut works while the table itself has the focus, leaving Ctrl+B free elsewhere in
    // the window.
    toggle->setShortcutContext(Qt::WidgetShortcut);
    view->addAction(toggle);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(toggle, &QAction::triggered, this, [this] { askAtCursor(); });
}

// The model needs the new task before reload, which replaces the whole copy. The view is not
// scrolled here; that is left to refresh.
void MemoryTable::setTask(task85 *t)
{
    task = t;
    model->setTask(t);
    model->reload();
}

// Changed bytes are announced even when the view stays where it is; scrolling and moving the
// cursor follow only for a new address.
void MemoryTable::refresh()
{
    if (!task)
        return;
    model->reloadChanged();
    const std::uint16_t at = followedAddress(*task, following, fixedAddress);
    // The view moves only when the followed address does, so the user can
    // look around between steps.
    if (shownAddress == at)
        return;
    shownAddress = at;
    const QModelIndex index = model->indexOf(at);
    view->scrollTo(index, QAbstractItemView::PositionAtTop);
    // A byte being typed keeps its cell.
    const QWidget *focus = QApplication::focusWidget();
    // An open cell editor is a child of the viewport and has the focus; moving the current cell
    // then would end the edit.
    if (!focus || !view->viewport()->isAncestorOf(focus))
        view->setCurrentIndex(index);
}

void MemoryTable::follow(MemoryFollow what, std::uint16_t address)
{
    following = what;
    fixedAddress = address;
    followBox->setCurrentIndex(static_cast<int>(what));
    if (what == MemoryFollow::Address) {
        addressShown = hexText(address, 4);
        addressEdit->setText(addressShown);
    }
    // No 16-bit address equals -1, so refresh scrolls even to the address shown before, for
    // instance after the user has scrolled away. Without a task the -1 remains, and the first
    // refresh with one moves the view.
    shownAddress = -1;
    refresh();
}

// setText clears the modified flag, so a second call without typing in between returns false and
// the caller can treat Esc as not used here. Before any address has been shown, the field goes
// back to empty.
bool MemoryTable::cancelEdit(QLineEdit *edit)
{
    if (edit != addressEdit || !edit->isModified())
        return false;
    addressEdit->setText(addressShown);
    return true;
}

// With the cursor in the ASCII column, this is the address of the row's first byte.
std::optional<std::uint16_t> MemoryTable::cursorAddress() const
{
    const QModelIndex index = view->currentIndex();
    if (!index.isValid())
        return std::nullopt;
    return MemoryModel::addressOf(index);
}

void MemoryTable::askAtCursor()
{
    if (const std::optional<std::uint16_t> at = cursorAddress())
        emit breakpointAsked(*at);
}
