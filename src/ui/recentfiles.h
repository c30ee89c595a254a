// File > Recent Programs: the program files last loaded, newest first, kept
// in the user's settings between starts; choosing one loads it again. Used
// by the main window.
#pragma once

#include <QObject>
#include <QStringList>

class QAction;
class QMenu;

class RecentFiles : public QObject {
    Q_OBJECT

public:
    // How many files the list keeps.
    static constexpr int KEPT = 8;

    explicit RecentFiles(QObject *parent);

    // Puts the submenu into the menu of `item`, right after it.
    void attachAfter(QAction *item);
    // A program file was loaded from `path`: it goes to the top of the list.
    void add(const QString &path);
    // The files, newest first, as absolute paths.
    QStringList files() const;
    QMenu *menu() const { return recent; }

signals:
    void chosen(const QString &path);

private:
    void fill();

    QMenu *recent = nullptr;
};
