// The window's help: the help page in a window of the kit's own, which
// can hand it to the desktop's browser (Help > Contents), the page's opcode
// table in a window of the kit's own (Help >
// Opcode Table), and the About box (Help > About). The About box and the
// error of a missing page leave the kit's keys to the kit. Used by the main
// window.
#pragma once

#include <QPointer>
#include <QStringList>

class QDialog;
class QWidget;

class HelpWindows {
public:
    // `window`: the window the boxes belong to; `helpDirs`: where Help.html
    // is looked for, in this order (a relative directory is taken from the
    // current directory at the time of the lookup).
    HelpWindows(QWidget *window, QStringList helpDirs);

    // The current directory, the program's, the share/tavro folder beside
    // it, and the installed one.
    static QStringList defaultDirs();

    // Help > Contents (F1): the help window, or the error box when no
    // Help.html is found.
    void openHelp();
    // Not modal: the kit goes on taking keys beside it.
    void showOpcodeTable();
    void showAbout();

private:
    void reportMissingPage();

    QWidget *owner;
    QStringList dirs;
    QPointer<QDialog> opcodeWindow;
    QPointer<QDialog> helpWindow;
};

// The first of `dirs` that holds Help.html, as an absolute path, or an empty
// text when none does.
QString findHelpFile(const QStringList &dirs);
