#include "ui/debugpanel.h"

#include "core/tools/disasm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

QString hex(unsigned value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// The registers and pairs of the panel, in the order shown.
struct RegisterField {
    const char *name;
    const char *description;
    int digits;
    unsigned (*get)(const task85 &);
    void (*set)(task85 &, unsigned);
};

template <std::uint8_t task85::*reg>
constexpr RegisterField byteRegister(const char *name, const char *description)
{
    return {name, description, 2, [](const task85 &t) -> unsigned { return t.*reg; },
            [](task85 &t, unsigned v) { t.*reg = static_cast<std::uint8_t>(v); }};
}

template <std::uint8_t task85::*high, std::uint8_t task85::*low>
constexpr RegisterField pairRegister(const char *name, const char *description)
{
    return {name, description, 4, [](const task85 &t) -> unsigned { return pairaddr(t.*high, t.*low); },
            [](task85 &t, unsigned v) {
                t.*high = static_cast<std::uint8_t>(v >> 8);
                t.*low = static_cast<std::uint8_t>(v);
            }};
}

template <std::int32_t task85::*reg>
constexpr RegisterField wordRegister(const char *name, const char *description)
{
    return {name, description, 4, [](const task85 &t) -> unsigned { return addr16(t.*reg); },
            [](task85 &t, unsigned v) { t.*reg = static_cast<std::int32_t>(v & 0xFFFF); }};
}

constexpr std::array<RegisterField, 12> REGISTERS{{
    byteRegister<&task85::A>("A", "Accumulator A"),
    byteRegister<&task85::B>("B", "Register B"),
    byteRegister<&task85::C>("C", "Register C"),
    byteRegister<&task85::D>("D", "Register D"),
    byteRegister<&task85::E>("E", "Register E"),
    byteRegister<&task85::H>("H", "Register H"),
    byteRegister<&task85::L>("L", "Register L"),
    pairRegister<&task85::B, &task85::C>("BC", "Register pair BC"),
    pairRegister<&task85::D, &task85::E>("DE", "Register pair DE"),
    pairRegister<&task85::H, &task85::L>("HL", "Register pair HL"),
    wordRegister<&task85::PC>("PC", "Program counter PC"),
    wordRegister<&task85::SP>("SP", "Stack pointer SP"),
}};

struct FlagField {
    const char *name;
    const char *description;
    std::uint8_t task85::*flag;
};

constexpr std::array<FlagField, 5> FLAGS{{
    {"S", "Sign flag S", &task85::S},
    {"Z", "Zero flag Z", &task85::Z},
    {"AC", "Auxiliary carry flag AC", &task85::AC},
    {"P", "Parity flag P", &task85::P},
    {"CY", "Carry flag CY", &task85::CY},
}};

const QString BREAK_MARK = QStringLiteral("\u25CF"); // a filled circle
const QString PC_MARK = QStringLiteral("\u25B6");    // a right-pointing triangle

QFont fixedFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

} // namespace

// ---------------------------------------------------------------------------
// Breakpoints

void Breakpoints::toggle(std::uint16_t at)
{
    flags[at] = flags[at] ? 0 : 1;
    count += flags[at] ? 1 : -1;
}

void Breakpoints::clear()
{
    std::fill(flags.begin(), flags.end(), 0);
    count = 0;
}

std::vector<std::uint16_t> Breakpoints::list() const
{
    std::vector<std::uint16_t> at;
    for (std::uint32_t a = 0; a < MEMSIZE && at.size() < static_cast<std::size_t>(count); ++a)
        if (flags[a])
            at.push_back(static_cast<std::uint16_t>(a));
    return at;
}

// ---------------------------------------------------------------------------
// The memory table

MemoryModel::MemoryModel(const Breakpoints &breakpoints, QObject *parent)
    : QAbstractTableModel(parent)
    , breaks(breakpoints)
{}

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
        const int first = row;
        while (row < ROWS && rowChanged(row))
            ++row;
        const std::size_t from = static_cast<std::size_t>(first) * BYTES_PER_ROW;
        const std::size_t to = static_cast<std::size_t>(row) * BYTES_PER_ROW;
        std::memcpy(lastRead.data() + from, task->memory + from, to - from);
        emit dataChanged(index(first, 0), index(row - 1, ASCII_COLUMN));
    }
}

std::uint16_t MemoryModel::addressOf(const QModelIndex &index)
{
    const int column = index.column() < BYTES_PER_ROW ? index.column() : 0;
    return static_cast<std::uint16_t>(index.row() * BYTES_PER_ROW + column);
}

QModelIndex MemoryModel::indexOf(std::uint16_t address) const
{
    return index(address / BYTES_PER_ROW, address % BYTES_PER_ROW);
}

int MemoryModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ROWS; }
int MemoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : BYTES_PER_ROW + 1;
}

QVariant MemoryModel::data(const QModelIndex &index, int role) const
{
    if (!task || !index.isValid())
        return {};
    const std::uint16_t at = addressOf(index);
    if (index.column() == ASCII_COLUMN) {
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
            return {};
        QString text;
        for (int i = 0; i < BYTES_PER_ROW; ++i) {
            const std::uint8_t b = task->memory[at + i];
            text += b >= 0x20 && b < 0x7F ? QChar(b) : QChar(u'.');
        }
        return role == Qt::DisplayRole ? text : QStringLiteral("ASCII %1").arg(text);
    }
    const QString byte = hex(task->memory[at], 2);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return byte;
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return QStringLiteral("%1: %2%3")
            .arg(hex(at, 4), byte, breaks.has(at) ? QStringLiteral(", breakpoint") : QString());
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
    if (orientation == Qt::Vertical)
        return hex(static_cast<unsigned>(section * BYTES_PER_ROW), 4);
    return section == ASCII_COLUMN ? QStringLiteral("ASCII") : hex(static_cast<unsigned>(section), 1);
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
    if (!task || !mayEdit || role != Qt::EditRole || !index.isValid() || index.column() >= BYTES_PER_ROW)
        return false;
    bool ok = false;
    const QString text = value.toString().trimmed();
    const unsigned byte = text.toUInt(&ok, 16);
    if (!ok || text.size() > 2 || byte > 0xFF)
        return false;
    const std::uint16_t at = addressOf(index);
    task->memory[at] = static_cast<std::uint8_t>(byte);
    if (lastRead.size() == MEMSIZE)
        lastRead[at] = task->memory[at];
    emit dataChanged(index, index);
    emit dataChanged(this->index(index.row(), ASCII_COLUMN), this->index(index.row(), ASCII_COLUMN));
    emit byteStored(at);
    return true;
}

// ---------------------------------------------------------------------------
// The panel

DebuggerPanel::DebuggerPanel(QWidget *parent)
    : QDockWidget(QStringLiteral("Debugger"), parent)
    , memory(new MemoryModel(breaks, this))
{
    setObjectName(QStringLiteral("debugger"));
    setAccessibleName(QStringLiteral("Debugger"));
    setAccessibleDescription(QStringLiteral("Registers, flags, instructions at PC, memory and breakpoints"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::RightDockWidgetArea);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(buildRegisters());
    column->addWidget(buildInstructions());
    column->addWidget(buildMemory(), 1);
    breakpointList = new QLabel;
    breakpointList->setObjectName(QStringLiteral("breakpointList"));
    breakpointList->setWordWrap(true);
    breakpointList->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    breakpointList->setFocusPolicy(Qt::TabFocus);
    column->addWidget(breakpointList);
    setWidget(body);
    showBreakpoints();
    sinceRefresh.start();
}

QLineEdit *DebuggerPanel::registerEdit(const QString &name, const QString &description, int digits)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("register") + name);
    edit->setAccessibleName(description);
    edit->setAccessibleDescription(
        QStringLiteral("%1 hexadecimal digits; Enter stores the value").arg(digits));
    edit->setFont(fixedFont());
    edit->setMaxLength(digits);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Fa-f]{1,%1}").arg(digits)), edit));
    const QFontMetrics fm(edit->font());
    edit->setFixedWidth(fm.horizontalAdvance(QString(digits + 2, u'0')) + 8);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { editRegister(edit); });
    return edit;
}

QWidget *DebuggerPanel::buildRegisters()
{
    auto *box = new QGroupBox(QStringLiteral("Registers"));
    auto *grid = new QGridLayout(box);
    // Bytes in two rows of four and three, then the pairs, then PC and SP.
    int row = 0, col = 0;
    for (std::size_t i = 0; i < REGISTERS.size(); ++i) {
        const RegisterField &r = REGISTERS[i];
        if (i == 4 || i == 7 || i == 10) {
            ++row;
            col = 0;
        }
        QLineEdit *edit =
            registerEdit(QString::fromLatin1(r.name), QString::fromLatin1(r.description), r.digits);
        auto *label = new QLabel(QString::fromLatin1(r.name));
        label->setBuddy(edit);
        grid->addWidget(label, row, col * 2, Qt::AlignRight);
        grid->addWidget(edit, row, col * 2 + 1, Qt::AlignLeft);
        registerEdits.push_back(edit);
        ++col;
    }
    auto *flags = new QHBoxLayout;
    flags->addWidget(new QLabel(QStringLiteral("Flags")));
    for (const FlagField &f : FLAGS) {
        auto *check = new QCheckBox(QString::fromLatin1(f.name));
        check->setObjectName(QStringLiteral("flag") + QString::fromLatin1(f.name));
        check->setAccessibleName(QString::fromLatin1(f.description));
        std::uint8_t task85::*flag = f.flag;
        connect(check, &QCheckBox::clicked, this, [this, flag](bool on) {
            if (!task || running)
                return;
            task->*flag = on ? 1 : 0;
            emit registersEdited();
            refresh();
        });
        flags->addWidget(check);
        flagBoxes.push_back(check);
    }
    flags->addStretch();
    grid->addLayout(flags, row + 1, 0, 1, 8);
    return box;
}

QWidget *DebuggerPanel::buildInstructions()
{
    auto *box = new QGroupBox(QStringLiteral("Instructions from PC"));
    auto *layout = new QVBoxLayout(box);
    instructions = new QTreeWidget;
    instructions->setObjectName(QStringLiteral("instructions"));
    instructions->setAccessibleName(QStringLiteral("Instructions from PC"));
    instructions->setAccessibleDescription(
        QStringLiteral("The instruction at PC and the next ones; Enter or a double click sets or clears a "
                       "breakpoint at the selected one"));
    instructions->setHeaderLabels(
        {QString(), QStringLiteral("Address"), QStringLiteral("Bytes"), QStringLiteral("Instruction")});
    instructions->setRootIsDecorated(false);
    instructions->setUniformRowHeights(true);
    instructions->setFont(fixedFont());
    for (int i = 0; i < INSTRUCTION_ROWS; ++i)
        instructions->addTopLevelItem(new QTreeWidgetItem);
    const QFontMetrics fm(instructions->font());
    instructions->setColumnWidth(0, fm.horizontalAdvance(QStringLiteral("\u25B6\u25CF")) + 12);
    instructions->setColumnWidth(1, std::max(fm.horizontalAdvance(QStringLiteral("00000")),
                                             fm.horizontalAdvance(QStringLiteral("Address"))) +
                                        16);
    instructions->setColumnWidth(2, fm.horizontalAdvance(QStringLiteral("00 00 000")) + 8);
    const int rowHeight =
        instructions->sizeHintForRow(0) > 0 ? instructions->sizeHintForRow(0) : fm.height() + 4;
    instructions->setFixedHeight(rowHeight * INSTRUCTION_ROWS + instructions->header()->sizeHint().height() +
                                 6);
    connect(instructions, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { toggleAtInstruction(item); });
    layout->addWidget(instructions);
    return box;
}

QWidget *DebuggerPanel::buildMemory()
{
    auto *box = new QGroupBox(QStringLiteral("Memory"));
    auto *layout = new QVBoxLayout(box);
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
    breakButton->setAutoDefault(false);
    controls->addWidget(followLabel);
    controls->addWidget(followBox);
    controls->addWidget(addressLabel);
    controls->addWidget(addressEdit);
    controls->addWidget(breakButton);
    controls->addStretch();
    layout->addLayout(controls);

    memoryView = new QTableView;
    memoryView->setObjectName(QStringLiteral("memory"));
    memoryView->setAccessibleName(QStringLiteral("Memory"));
    memoryView->setAccessibleDescription(QStringLiteral(
        "16 bytes a row with their ASCII text; type hexadecimal digits to store a byte, Ctrl+B "
        "sets or clears a breakpoint"));
    memoryView->setModel(memory);
    memoryView->setFont(fixedFont());
    memoryView->setSelectionMode(QAbstractItemView::SingleSelection);
    memoryView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    memoryView->setTabKeyNavigation(false);
    memoryView->setShowGrid(false);
    const QFontMetrics fm(memoryView->font());
    memoryView->horizontalHeader()->setMinimumSectionSize(1);
    for (int c = 0; c < MemoryModel::BYTES_PER_ROW; ++c)
        memoryView->setColumnWidth(c, fm.horizontalAdvance(QStringLiteral("000")) + 4);
    memoryView->setColumnWidth(MemoryModel::ASCII_COLUMN, fm.horizontalAdvance(QString(18, u'0')));
    memoryView->verticalHeader()->setDefaultSectionSize(fm.height() + 4);
    memoryView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    memoryView->setMinimumHeight((fm.height() + 4) * 6 + memoryView->horizontalHeader()->sizeHint().height());
    // Wide enough for every column, so only the rows scroll.
    int tableWidth = memoryView->verticalHeader()->sizeHint().width() + 2 * memoryView->frameWidth() +
                     memoryView->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    for (int c = 0; c <= MemoryModel::ASCII_COLUMN; ++c)
        tableWidth += memoryView->columnWidth(c);
    memoryView->setMinimumWidth(tableWidth);
    memoryView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *toggle = new QAction(QStringLiteral("Toggle breakpoint"), memoryView);
    toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    toggle->setShortcutContext(Qt::WidgetShortcut);
    memoryView->addAction(toggle);
    memoryView->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(memoryView, 1);

    connect(toggle, &QAction::triggered, this, [this] { toggleAtMemoryCursor(); });
    connect(breakButton, &QPushButton::clicked, this, [this] { toggleAtMemoryCursor(); });
    connect(memory, &MemoryModel::byteStored, this, [this] {
        emit memoryEdited();
        showInstructions();
    });
    connect(followBox, &QComboBox::activated, this,
            [this](int index) { follow(static_cast<Follow>(index), fixedAddress); });
    connect(addressEdit, &QLineEdit::returnPressed, this, [this] {
        bool ok = false;
        const unsigned at = addressEdit->text().toUInt(&ok, 16);
        if (ok)
            follow(Follow::Address, static_cast<std::uint16_t>(at));
    });
    return box;
}

void DebuggerPanel::setTask(task85 *t)
{
    task = t;
    memory->setTask(t);
    memory->reload();
    refresh();
}

void DebuggerPanel::setRunning(bool on)
{
    if (running == on)
        return;
    running = on;
    for (QLineEdit *e : registerEdits)
        e->setReadOnly(on);
    for (QCheckBox *c : flagBoxes)
        c->setEnabled(!on);
    memory->setEditable(!on);
}

void DebuggerPanel::refresh()
{
    sinceRefresh.restart();
    if (!task)
        return;
    showRegisters();
    showInstructions();
    showMemory();
}

void DebuggerPanel::refreshDuringRun()
{
    if (sinceRefresh.elapsed() >= RUN_REFRESH_MS)
        refresh();
}

void DebuggerPanel::showRegisters()
{
    for (std::size_t i = 0; i < REGISTERS.size(); ++i) {
        QLineEdit *edit = registerEdits[i];
        // A value being typed is left alone until it is stored.
        if (edit->hasFocus() && edit->isModified())
            continue;
        const QString text = hex(REGISTERS[i].get(*task), REGISTERS[i].digits);
        if (edit->text() != text)
            edit->setText(text);
    }
    for (std::size_t i = 0; i < FLAGS.size(); ++i)
        flagBoxes[i]->setChecked(task->*FLAGS[i].flag != 0);
}

void DebuggerPanel::showInstructions()
{
    std::uint16_t at = addr16(task->PC);
    for (int row = 0; row < INSTRUCTION_ROWS; ++row) {
        QTreeWidgetItem *item = instructions->topLevelItem(row);
        const disassembly d = disassemble(task->memory, at);
        QString bytes;
        for (int i = 0; i < d.length; ++i)
            bytes += (i ? QStringLiteral(" ") : QString()) +
                     hex(task->memory[static_cast<std::uint16_t>(at + i)], 2);
        const char *note = instructionnote(task->memory[at]);
        const QString text = QString::fromStdString(d.text) +
                             (note ? QStringLiteral("  ; ") + QString::fromLatin1(note) : QString());
        const QString mark = (row == 0 ? PC_MARK : QString()) + (breaks.has(at) ? BREAK_MARK : QString());
        item->setText(0, mark);
        item->setText(1, hex(at, 4));
        item->setText(2, bytes);
        item->setText(3, text);
        item->setData(0, Qt::UserRole, at);
        QString spoken = QStringLiteral("%1 %2").arg(hex(at, 4), text);
        if (row == 0)
            spoken += QStringLiteral(", at PC");
        if (breaks.has(at))
            spoken += QStringLiteral(", breakpoint");
        for (int c = 0; c < 4; ++c)
            item->setData(c, Qt::AccessibleTextRole, spoken);
        at = static_cast<std::uint16_t>(at + d.length);
    }
}

std::uint16_t DebuggerPanel::followedAddress() const
{
    switch (following) {
    case Follow::PC:
        return addr16(task->PC);
    case Follow::HL:
        return hladdr(*task);
    case Follow::SP:
        return addr16(task->SP);
    case Follow::Address:
        break;
    }
    return fixedAddress;
}

void DebuggerPanel::showMemory()
{
    memory->reloadChanged();
    const std::uint16_t at = followedAddress();
    // The view moves only when the followed address does, so the user can
    // look around between steps.
    if (shownAddress == at)
        return;
    shownAddress = at;
    const QModelIndex index = memory->indexOf(at);
    memoryView->scrollTo(index, QAbstractItemView::PositionAtTop);
    // A byte being typed keeps its cell.
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || !memoryView->viewport()->isAncestorOf(focus))
        memoryView->setCurrentIndex(index);
}

void DebuggerPanel::follow(Follow what, std::uint16_t address)
{
    following = what;
    fixedAddress = address;
    followBox->setCurrentIndex(static_cast<int>(what));
    if (what == Follow::Address) {
        addressShown = hex(address, 4);
        addressEdit->setText(addressShown);
    }
    shownAddress = -1;
    if (task)
        showMemory();
}

void DebuggerPanel::editRegister(QLineEdit *edit)
{
    if (!task || running || !edit->isModified())
        return;
    edit->setModified(false);
    const auto i = static_cast<std::size_t>(std::find(registerEdits.begin(), registerEdits.end(), edit) -
                                            registerEdits.begin());
    bool ok = false;
    const unsigned value = edit->text().toUInt(&ok, 16);
    if (ok && i < REGISTERS.size()) {
        REGISTERS[i].set(*task, value);
        emit registersEdited();
    }
    refresh();
}

void DebuggerPanel::toggleBreakpoint(std::uint16_t at)
{
    breaks.toggle(at);
    showBreakpoints();
    if (task) {
        showInstructions();
        memory->reload();
    }
    emit breakpointsChanged();
}

void DebuggerPanel::toggleAtInstruction(QTreeWidgetItem *item)
{
    if (item && task)
        toggleBreakpoint(static_cast<std::uint16_t>(item->data(0, Qt::UserRole).toUInt()));
}

void DebuggerPanel::toggleAtMemoryCursor()
{
    const QModelIndex index = memoryView->currentIndex();
    if (index.isValid())
        toggleBreakpoint(MemoryModel::addressOf(index));
}

void DebuggerPanel::showBreakpoints()
{
    QStringList at;
    for (std::uint16_t a : breaks.list())
        at << hex(a, 4);
    const QString text = at.isEmpty() ? QStringLiteral("Breakpoints: none")
                                      : QStringLiteral("Breakpoints: ") + at.join(QStringLiteral(", "));
    breakpointList->setText(text);
    breakpointList->setAccessibleName(text);
}

void DebuggerPanel::keyPressEvent(QKeyEvent *event)
{
    if (!event->matches(QKeySequence::Cancel)) {
        QDockWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!cancelEdit())
        emit keysToKit();
}

bool DebuggerPanel::cancelEdit()
{
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!edit || !edit->isModified())
        return false;
    if (edit == addressEdit) {
        addressEdit->setText(addressShown);
        return true;
    }
    if (std::find(registerEdits.begin(), registerEdits.end(), edit) == registerEdits.end())
        return false;
    // The register's value is what the field showed.
    edit->setModified(false);
    if (task)
        showRegisters();
    return true;
}

void DebuggerPanel::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
