// The debugger panel's registers: A B C D E H L, the pairs BC DE HL, PC and
// SP as fields of hexadecimal digits, and the five flags as check boxes,
// each edited in place, as the debugger's view of the machine lists them
// (monitor/debugview.h). Used by the debugger panel.
#pragma once

#include "monitor/debugview.h"

#include <QGroupBox>

#include <vector>

class QCheckBox;
class QLineEdit;

class RegisterFields : public QGroupBox {
    Q_OBJECT

public:
    explicit RegisterFields(QWidget *parent = nullptr);

    void setTask(task85 *t) { task = t; }
    // Shows the registers and flags as they are now; a value being typed
    // is left alone until it is stored.
    void refresh();
    // While a program runs nothing can be edited.
    void setRunning(bool on);
    // Esc in `edit`: a value being typed in one of the fields goes back to
    // the register's; false when `edit` holds none.
    bool cancelEdit(QLineEdit *edit);

signals:
    // A register, pair or flag was stored into the machine.
    void edited();

private:
    QLineEdit *registerEdit(const QString &name, const QString &description, int digits);
    void editRegister(QLineEdit *edit);

    task85 *task = nullptr;
    bool running = false;
    std::vector<QLineEdit *> registerEdits;
    std::vector<QCheckBox *> flagBoxes;
};
