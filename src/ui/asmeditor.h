// The editor of 8085 source in the assembler panel: a QScintilla editor
// with line numbers, a breakpoint margin (breakpoints, and the arrow at the
// line of the instruction at PC), a margin for errors and warnings, their
// text underlined with the message on hover, and the colours of AsmLexer,
// which takes the kinds of words from the assembler (asm/editing.h). Lines
// are numbered from 1 here, as the assembler numbers them. Used by the
// assembler panel.
#pragma once

#include "asm/asm.h"

#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>

#include <QString>

#include <span>
#include <vector>

// The colours of 8085 source: one style for each kind of word.
class AsmLexer : public QsciLexerCustom {
    Q_OBJECT

public:
    enum Style {
        Default,
        Mnemonic,
        Register,
        Directive,
        Operator,
        Number,
        String,
        Comment,
        Name,
        StyleCount
    };

    explicit AsmLexer(QObject *parent);

    const char *language() const override { return "8085 assembly"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;
};

class AsmEditor : public QsciScintilla {
    Q_OBJECT

public:
    // The margins, left to right.
    enum Margin { LineNumbers, Breakpoints, Diagnostics };

    explicit AsmEditor(QWidget *parent = nullptr);

    // The source as UTF-8, as the assembler reads it.
    QByteArray utf8() const;
    // Marks each diagnostic on its line: a sign in the margin and its text
    // underlined; the message shows on hover. Replaces the last ones.
    void showDiagnostics(std::span<const AsmDiagnostic> diagnostics);
    // Puts the cursor on byte `offset` of `line` and gives the editor the keys.
    void goTo(int line, int offset);
    // The arrow at `line`; none for 0.
    void markPC(int line);
    int pcLine() const;
    // A breakpoint sign on each of `lines`.
    void markBreakpoints(const std::vector<int> &lines);
    bool hasBreakpoint(int line) const;
    // What the margin shows at `line`: the messages there, one a line.
    QString messagesAt(int line) const;

signals:
    // A click in the breakpoint margin at `line`.
    void breakpointClicked(int line);

protected:
    bool viewportEvent(QEvent *event) override;

private:
    enum Marker { BreakMarker, PcMarker, PcLineMarker, ErrorMarker, WarningMarker };
    enum Indicator { ErrorIndicator = 8, WarningIndicator = 9 };
    int position(int line, int offset) const;

    std::vector<AsmDiagnostic> shown;
};
