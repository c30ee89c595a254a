/*
 * Offers the session's present clock for editing and leaves it to the session to accept or refuse
 * the trimmed text.
 */
#include "ui/clockbox.h"

#include "monitor/session.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <string>

bool askClock(QWidget *parent, KitSession &session)
{
    const QString title = QStringLiteral("Clock Frequency - Tavro");
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, title, QStringLiteral("Clock frequency in MHz (0.5 to 20):"),
                              QLineEdit::Normal, QString::fromStdString(session.clockText()), &ok)
            .trimmed();
    // `ok` tells Cancel from an accepted empty text, which goes on to setClock() like any other.
    if (!ok)
        return false;
    std::string refusal;
    if (!session.setClock(text.toStdString(), &refusal)) {
        QMessageBox::warning(parent, title,
                             QString::fromStdString(refusal + "\n\n" + session.clockStaysSentence()));
        return false;
    }
    return true;
}
