/*
 * Joins the editor, the assembler and the window. An assembly fills `last`, from which the error
 * list, the listing, the PC arrow and the breakpoint signs are drawn; a good image goes out by
 * signal, and the panel loads nothing itself. `stale` guards the link between lines and addresses:
 * any edit sets it, and until the next assembly the arrow is off, breakpoint signs are not redrawn
 * and margin clicks are refused. Breakpoints belong to the caller's set, which is read here and
 * changed by request through breakpointAsked.
 */
#include "ui/asmpanel.h"

#include "asm/editing.h"
#include "ui/asmeditor.h"
#include "ui/sourcefiles.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// What a diagnostic's item keeps: where it is.
constexpr int LINE_ROLE = Qt::UserRole;
constexpr int OFFSET_ROLE = Qt::UserRole + 1;

// The source's and the listing's shares of the panel's width, and the
// editor's and the error list's of the source's height.
constexpr int SOURCE_SHARE = 5;
constexpr int LISTING_SHARE = 4;
constexpr int EDITOR_SHARE = 5;
constexpr int LIST_SHARE = 1;
// What setSizes spreads in those shares.
constexpr int SHARE_PIXELS = 100;
// The smallest sizes that keep a screenful of source, a few errors and the
// listing's addresses and bytes in sight: the window grows to them.
constexpr QSize EDITOR_MINIMUM(400, 320);
constexpr int LIST_MINIMUM_HEIGHT = 64;
constexpr int LISTING_MINIMUM_WIDTH = 280;

QString fromUtf8(const std::string &s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

// The set is held by reference, so it must outlive the panel. Members are made in the order the
// class declares them, and `edit` must stay before `sources`, which is given the editor. The
// widgets made without a parent get one from the splitters and layouts below.
AsmPanel::AsmPanel(const BreakpointSet &breakpoints, QWidget *parent)
    : QDockWidget(QStringLiteral("Assembler"), parent)
    , breaks(breakpoints)
    , edit(new AsmEditor)
    , sources(new SourceFiles(this, *edit))
    , diagnostics(new QListWidget)
    , listing(new QPlainTextEdit)
    , title(new QLabel)
{
    setObjectName(QStringLiteral("assembler"));
    setAccessibleName(QStringLiteral("Assembler"));
    setAccessibleDescription(
        QStringLiteral("The 8085 source, its errors and warnings, and the listing of the last assembly"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::RightDockWidgetArea);

    edit->setObjectName(QStringLiteral("asmEditor"));
    edit->setAccessibleName(QStringLiteral("Assembly source"));
    edit->setAccessibleDescription(QStringLiteral(
        "8085 source. F7 assembles it into memory; a click in the margin beside the line numbers sets a "
        "breakpoint on a line."));
    diagnostics->setObjectName(QStringLiteral("asmDiagnostics"));
    diagnostics->setAccessibleName(QStringLiteral("Errors and warnings"));
    diagnostics->setAccessibleDescription(QStringLiteral("Choose one to go to its line"));
    listing->setObjectName(QStringLiteral("asmListing"));
    listing->setAccessibleName(QStringLiteral("Listing"));
    listing->setAccessibleDescription(
        QStringLiteral("Addresses and bytes of the last assembly, line by line"));
    listing->setReadOnly(true);
    listing->setLineWrapMode(QPlainTextEdit::NoWrap);
    listing->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    title->setObjectName(QStringLiteral("asmTitle"));
    edit->setMinimumSize(EDITOR_MINIMUM);
    diagnostics->setMinimumHeight(LIST_MINIMUM_HEIGHT);
    listing->setMinimumWidth(LISTING_MINIMUM_WIDTH);

    auto *assembleButton = new QToolButton;
    assembleButton->setObjectName(QStringLiteral("asmAssemble"));
    assembleButton->setText(QStringLiteral("Assemble (F7)"));
    assembleButton->setAccessibleName(QStringLiteral("Assemble"));
    assembleButton->setAccessibleDescription(QStringLiteral("Assembles the source into memory (F7)"));
    // The lambda drops the signal's checked flag, so assemble() runs with its empty hint.
    connect(assembleButton, &QToolButton::clicked, this, [this] { assemble(); });

    auto *top = new QHBoxLayout;
    top->addWidget(title, 1);
    top->addWidget(assembleButton);

    auto *source = new QSplitter(Qt::Vertical);
    source->addWidget(edit);
    source->addWidget(diagnostics);
    // QSplitter scales these sizes to the room it has, so 500 and 100 mean five parts to one. The
    // stretch factors share out later changes in size.
    source->setSizes({EDITOR_SHARE * SHARE_PIXELS, LIST_SHARE * SHARE_PIXELS});
    source->setStretchFactor(0, EDITOR_SHARE);
    source->setStretchFactor(1, LIST_SHARE);
    auto *sides = new QSplitter(Qt::Horizontal);
    sides->addWidget(source);
    sides->addWidget(listing);
    sides->setSizes({SOURCE_SHARE * SHARE_PIXELS, LISTING_SHARE * SHARE_PIXELS});
    sides->setStretchFactor(0, SOURCE_SHARE);
    sides->setStretchFactor(1, LISTING_SHARE);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(4, 4, 4, 4);
    column->addLayout(top);
    column->addWidget(sides, 1);
    setWidget(body);

    // The filter sees the editor's key presses before the editor does, which lets eventFilter()
    // take Esc.
    edit->installEventFilter(this);
    connect(edit, &AsmEditor::breakpointClicked, this, &AsmPanel::marginClicked);
    // The first change after an assembly takes the arrow away, as lines may no longer match
    // addresses; later ones find `stale` set and do nothing. Diagnostics and breakpoint signs stay
    // where they are.
    connect(edit, &QsciScintilla::textChanged, this, [this] {
        if (!stale) {
            stale = true;
            edit->markPC(0);
        }
    });
    connect(edit, &QsciScintilla::modificationChanged, this, &AsmPanel::showTitle);
    connect(sources, &SourceFiles::told, this, &AsmPanel::told);
    connect(sources, &SourceFiles::replaced, this, &AsmPanel::sourceReplaced);
    const auto goToItem = [this](QListWidgetItem *item) {
        edit->goTo(item->data(LINE_ROLE).toInt(), item->data(OFFSET_ROLE).toInt());
    };
    // Activation covers the keyboard and itemClicked a single click. Where one click does both,
    // the second call goes to the same place.
    connect(diagnostics, &QListWidget::itemActivated, this, goToItem);
    connect(diagnostics, &QListWidget::itemClicked, this, goToItem);
    showTitle();
}

void AsmPanel::showTitle()
{
    const QString text = sources->name() + (sources->modified() ? QStringLiteral(" (changed)") : QString());
    title->setText(text);
    title->setAccessibleName(QStringLiteral("Source: ") + text);
}

// Another source: nothing of the last assembly belongs to it.
void AsmPanel::sourceReplaced()
{
    // An empty result and `stale` together make margin clicks ask for an assembly, so no address
    // of the old source can be used with the new text.
    last = AsmResult();
    stale = true;
    edit->showDiagnostics({});
    edit->markPC(0);
    edit->markBreakpoints({});
    diagnostics->clear();
    listing->clear();
    showTitle();
}

bool AsmPanel::assemble(const QString &hint)
{
    const QByteArray source = edit->utf8();
    // `text` is a view into `source`, which must live until the listing has been made from it.
    const std::string_view text(source.constData(), static_cast<std::size_t>(source.size()));
    // The `::` is needed: inside the class, the plain name finds this method and not the
    // assembler's function.
    last = ::assemble(text);
    // Must come before showBreakpoints() and showPC(), which treat a stale source as having no
    // lines to mark.
    stale = false;
    showResult();
    listing->setPlainText(fromUtf8(asmlisting(last, text)));
    const QString name = sources->name();
    const QString sentence = fromUtf8(asmsummary(name.toStdString(), last));
    // With errors the diagnostics and listing are already shown, but no image is handed on, so the
    // program in memory is left alone.
    if (!last.ok()) {
        emit told(sentence);
        return false;
    }
    // Directly connected slots run before emit returns, so the marks drawn next show the
    // breakpoints and PC as the receivers left them.
    emit programAssembled(name, last.image, sentence + hint);
    showBreakpoints();
    showPC();
    return true;
}

// The diagnostics marked in the editor and listed under it, as the
// compilers' form says them: "12:9: error: TEXT".
void AsmPanel::showResult()
{
    edit->showDiagnostics(last.diagnostics);
    diagnostics->clear();
    for (const AsmDiagnostic &d : last.diagnostics) {
        const QString kind =
            d.severity == AsmSeverity::Error ? QStringLiteral("error") : QStringLiteral("warning");
        // The numbers go in first, then the kind and message in a single pass, so a percent sign
        // and digit in a message are not taken for a place to fill.
        const QString text =
            QStringLiteral("%1:%2: %3: %4").arg(d.line).arg(d.column).arg(kind, fromUtf8(d.message));
        // Giving the list as parent adds the item to it and makes the list its owner; clear()
        // above deletes the old ones.
        auto *item = new QListWidgetItem(text, diagnostics);
        item->setData(LINE_ROLE, d.line);
        // The byte offset is kept for goTo(), while the column is what the user reads.
        item->setData(OFFSET_ROLE, d.offset);
        item->setData(Qt::AccessibleTextRole, QStringLiteral("Line %1, column %2, %3: %4")
                                                  .arg(d.line)
                                                  .arg(d.column)
                                                  .arg(kind, fromUtf8(d.message)));
    }
}

// If openText() returns false, nothing is assembled. False therefore means either that the example
// was not opened or that its source has errors.
bool AsmPanel::openExample(const QString &name, const QString &text, const QString &hint)
{
    return sources->openText(name, text) && assemble(hint);
}

void AsmPanel::showPC()
{
    // Whatever is lacking, a task, a fresh assembly or one without errors, the line is 0, and
    // markPC(0) removes the old arrow.
    edit->markPC(task && !stale && last.ok() ? asmlineat(last, static_cast<std::uint16_t>(task->PC)) : 0);
}

void AsmPanel::showBreakpoints()
{
    // Lines that moved since the assembly keep their signs where they went.
    if (stale)
        return;
    std::vector<int> lines;
    for (std::uint16_t at : breaks.list())
        if (const int line = asmlineat(last, at))
            lines.push_back(line);
    edit->markBreakpoints(lines);
}

// A click ends in a sentence for the status bar or in a request for the line's address. It draws
// no sign itself: that waits for showBreakpoints(), once the set has changed.
void AsmPanel::marginClicked(int line)
{
    if (stale || !last.ok()) {
        emit told(fromUtf8(asmbreakneedsassembly()));
        return;
    }
    const std::optional<std::uint16_t> at = asmbreakaddress(last, line);
    if (!at) {
        emit told(fromUtf8(asmnobreakline(line)));
        return;
    }
    emit breakpointAsked(*at);
}

bool AsmPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true stops Esc here, so the editor never gets it. Other keys, and events of other
    // objects, go on to the base class.
    if (watched == edit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel)) {
        emit keysToKit();
        return true;
    }
    return QDockWidget::eventFilter(watched, event);
}

void AsmPanel::closeEvent(QCloseEvent *event)
{
    // The base class decides first, so closed() is sent just for a close that was accepted.
    QDockWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void AsmPanel::takeFocus() { edit->setFocus(Qt::OtherFocusReason); }
