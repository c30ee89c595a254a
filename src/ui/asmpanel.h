// The assembler panel of the kit's window (View > Assembler, F8): the
// editor of 8085 source, the errors and warnings of the last assembly
// under it, and its listing beside it. Assemble (F7) assembles the source
// and hands a good program to the window, which loads it as any program
// file; a source with errors changes nothing and its errors are marked on
// their lines. Source-level debugging: the line of the instruction at PC is
// marked, and a click in the breakpoint margin asks for a breakpoint at its
// line's address, among the window's breakpoints (the debugger panel's).
// It docks beside the kit or floats, like the debugger panel.
#pragma once

#include "asm/asm.h"
#include "core/cpu/task85.h"
#include "monitor/debugview.h"

#include <QDockWidget>
#include <QString>

#include <cstdint>
#include <string>

class AsmEditor;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class SourceFiles;

class AsmPanel : public QDockWidget {
    Q_OBJECT

public:
    AsmPanel(const BreakpointSet &breakpoints, QWidget *parent);

    void setTask(const task85 *t) { task = t; }
    // The panel's source files (File > New Source and the rest).
    SourceFiles *files() const { return sources; }

    // Assembles the source in the editor: errors and warnings marked and
    // listed, the listing shown; a good program is handed on
    // (programAssembled) with the status bar's sentence and `hint` after it.
    // False when the source has errors.
    bool assemble(const QString &hint = {});
    // An example: its source `text` in the editor as `name`, assembled, with
    // `hint` after the status bar's sentence (asking first about unsaved
    // changes).
    bool openExample(const QString &name, const QString &text, const QString &hint);

    // The keyboard goes to the editor.
    void takeFocus();
    // Marks the line of the instruction at PC, when the source has not
    // changed since it was assembled.
    void showPC();
    // The breakpoints have changed: marks the lines they are on.
    void showBreakpoints();

signals:
    // A source assembled without errors: load `image` as a program called
    // `name`; `sentence` is what the status bar says of it.
    void programAssembled(const QString &name, const ProgramImage &image, const QString &sentence);
    // What happened, for the status bar.
    void told(const QString &sentence);
    // The user asked to set or clear a breakpoint at `address`.
    void breakpointAsked(std::uint16_t address);
    // The user closed the panel (its close button).
    void closed();
    // Esc in the editor: the keyboard goes back to the kit.
    void keysToKit();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Esc in the editor, which has no other use for it, gives the keys back.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showResult();
    void marginClicked(int line);
    void sourceReplaced();
    void showTitle();

    const BreakpointSet &breaks;
    const task85 *task = nullptr;
    AsmEditor *edit;
    SourceFiles *sources;
    QListWidget *diagnostics;
    QPlainTextEdit *listing;
    QLabel *title;
    AsmResult last;
    // The editor's text has changed since the last assembly, or there was none.
    bool stale = true;
};
