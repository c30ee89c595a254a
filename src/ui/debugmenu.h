// The debugger's commands beside the Debug menu: the Run, Step, Step Back
// and Reset buttons of the debugger panel, which raise the same commands as
// Debug > Run from PC (F5), Debug > Step (F11), Debug > Step Back
// (Shift+F11) and Debug > Reset Registers. The
// main window carries the commands out through the kit's own GO and
// single-step paths. Used by the debugger panel.
#pragma once

#include <QWidget>

class QPushButton;

class DebugButtons : public QWidget {
    Q_OBJECT

public:
    explicit DebugButtons(QWidget *parent = nullptr);

    // While a program runs the buttons are off.
    void setRunning(bool on);

signals:
    // A command id of the Debug menu (ui/commands.h).
    void commandAsked(int commandId);

private:
    QPushButton *add(const QString &text, const QString &description, int commandId);
};
