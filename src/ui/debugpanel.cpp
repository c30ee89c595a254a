#include "ui/debugpanel.h"

#include "ui/debugmenu.h"
#include "ui/historylist.h"
#include "ui/instructionlist.h"
#include "ui/memorytable.h"
#include "ui/registerfields.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

DebuggerPanel::DebuggerPanel(const BreakpointSet &breakpoints, QWidget *parent)
    : QDockWidget(QStringLiteral("Debugger"), parent)
    , breaks(breakpoints)
    , buttons(new DebugButtons)
    , registers(new RegisterFields)
    , instructions(new InstructionList(breakpoints))
    , memory(new MemoryTable(breakpoints))
    , historyList(new HistoryList)
    , breakpointList(new QLabel)
{
    setObjectName(QStringLiteral("debugger"));
    setAccessibleName(QStringLiteral("Debugger"));
    setAccessibleDescription(
        QStringLiteral("Registers, flags, instructions at PC, memory, history and breakpoints"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::RightDockWidgetArea);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(buttons);
    column->addWidget(registers);
    column->addWidget(instructions);
    // Memory and the History list share the panel's room, one at a time,
    // so the panel still fits a small screen.
    auto *pages = new QTabWidget;
    pages->setObjectName(QStringLiteral("debuggerPages"));
    pages->setDocumentMode(true);
    // Its tab bar takes the keyboard (Tab, then the arrows).
    pages->setFocusPolicy(Qt::NoFocus);
    pages->tabBar()->setFocusPolicy(Qt::TabFocus);
    pages->tabBar()->setObjectName(QStringLiteral("debuggerTabs"));
    pages->tabBar()->setAccessibleName(QStringLiteral("Memory or History"));
    pages->addTab(memory, QStringLiteral("Memory"));
    pages->addTab(historyList, QStringLiteral("History"));
    column->addWidget(pages, 1);
    breakpointList->setObjectName(QStringLiteral("breakpointList"));
    breakpointList->setWordWrap(true);
    breakpointList->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    breakpointList->setFocusPolicy(Qt::TabFocus);
    column->addWidget(breakpointList);
    setWidget(body);

    // An edit is shown at once wherever it shows: a register in its pair,
    // PC in the instructions, a byte in the instructions that use it.
    connect(registers, &RegisterFields::edited, this, [this] {
        emit registersEdited();
        refresh();
    });
    connect(memory, &MemoryTable::byteStored, this, [this] {
        emit memoryEdited();
        instructions->refresh();
    });
    connect(buttons, &DebugButtons::commandAsked, this, &DebuggerPanel::commandAsked);
    connect(historyList, &HistoryList::backAsked, this, &DebuggerPanel::backAsked);
    connect(instructions, &InstructionList::breakpointAsked, this, &DebuggerPanel::breakpointAsked);
    connect(memory, &MemoryTable::breakpointAsked, this, &DebuggerPanel::breakpointAsked);
    showBreakpoints();
    sinceRefresh.start();
}

void DebuggerPanel::setTask(task85 *t)
{
    task = t;
    registers->setTask(t);
    instructions->setTask(t);
    memory->setTask(t);
    refresh();
}

void DebuggerPanel::setHistorySource(const KitSession *session) { historyList->setSession(session); }

void DebuggerPanel::setRunning(bool on)
{
    if (running == on)
        return;
    running = on;
    buttons->setRunning(on);
    registers->setRunning(on);
    memory->setEditable(!on);
    historyList->setRunning(on);
}

void DebuggerPanel::refresh()
{
    sinceRefresh.restart();
    if (!task)
        return;
    registers->refresh();
    instructions->refresh();
    memory->refresh();
    historyList->refresh();
}

void DebuggerPanel::refreshDuringRun()
{
    if (sinceRefresh.elapsed() >= RUN_REFRESH_MS)
        refresh();
}

void DebuggerPanel::showBreakpoints()
{
    const QString text = QString::fromStdString(breakpointsText(breaks));
    breakpointList->setText(text);
    breakpointList->setAccessibleName(text);
    if (task) {
        instructions->refresh();
        memory->reload();
    }
}

std::optional<std::uint16_t> DebuggerPanel::chosenAddress() const
{
    const QWidget *focus = QApplication::focusWidget();
    if (focus && memory->isAncestorOf(focus))
        if (const std::optional<std::uint16_t> at = memory->cursorAddress())
            return at;
    return instructions->chosenAddress();
}

void DebuggerPanel::keyPressEvent(QKeyEvent *event)
{
    if (!event->matches(QKeySequence::Cancel)) {
        QDockWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!edit || !(registers->cancelEdit(edit) || memory->cancelEdit(edit)))
        emit keysToKit();
}

void DebuggerPanel::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
