// The window of Tools > Check Against Cases: asks for a case file (the last
// one is remembered in the user's settings), checks the program in memory
// against it (CaseCheckModel, casecheck.h) and lists each case with ✓ or ✗
// and, for a failed one, the grader's sentence of what was expected and
// what was found. A case chosen from the list (a double click or Set Up
// Case) sets the kit's machine to that case's inputs, to be stepped
// through. It stays open beside the kit; the check itself never touches
// the kit's machine. Used by the main window.
#pragma once

#include "core/cpu/task85.h"

#include <QDialog>
#include <QString>

#include <functional>

class CaseCheckModel;
class QLabel;
class QPushButton;
class QTreeView;

class CaseCheckDialog : public QDialog {
    Q_OBJECT

public:
    // Gives the kit's machine when it may be read and changed; null while a
    // program runs.
    using MachineAccess = std::function<task85 *()>;

    CaseCheckDialog(QWidget *window, MachineAccess machine);

    // Tools > Check Against Cases: asks for a case file, offering the last
    // one, and checks against it.
    void chooseAndCheck();
    // Checks the program in memory against the case file at `path` and
    // shows the list, or the reader's sentence for a bad file; the path is
    // remembered either way.
    void check(const QString &path);

    // The case file last checked against, kept between starts; empty when
    // there is none.
    static QString lastCaseFile();

signals:
    // The machine now holds a case's inputs; `sentence` says so, for the
    // status bar. The window treats it as an edit in the debugger panel.
    void machineSet(const QString &sentence);
    // A sentence for the status bar when this window is not open.
    void told(const QString &sentence);

private:
    // Sets the machine to the inputs of the case in `row`.
    void setUpCase(int row);
    // A sentence in this window's message line, for a screen reader too.
    void say(const QString &sentence);
    void selectionMoved();

    MachineAccess machine;
    QString caseFile;
    bool placed = false; // moved beside the kit when first shown
    CaseCheckModel *model;
    QLabel *fileLine;
    QLabel *message;
    QTreeView *view;
    QPushButton *setUpButton;
    QPushButton *againButton;
};
