/*
 * Builds the menus from the command table and turns each triggered item into one signal carrying
 * its command id. The table's items go in first, because the Examples and Tools menus are then
 * placed relative to items and menus found among them. Whenever a top menu closes, a deferred
 * check hands the keyboard back if no other popup has opened.
 */
#include "ui/kitmenubar.h"

#include "ui/commands.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

KitMenuBar::KitMenuBar(QWidget *window)
    : QMenuBar(window)
{
    QHash<QString, QMenu *> byTitle;
    for (const MenuItem &item : menuItems()) {
        const QString title = QString::fromLatin1(item.menu);
        // A reference into the hash: null the first time a title is met, so storing the new menu
        // here lets later items of that title join it.
        QMenu *&menu = byTitle[title];
        if (!menu) {
            menu = addMenu(title);
            // While aboutToHide is raised the menu still counts as open. The zero timer runs
            // leave() after it has closed and, on a move to the neighbouring menu, after that one
            // has opened.
            connect(menu, &QMenu::aboutToHide, this,
                    [this] { QTimer::singleShot(0, this, [this] { leave(); }); });
        }
        if (item.text)
            addItem(menu, QString::fromLatin1(item.text), item.command);
        else
            menu->addSeparator();
    }
    // File > Examples, before the separator above Exit.
    if (QMenu *file = byTitle.value(QStringLiteral("&File"))) {
        auto *examples = new QMenu(QStringLiteral("&Examples"), file);
        const auto list = kitExamples();
        // Ids follow the list's order: the third example raises ID_FILE_EXAMPLE + 2.
        for (int i = 0; i < static_cast<int>(list.size()); ++i) {
            const std::string_view title = list[static_cast<std::size_t>(i)].title;
            addItem(examples, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                    ID_FILE_EXAMPLE + i);
        }
        // Both calls insert directly before Exit, so their order matters: Examples first, then the
        // separator between it and Exit.
        file->insertMenu(action(ID_FILE_EXIT), examples);
        file->insertSeparator(action(ID_FILE_EXIT));
    }
    // Tools, before Help.
    auto *tools = new QMenu(QStringLiteral("&Tools"), this);
    connect(tools, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, [this] { leave(); }); });
    addItem(tools, QStringLiteral("&Check Against Cases..."), ID_TOOLS_CHECK_CASES);
    if (QMenu *helpMenu = byTitle.value(QStringLiteral("&Help")))
        insertMenu(helpMenu->menuAction(), tools);
    else
        addMenu(tools);
}

void KitMenuBar::addItem(QMenu *menu, const QString &text, int commandId)
{
    QAction *a = menu->addAction(text);
    connect(a, &QAction::triggered, this, [this, commandId] { emit chosen(commandId); });
    items.insert(commandId, a);
}

void KitMenuBar::insertSubmenu(QMenu *submenu, int beforeCommand)
{
    QAction *before = action(beforeCommand);
    // An action's parent is the menu that created it in addItem(). With an unknown command nothing
    // is inserted.
    if (auto *menu = before ? qobject_cast<QMenu *>(before->parent()) : nullptr) {
        menu->insertMenu(before, submenu);
        connect(submenu, &QMenu::aboutToHide, this,
                [this] { QTimer::singleShot(0, this, [this] { leave(); }); });
    }
}

void KitMenuBar::open()
{
    if (!actions().isEmpty())
        setActiveAction(actions().first());
}

void KitMenuBar::leave()
{
    if (QApplication::activePopupWidget() || !hasFocus())
        return;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &escape);
}
