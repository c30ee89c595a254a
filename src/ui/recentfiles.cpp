/*
 * The stored settings are the only copy of the list: add() rewrites them and fill() rebuilds the
 * whole submenu from what files() reads back. add() also works before attachAfter() has made the
 * submenu; fill() then returns at once.
 */
#include "ui/recentfiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace {

const QString KEY = QStringLiteral("recentPrograms");

} // namespace

RecentFiles::RecentFiles(QObject *parent)
    : QObject(parent)
{}

void RecentFiles::attachAfter(QAction *item)
{
    auto *file = qobject_cast<QMenu *>(item->associatedObjects().value(0));
    if (!file)
        return;
    recent = new QMenu(QStringLiteral("Recent &Programs"), file);
    recent->setObjectName(QStringLiteral("recentPrograms"));
    const QList<QAction *> items = file->actions();
    // indexOf() gives -1 for an item not in the menu, so next is 0 and the submenu goes to the
    // end, as it does after the last item.
    const qsizetype next = items.indexOf(item) + 1;
    if (next > 0 && next < items.size())
        file->insertMenu(items[next], recent);
    else
        file->addMenu(recent);
    fill();
}

QStringList RecentFiles::files() const { return QSettings().value(KEY).toStringList(); }

void RecentFiles::add(const QString &path)
{
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList list = files();
    // Removing the path before prepending it moves a file loaded again to the top instead of
    // listing it twice.
    list.removeAll(file);
    list.prepend(file);
    while (list.size() > KEPT)
        list.removeLast();
    QSettings().setValue(KEY, list);
    fill();
}

void RecentFiles::fill()
{
    if (!recent)
        return;
    recent->clear();
    const QStringList list = files();
    if (list.isEmpty()) {
        recent->addAction(QStringLiteral("No programs loaded yet"))->setEnabled(false);
        return;
    }
    for (int i = 0; i < list.size(); ++i) {
        const QString &path = list[i];
        // "&1 add.hex", its folder in the tooltip.
        QAction *item =
            recent->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        item->setToolTip(path);
        item->setStatusTip(path);
        // The capture copies path, which refers into a list that is gone when the action fires.
        connect(item, &QAction::triggered, this, [this, path] { emit chosen(path); });
    }
}
