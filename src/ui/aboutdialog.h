// The About box: the icon, the program's name and version, its copyright and
// licence, and OK. Used by the main window.
#pragma once

#include <QDialog>

class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *owner = nullptr);
};
