#include "ui/debugpanel.h"

#include "core/cpu/history.h"
#include "monitor/historyview.h"
#include "monitor/session.h"
#include "ui/debugmenu.h"
#include "ui/historylist.h"
#include "ui/instructionlist.h"
#include "ui/memorytable.h"
#include "ui/registerfields.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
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
    , topRow(new QStackedWidget)
    , lookBar(new QWidget)
    , lookLabel(new QLabel)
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
    // While the past is shown the bar that says so takes the buttons' place
    // (their commands act on the machine as it is), so the panel keeps its
    // height and still fits the window.
    topRow->addWidget(buttons);
    topRow->addWidget(lookBar);
    column->addWidget(topRow);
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

    // Above the registers while they show the past: what is shown, and the
    // way back to now.
    lookBar->setObjectName(QStringLiteral("historyLook"));
    lookBar->setAutoFillBackground(true);
    QPalette look = lookBar->palette();
    look.setColor(QPalette::Window, look.color(QPalette::ToolTipBase));
    look.setColor(QPalette::WindowText, look.color(QPalette::ToolTipText));
    lookBar->setPalette(look);
    lookLabel->setObjectName(QStringLiteral("historyLookText"));
    // One line, as high as the buttons it stands for: a text wider than the
    // panel is cut, and whole in its tooltip and for screen readers.
    lookLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lookLabel->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    auto *showNow = new QPushButton(QStringLiteral("Show Now"));
    showNow->setObjectName(QStringLiteral("historyShowNow"));
    const QString showNowText = QStringLiteral("Show the machine as it is now");
    showNow->setToolTip(showNowText);
    showNow->setAccessibleDescription(showNowText);
    showNow->setAutoDefault(false);
    showNow->setFocusPolicy(Qt::TabFocus);
    auto *lookRow = new QHBoxLayout(lookBar);
    lookRow->setContentsMargins(4, 0, 0, 0);
    lookRow->addWidget(lookLabel, 1);
    lookRow->addWidget(showNow);
    connect(showNow, &QPushButton::clicked, historyList, &HistoryList::stopLooking);
    connect(historyList, &HistoryList::rowLooked, this, &DebuggerPanel::lookAt);
    connect(historyList, &HistoryList::lookEnded, this, &DebuggerPanel::lookEnded);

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

DebuggerPanel::~DebuggerPanel() = default;

void DebuggerPanel::setTask(task85 *t)
{
    historyList->stopLooking();
    task = t;
    showTask(t);
    refresh();
}

void DebuggerPanel::showTask(task85 *t)
{
    registers->setTask(t);
    instructions->setTask(t);
    memory->setTask(t);
}

void DebuggerPanel::setEditable(bool on)
{
    registers->setRunning(!on);
    memory->setEditable(on);
}

void DebuggerPanel::setHistorySource(const KitSession *s)
{
    session = s;
    historyList->setSession(s);
}

void DebuggerPanel::lookAt(std::size_t row, const QString &text)
{
    if (!task || !session || !session->history())
        return;
    auto copy = std::make_unique<taskcopy>(*task);
    if (!historyStateBefore(*session->history(), row, *copy))
        return;
    past = std::move(copy);
    showTask(&past->m);
    setEditable(false);
    lookLabel->setText(text);
    lookLabel->setToolTip(text);
    lookLabel->setAccessibleName(text);
    topRow->setCurrentWidget(lookBar);
    refreshViews();
}

void DebuggerPanel::lookEnded()
{
    if (!past)
        return;
    topRow->setCurrentWidget(buttons);
    showTask(task);
    setEditable(!running);
    past.reset();
    refreshViews();
}

void DebuggerPanel::setRunning(bool on)
{
    if (running == on)
        return;
    if (on)
        historyList->stopLooking();
    running = on;
    buttons->setRunning(on);
    setEditable(!on);
    historyList->setRunning(on);
}

void DebuggerPanel::refresh()
{
    sinceRefresh.restart();
    if (!task)
        return;
    // The list first: a row being looked at ends with it, so the views
    // below show the machine as it is now.
    historyList->refresh();
    refreshViews();
}

void DebuggerPanel::refreshViews()
{
    registers->refresh();
    instructions->refresh();
    memory->refresh();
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
    if (edit && (registers->cancelEdit(edit) || memory->cancelEdit(edit)))
        return;
    if (past)
        historyList->stopLooking();
    else
        emit keysToKit();
}

void DebuggerPanel::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
