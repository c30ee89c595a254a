/*
 * Shows and edits the machine given to setTask() through the tables debugRegisters() and
 * debugFlags(). Field i and box i stand for entry i of their table, so the constructor must fill
 * registerEdits and flagBoxes in table order. A field's modified mark tells typed text from shown
 * text: editRegister() stores only marked text, and refresh() passes over a marked field that has
 * the focus.
 */
#include "ui/registerfields.h"

#include "ui/paneltext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

// Where a new row of fields starts: the bytes in two rows of four and
// three, then the pairs, then PC and SP.
bool startsRow(std::size_t field) { return field == 4 || field == 7 || field == 10; }

QString fromView(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

RegisterFields::RegisterFields(QWidget *parent)
    : QGroupBox(QStringLiteral("Registers"), parent)
{
    auto *grid = new QGridLayout(this);
    int row = 0, col = 0;
    const auto registers = debugRegisters();
    for (std::size_t i = 0; i < registers.size(); ++i) {
        const DebugRegister &r = registers[i];
        if (startsRow(i)) {
            ++row;
            col = 0;
        }
        QLineEdit *edit = registerEdit(fromView(r.name), fromView(r.description), r.digits);
        auto *label = new QLabel(fromView(r.name));
        label->setBuddy(edit);
        // Each field takes two grid columns, label then edit: the fourth in a row sits in columns
        // 6 and 7, so the flags below span 8.
        grid->addWidget(label, row, col * 2, Qt::AlignRight);
        grid->addWidget(edit, row, col * 2 + 1, Qt::AlignLeft);
        registerEdits.push_back(edit);
        ++col;
    }
    auto *flags = new QHBoxLayout;
    flags->addWidget(new QLabel(QStringLiteral("Flags")));
    for (const DebugFlag &f : debugFlags()) {
        auto *check = new QCheckBox(fromView(f.name));
        check->setObjectName(QStringLiteral("flag") + fromView(f.name));
        check->setAccessibleName(fromView(f.description));
        std::uint8_t task85::*flag = f.flag;
        // clicked, unlike toggled, is not emitted by setChecked(), so refresh() never writes a
        // flag back or emits edited().
        connect(check, &QCheckBox::clicked, this, [this, flag](bool on) {
            if (!task || running)
                return;
            task->*flag = on ? 1 : 0;
            emit edited();
        });
        flags->addWidget(check);
        flagBoxes.push_back(check);
    }
    flags->addStretch();
    grid->addLayout(flags, row + 1, 0, 1, 8);
}

QLineEdit *RegisterFields::registerEdit(const QString &name, const QString &description, int digits)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("register") + name);
    edit->setAccessibleName(description);
    edit->setAccessibleDescription(
        QStringLiteral("%1 hexadecimal digits; Enter stores the value").arg(digits));
    edit->setFont(fixedFont());
    edit->setMaxLength(digits);
    // The pattern needs at least one digit, so Enter in an empty field emits no editingFinished
    // and stores nothing.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Fa-f]{1,%1}").arg(digits)), edit));
    const QFontMetrics fm(edit->font());
    edit->setFixedWidth(fm.horizontalAdvance(QString(digits + 2, u'0')) + 8);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { editRegister(edit); });
    return edit;
}

void RegisterFields::setRunning(bool on)
{
    running = on;
    for (QLineEdit *e : registerEdits)
        e->setReadOnly(on);
    for (QCheckBox *c : flagBoxes)
        c->setEnabled(!on);
}

void RegisterFields::refresh()
{
    if (!task)
        return;
    const auto registers = debugRegisters();
    for (std::size_t i = 0; i < registers.size(); ++i) {
        QLineEdit *edit = registerEdits[i];
        if (edit->hasFocus() && edit->isModified())
            continue;
        const QString text = hexText(registers[i].get(*task), registers[i].digits);
        // Setting equal text again would still move the cursor and drop the selection.
        if (edit->text() != text)
            edit->setText(text);
    }
    const auto flags = debugFlags();
    for (std::size_t i = 0; i < flags.size(); ++i)
        flagBoxes[i]->setChecked(task->*flags[i].flag != 0);
}

bool RegisterFields::cancelEdit(QLineEdit *edit)
{
    if (!edit->isModified() ||
        std::find(registerEdits.begin(), registerEdits.end(), edit) == registerEdits.end())
        return false;
    // The mark goes first, or refresh() would skip this field while it has the focus.
    edit->setModified(false);
    refresh();
    return true;
}

void RegisterFields::editRegister(QLineEdit *edit)
{
    // editingFinished also comes when the focus leaves; without the mark there is nothing typed to
    // store. During a run the mark stays, so the text can be stored afterwards.
    if (!task || running || !edit->isModified())
        return;
    // Cleared before storing, so Enter followed by a loss of focus stores once, and the refresh()
    // below can replace rejected text.
    edit->setModified(false);
    const auto i = static_cast<std::size_t>(std::find(registerEdits.begin(), registerEdits.end(), edit) -
                                            registerEdits.begin());
    const auto registers = debugRegisters();
    // A field not found gives i equal to the number of fields, which the range check turns into no
    // value.
    const std::optional<unsigned> value =
        i < registers.size() ? parseHexField(edit->text().toStdString(), registers[i].digits) : std::nullopt;
    if (value) {
        registers[i].set(*task, *value);
        emit edited();
    } else {
        refresh(); // the value it had
    }
}
