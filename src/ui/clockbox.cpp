#include "ui/clockbox.h"

#include "core/cpu/timing.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

std::optional<std::uint32_t> askClockKhz(QWidget *parent, std::uint32_t currentKhz)
{
    const QString current = QString::fromStdString(mhztext(currentKhz));
    bool ok = false;
    const QString text = QInputDialog::getText(parent, QStringLiteral("Clock Frequency - Tavro"),
                                               QStringLiteral("Clock frequency in MHz (0.5 to 20):"),
                                               QLineEdit::Normal, current, &ok)
                             .trimmed();
    if (!ok)
        return std::nullopt;
    std::uint32_t khz = 0;
    if (!parseclock(text.toStdString(), khz)) {
        QMessageBox::warning(
            parent, QStringLiteral("Clock Frequency - Tavro"),
            QStringLiteral("\"%1\" is not a clock frequency the kit takes: give a number of MHz "
                           "from 0.5 to 20 with at most three decimals, such as 3.072.\n\n"
                           "The clock stays at %2 MHz.")
                .arg(text, current));
        return std::nullopt;
    }
    return khz;
}
