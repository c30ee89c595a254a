/*
 * Asks for a load address or an address range in a modal box and returns the choice as an
 * optional. The static functions build the box, run it and read its fields after OK. Each text
 * change runs check, which parses the fields again and sets both the message and the OK button, so
 * no parsed value is stored that could go stale.
 */
#include "ui/progdialogs.h"

#include "core/files/hex.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Builds a field filled with the value padded to four digits, so 0x80 appears as 0080. The name
// also serves check, which puts the accessible name into its message.
QLineEdit *addressField(QWidget *parent, const QString &name, std::uint16_t value)
{
    constexpr int DIGITS = static_cast<int>(ADDRESS_DIGITS);
    auto *field =
        new QLineEdit(QStringLiteral("%1").arg(value, DIGITS, 16, QLatin1Char('0')).toUpper(), parent);
    field->setObjectName(name);
    field->setAccessibleName(name);
    field->setMaxLength(DIGITS);
    // Short and empty texts pass the validator so the user can retype freely; whether the address
    // is complete is decided by check.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,4}")), field));
    field->selectAll();
    return field;
}

// The field's address, written with all four digits; nothing while it is not.
std::optional<std::uint16_t> valueOf(const QLineEdit *field)
{
    return parsefulladdress(field->text().toStdString());
}

} // namespace

// Whether end is given decides the form: without it there is one field, endField stays null, and
// the labels speak of a load address.
AddressBox::AddressBox(QWidget *parent, const QString &title, const QString &prompt, std::uint16_t start,
                       std::optional<std::uint16_t> end)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(prompt, this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *form = new QFormLayout;
    startField =
        addressField(this, end ? QStringLiteral("Start address") : QStringLiteral("Load address"), start);
    form->addRow(end ? QStringLiteral("&Start:") : QStringLiteral("&Address:"), startField);
    if (end) {
        endField = addressField(this, QStringLiteral("End address"), *end);
        form->addRow(QStringLiteral("&End:"), endField);
    }
    layout->addLayout(form);
    problem = new QLabel(this);
    problem->setObjectName(QStringLiteral("problem"));
    layout->addWidget(problem);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    for (QLineEdit *field : {startField, endField})
        if (field)
            connect(field, &QLineEdit::textChanged, this, &AddressBox::check);
    // The fields got their text before the signals were connected, so the first state is set by
    // hand. It needs problem and ok to exist already.
    check();
}

// The 0 stands in for an incomplete field, a state in which OK is disabled. In a box for one
// address, end equals start.
std::uint16_t AddressBox::start() const { return valueOf(startField).value_or(0); }
std::uint16_t AddressBox::end() const { return endField ? valueOf(endField).value_or(0) : start(); }

// The first incomplete field gives the message. Order is compared once both fields parse, since
// the 0 for an incomplete one would mislead: 20FF to 2000 is refused, while 2000 to 2000 is a
// range of one byte.
void AddressBox::check()
{
    QString why;
    for (QLineEdit *field : {startField, endField})
        if (field && !valueOf(field) && why.isEmpty())
            why = QStringLiteral("%1: four hexadecimal digits, 0000 to FFFF.").arg(field->accessibleName());
    if (why.isEmpty() && endField && start() > end())
        why = QStringLiteral("The end address comes before the start address.");
    problem->setText(why);
    problem->setAccessibleName(why);
    problem->setVisible(!why.isEmpty());
    ok->setEnabled(why.isEmpty());
}

// The empty last argument makes this a box with one field. Cancelling gives an empty optional,
// which stays distinct from the valid address 0000.
std::optional<std::uint16_t> AddressBox::askAddress(QWidget *parent, const QString &fileName,
                                                    std::uint16_t initial)
{
    AddressBox box(parent, QStringLiteral("Load Program - Tavro"),
                   QStringLiteral("%1 is a binary file. Load it at the address:").arg(fileName), initial, {});
    if (box.exec() != QDialog::Accepted)
        return {};
    return box.start();
}

// Both ends belong to the range, so 2000 to 20FF covers 256 bytes.
std::optional<std::pair<std::uint16_t, std::uint16_t>>
AddressBox::askRange(QWidget *parent, std::uint16_t start, std::uint16_t end)
{
    AddressBox box(parent, QStringLiteral("Save Program - Tavro"),
                   QStringLiteral("Save the memory from the start address through the end address:"), start,
                   end);
    if (box.exec() != QDialog::Accepted)
        return {};
    return std::make_pair(box.start(), box.end());
}
