/*
 * Colours 8085 source and shows the assembler's findings on it. The lexer splits each line with
 * asmlinewords and turns the kinds of word into styles; the editor holds that lexer and draws
 * breakpoints, the PC line and diagnostics as Scintilla markers and indicators. Scintilla counts
 * lines from 0 and this class's callers from 1, so the methods convert at the border. Offsets are
 * UTF-8 bytes throughout, as Scintilla's positions are. The last diagnostics are kept, since the
 * hover text is made from them on demand.
 */
#include "ui/asmeditor.h"

#include "asm/editing.h"

#include <QFontDatabase>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <iterator>

namespace {

// The colour of each style of AsmLexer, in the order of its enum.
constexpr QRgb COLOURS[] = {
    0x000000, // Default
    0x00007F, // Mnemonic
    0x7F007F, // Register
    0x007F7F, // Directive
    0x7F3F00, // Operator
    0xB04000, // Number
    0x008000, // String
    0x707070, // Comment
    0x000000, // Name
};
// A style added to the enum without a colour stops the build here. The order is not checked: a
// colour in the wrong place goes to the wrong style.
static_assert(std::size(COLOURS) == AsmLexer::StyleCount);

constexpr const char *DESCRIPTIONS[] = {"Default", "Mnemonic", "Register", "Directive", "Operator",
                                        "Number",  "String",   "Comment",  "Name"};
static_assert(std::size(DESCRIPTIONS) == AsmLexer::StyleCount);

// With no default case, a compiler can warn when a new kind is not handled. Name leaves the switch
// for the last return, which also serves any value outside the enum.
int styleOf(AsmWordKind kind)
{
    switch (kind) {
    case AsmWordKind::Mnemonic:
        return AsmLexer::Mnemonic;
    case AsmWordKind::Register:
        return AsmLexer::Register;
    case AsmWordKind::Directive:
        return AsmLexer::Directive;
    case AsmWordKind::Operator:
        return AsmLexer::Operator;
    case AsmWordKind::Number:
        return AsmLexer::Number;
    case AsmWordKind::String:
        return AsmLexer::String;
    case AsmWordKind::Comment:
        return AsmLexer::Comment;
    case AsmWordKind::Name:
        break;
    }
    return AsmLexer::Name;
}

// The margins' widths: line numbers up to 99999, a sign.
constexpr int LINE_NUMBER_DIGITS = 5;
constexpr int SYMBOL_MARGIN_WIDTH = 16;

} // namespace

AsmLexer::AsmLexer(QObject *parent)
    : QsciLexerCustom(parent)
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setDefaultFont(fixed);
    for (int style = 0; style < StyleCount; ++style) {
        setColor(QColor(COLOURS[style]), style);
        setFont(fixed, style);
    }
    // Bold and italic come after the loop, which would otherwise set these styles back to the
    // plain font.
    QFont bold = fixed;
    bold.setBold(true);
    setFont(bold, Mnemonic);
    setFont(bold, Directive);
    QFont italic = fixed;
    italic.setItalic(true);
    setFont(italic, Comment);
}

QString AsmLexer::description(int style) const
{
    // An empty description tells QScintilla that the number is not a style of this lexer.
    return style >= 0 && style < StyleCount ? QString::fromLatin1(DESCRIPTIONS[style]) : QString();
}

// Styles whole lines: a word never spans two.
void AsmLexer::styleText(int start, int end)
{
    QsciScintilla *ed = editor();
    if (!ed)
        return;
    // The range asked for is widened to whole lines, as a word's kind is found from its full line.
    // The line holding `end` is styled too, even when `end` is its first byte.
    const auto first = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start));
    const auto last = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, end));
    for (int line = first; line <= last; ++line) {
        const auto lineStart = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line));
        const auto lineEnd = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line));
        const auto next = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line + 1));
        // SCI_GETTEXTRANGE writes a zero byte after the text; it lands on the terminator that
        // QByteArray keeps past its size, so the size is the text's alone.
        QByteArray text(lineEnd - lineStart, '\0');
        if (!text.isEmpty())
            ed->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, lineStart, lineEnd, text.data());
        // Each setStyling goes on from where the one before stopped, so the runs below must add up
        // to the whole line with no gap.
        startStyling(lineStart);
        int at = 0;
        // Gaps between words take the default style. A first word at offset 2 with length 3 gives
        // two bytes of Default, three of the word's style, and `at` becomes 5.
        for (const AsmWord &w :
             asmlinewords(std::string_view(text.constData(), static_cast<std::size_t>(text.size())))) {
            if (w.offset > at)
                setStyling(w.offset - at, Default);
            setStyling(w.length, styleOf(w.kind));
            at = w.offset + w.length;
        }
        // The rest of the line and its line end.
        const int rest = std::max(next, lineEnd) - lineStart - at;
        // Nothing is left on a last line that ends with a word, as it has no line end to style.
        if (rest > 0)
            setStyling(rest, Default);
    }
}

AsmEditor::AsmEditor(QWidget *parent)
    : QsciScintilla(parent)
{
    // Makes Scintilla's positions count UTF-8 bytes, which the lexer and position() rely on when
    // they add the assembler's offsets to a line's start.
    setUtf8(true);
    setLexer(new AsmLexer(this));
    setTabWidth(8);
    setIndentationsUseTabs(false);
    setAutoIndent(true);
    setWrapMode(WrapNone);
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(0xF4, 0xF4, 0xFF));

    setMargins(3);
    setMarginType(LineNumbers, NumberMargin);
    // A width given as text is measured in pixels by QScintilla, so the margin fits "99999".
    setMarginWidth(LineNumbers, QString(LINE_NUMBER_DIGITS, u'9'));
    setMarginType(Breakpoints, SymbolMargin);
    setMarginWidth(Breakpoints, SYMBOL_MARGIN_WIDTH);
    setMarginSensitivity(Breakpoints, true);
    // Each mask has one bit for each marker the margin may draw: here 1 | 2 = 3, and 8 | 16 = 24
    // for the diagnostics. PcLineMarker is in neither, so it colours the line's background instead
    // of showing a sign.
    setMarginMarkerMask(Breakpoints, 1 << BreakMarker | 1 << PcMarker);
    setMarginType(Diagnostics, SymbolMargin);
    setMarginWidth(Diagnostics, SYMBOL_MARGIN_WIDTH);
    setMarginMarkerMask(Diagnostics, 1 << ErrorMarker | 1 << WarningMarker);

    markerDefine(Circle, BreakMarker);
    setMarkerBackgroundColor(QColor(0xD0, 0x20, 0x20), BreakMarker);
    setMarkerForegroundColor(QColor(0x80, 0x00, 0x00), BreakMarker);
    markerDefine(RightArrow, PcMarker);
    setMarkerBackgroundColor(QColor(0xF0, 0xC0, 0x00), PcMarker);
    setMarkerForegroundColor(QColor(0x60, 0x40, 0x00), PcMarker);
    markerDefine(Background, PcLineMarker);
    setMarkerBackgroundColor(QColor(0xFF, 0xF0, 0xA0), PcLineMarker);
    markerDefine(Rectangle, ErrorMarker);
    setMarkerBackgroundColor(QColor(0xD0, 0x20, 0x20), ErrorMarker);
    markerDefine(SmallRectangle, WarningMarker);
    setMarkerBackgroundColor(QColor(0xE0, 0x90, 0x00), WarningMarker);

    // The indicators are numbered from 8 because Scintilla leaves 0 to 7 to lexers.
    indicatorDefine(SquiggleLowIndicator, ErrorIndicator);
    setIndicatorForegroundColor(QColor(0xD0, 0x20, 0x20), ErrorIndicator);
    indicatorDefine(SquiggleLowIndicator, WarningIndicator);
    setIndicatorForegroundColor(QColor(0xE0, 0x90, 0x00), WarningIndicator);

    connect(this, &QsciScintilla::marginClicked, this, [this](int margin, int line, Qt::KeyboardModifiers) {
        if (margin == Breakpoints)
            emit breakpointClicked(line + 1);
    });
}

QByteArray AsmEditor::utf8() const { return text().toUtf8(); }

// Turns a line from 1 and a byte offset into a document position, stopping at the line's end: in a
// line from 40 to 52, offset 5 gives 45 and offset 20 gives 52. The line is not checked here.
int AsmEditor::position(int line, int offset) const
{
    const auto start = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, line - 1));
    const auto end = static_cast<int>(SendScintilla(SCI_GETLINEENDPOSITION, line - 1));
    return std::min(start + offset, end);
}

void AsmEditor::showDiagnostics(std::span<const AsmDiagnostic> diagnostics)
{
    // The copy lets messagesAt() answer later hovers after the caller's span has gone.
    shown.assign(diagnostics.begin(), diagnostics.end());
    markerDeleteAll(ErrorMarker);
    markerDeleteAll(WarningMarker);
    const int length = static_cast<int>(SendScintilla(SCI_GETLENGTH));
    for (int indicator : {ErrorIndicator, WarningIndicator}) {
        // The clear and fill messages act on the current indicator, so it must be chosen before
        // each of them.
        SendScintilla(SCI_SETINDICATORCURRENT, indicator);
        SendScintilla(SCI_INDICATORCLEARRANGE, 0, length);
    }
    for (const AsmDiagnostic &d : shown) {
        const bool error = d.severity == AsmSeverity::Error;
        // A diagnostic without a line in the text gets no mark, but it stays in `shown`.
        if (d.line < 1 || d.line > lines())
            continue;
        markerAdd(d.line - 1, error ? ErrorMarker : WarningMarker);
        // A fault at the line's end underlines the character before it.
        int from = position(d.line, d.offset);
        int count = d.length;
        const auto lineStart = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, d.line - 1));
        // A diagnostic without a length still needs something to underline. In a line from 40 to
        // 52, offset 12 gives 52, which steps back to 51. An empty line has nothing before its
        // end, so `from` stays and does not slip into the line above.
        if (count <= 0) {
            count = 1;
            if (from == static_cast<int>(SendScintilla(SCI_GETLINEENDPOSITION, d.line - 1)) &&
                from > lineStart)
                --from;
        }
        SendScintilla(SCI_SETINDICATORCURRENT, error ? ErrorIndicator : WarningIndicator);
        SendScintilla(SCI_INDICATORFILLRANGE, from, count);
    }
}

// Gives an empty string for a line without messages, which viewportEvent() takes as no tooltip.
// Both arguments are filled in one pass, so a "%1" inside a message is left as it is.
QString AsmEditor::messagesAt(int line) const
{
    QStringList messages;
    for (const AsmDiagnostic &d : shown)
        if (d.line == line)
            messages << QStringLiteral("%1: %2").arg(
                d.severity == AsmSeverity::Error ? QStringLiteral("error") : QStringLiteral("warning"),
                QString::fromStdString(d.message));
    return messages.join(u'\n');
}

void AsmEditor::goTo(int line, int offset)
{
    const int at = position(line, offset);
    SendScintilla(SCI_GOTOPOS, at);
    ensureLineVisible(line - 1);
    setFocus(Qt::OtherFocusReason);
}

void AsmEditor::markPC(int line)
{
    // Both markers are cleared before the range check, so 0 or a line past the end just removes
    // the arrow, and two lines never show it together.
    markerDeleteAll(PcMarker);
    markerDeleteAll(PcLineMarker);
    if (line < 1 || line > lines())
        return;
    markerAdd(line - 1, PcMarker);
    markerAdd(line - 1, PcLineMarker);
    ensureLineVisible(line - 1);
}

int AsmEditor::pcLine() const
{
    // The line is read back from the marker, which Scintilla moves with its text, so the answer
    // follows lines inserted above. No marker gives -1, returned as 0.
    const int line = markerFindNext(0, 1 << PcMarker);
    return line < 0 ? 0 : line + 1;
}

void AsmEditor::markBreakpoints(const std::vector<int> &lines)
{
    // The new list replaces the old signs. A line listed twice gets two markers, and this call
    // removes both the next time.
    markerDeleteAll(BreakMarker);
    for (int line : lines)
        if (line >= 1)
            markerAdd(line - 1, BreakMarker);
}

bool AsmEditor::hasBreakpoint(int line) const
{
    return line >= 1 && (markersAtLine(line - 1) & 1 << BreakMarker) != 0;
}

// The messages of the line under the pointer, over its text or its margins.
bool AsmEditor::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The nearest position is asked for, so a point over a margin or past the line's text
        // still finds that line.
        const auto at =
            static_cast<long>(SendScintilla(SCI_POSITIONFROMPOINT, help->pos().x(), help->pos().y()));
        const int line = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, at)) + 1;
        const QString text = messagesAt(line);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QsciScintilla::viewportEvent(event);
}
