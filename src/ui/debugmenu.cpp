/*
 * Lays out a row of debug buttons that carry out nothing themselves: a click emits the button's
 * command id, and setRunning() turns the whole row off or on.
 */
#include "ui/debugmenu.h"

#include "ui/commands.h"

#include <QHBoxLayout>
#include <QPushButton>

DebugButtons::DebugButtons(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("debugButtons"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(add(QStringLiteral("Run"), QStringLiteral("Run from PC (F5)"), ID_DEBUG_RUN));
    row->addWidget(
        add(QStringLiteral("Step"), QStringLiteral("Step one instruction at PC (F11)"), ID_DEBUG_STEP));
    row->addWidget(add(QStringLiteral("Step Back"), QStringLiteral("Undo the last instruction (Shift+F11)"),
                       ID_DEBUG_STEP_BACK));
    row->addWidget(add(QStringLiteral("Reset"),
                       QStringLiteral("Reset the registers as at start; memory stays"), ID_DEBUG_RESET));
    row->addStretch(1);
}

QPushButton *DebugButtons::add(const QString &text, const QString &description, int commandId)
{
    auto *button = new QPushButton(text, this);
    // The copy is needed because remove() changes the string it is called on. "Step Back" gives
    // the object name "debugStepBack".
    button->setObjectName(QStringLiteral("debug%1").arg(QString(text).remove(QLatin1Char(' '))));
    button->setToolTip(description);
    button->setAccessibleDescription(description);
    button->setAutoDefault(false);
    // A click leaves the keyboard where it was, with the kit as a rule;
    // Tab still reaches the button.
    button->setFocusPolicy(Qt::TabFocus);
    // commandId is captured by value, as a click comes after this call has returned.
    connect(button, &QPushButton::clicked, this, [this, commandId] { emit commandAsked(commandId); });
    return button;
}

void DebugButtons::setRunning(bool on)
{
    // Finds the buttons as children of this widget, which add() makes them, so a new button is
    // covered without a list to keep.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setEnabled(!on);
}
