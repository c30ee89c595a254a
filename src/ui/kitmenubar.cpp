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
        QMenu *&menu = byTitle[title];
        if (!menu) {
            menu = addMenu(title);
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
        const auto list = examplePrograms();
        for (int i = 0; i < static_cast<int>(list.size()); ++i)
            addItem(examples, QString::fromUtf8(list[static_cast<std::size_t>(i)].title),
                    ID_FILE_EXAMPLE + i);
        file->insertMenu(action(ID_FILE_EXIT), examples);
        file->insertSeparator(action(ID_FILE_EXIT));
    }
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
