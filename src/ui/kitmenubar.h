// The main window's menu bar: menu 131 with File > Examples, and the Tools
// menu before Help, each item raising its command id. An open menu takes
// the keyboard; when it closes, the kit takes the keyboard back. Used by
// the main window.
#pragma once

#include <QHash>
#include <QMenuBar>

class QAction;
class QMenu;

class KitMenuBar : public QMenuBar {
    Q_OBJECT

public:
    explicit KitMenuBar(QWidget *window);

    // The item that raises `commandId`, or null.
    QAction *action(int commandId) const { return items.value(commandId); }
    // F10: the first menu opens from the keyboard.
    void open();
    // Puts `submenu` into the menu of `beforeCommand`'s item, above it.
    void insertSubmenu(QMenu *submenu, int beforeCommand);

signals:
    void chosen(int commandId);

private:
    void addItem(QMenu *menu, const QString &text, int commandId);
    // Esc in a menu leaves the menu bar holding the keyboard; the kit takes
    // it back as soon as no menu is open.
    void leave();

    QHash<int, QAction *> items;
};
