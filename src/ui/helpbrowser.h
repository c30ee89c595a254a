// Help > Contents (F1): the help page in a window of the kit's own, with a
// button that opens it in the desktop's browser. Not modal: the kit goes on
// taking keys beside it. Used by the main window's help.
#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

class HelpBrowser : public QDialog {
    Q_OBJECT

public:
    // The page at `path` (an absolute path to Help.html).
    HelpBrowser(QWidget *parent, const QString &path);

private:
    QString page;
    QTextBrowser *browser;
};
