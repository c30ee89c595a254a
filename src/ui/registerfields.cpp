#include "ui/registerfields.h"

#include "ui/paneltext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <array>

namespace {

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

// Where a new row of fields starts: the bytes in two rows of four and
// three, then the pairs, then PC and SP.
bool startsRow(std::size_t field) { return field == 4 || field == 7 || field == 10; }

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

} // namespace

RegisterFields::RegisterFields(QWidget *parent)
    : QGroupBox(QStringLiteral("Registers"), parent)
{
    auto *grid = new QGridLayout(this);
    int row = 0, col = 0;
    for (std::size_t i = 0; i < REGISTERS.size(); ++i) {
        const RegisterField &r = REGISTERS[i];
        if (startsRow(i)) {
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
    for (std::size_t i = 0; i < REGISTERS.size(); ++i) {
        QLineEdit *edit = registerEdits[i];
        if (edit->hasFocus() && edit->isModified())
            continue;
        const QString text = hexText(REGISTERS[i].get(*task), REGISTERS[i].digits);
        if (edit->text() != text)
            edit->setText(text);
    }
    for (std::size_t i = 0; i < FLAGS.size(); ++i)
        flagBoxes[i]->setChecked(task->*FLAGS[i].flag != 0);
}

bool RegisterFields::cancelEdit(QLineEdit *edit)
{
    if (!edit->isModified() ||
        std::find(registerEdits.begin(), registerEdits.end(), edit) == registerEdits.end())
        return false;
    edit->setModified(false);
    refresh();
    return true;
}

void RegisterFields::editRegister(QLineEdit *edit)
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
        emit edited();
    } else {
        refresh(); // the value it had
    }
}
