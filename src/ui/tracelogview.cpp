/*
 * Shows the tail of a log file in a read-only text box with a search line below it. The
 * constructor builds the widgets, connects them and calls reload, which replaces the text and the
 * summary. findNext searches only the text loaded by the last reload, so lines written to the file
 * since then are not found until the next one. The text box's cursor is the search position that
 * both methods share.
 */
#include "ui/tracelogview.h"

#include "core/cpu/timing.h"
#include "core/trace/logtail.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int VIEW_WIDTH = 760, VIEW_HEIGHT = 520;

QString number(std::uint64_t n) { return QString::fromStdString(grouped(n)); }

} // namespace

TraceLogView::TraceLogView(QWidget *parent, QString logPath)
    : QDialog(parent, Qt::Window)
    , path(std::move(logPath))
    , where(new QLabel(this))
    , summary(new QLabel(this))
    , lines(new QPlainTextEdit(this))
    , search(new QLineEdit(this))
    , found(new QLabel(this))
{
    setObjectName(QStringLiteral("traceLog"));
    setWindowTitle(QStringLiteral("Tavro - Trace Log"));

    where->setObjectName(QStringLiteral("logPath"));
    where->setText(QStringLiteral("Log: %1").arg(path));
    where->setAccessibleName(where->text());
    where->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The & marks a letter as the button's Alt shortcut; the letters F, R, S, N and P are all
    // taken in this window, and a new one must differ.
    auto *folder = new QPushButton(QStringLiteral("Open &Folder"), this);
    folder->setObjectName(QStringLiteral("openFolder"));
    folder->setAccessibleDescription(QStringLiteral("Opens the log's folder in the file manager"));
    auto *again = new QPushButton(QStringLiteral("&Reload"), this);
    again->setObjectName(QStringLiteral("reload"));
    // Enter in the search field searches; no button is the box's default.
    folder->setAutoDefault(false);
    again->setAutoDefault(false);
    auto *top = new QHBoxLayout;
    top->addWidget(where, 1);
    top->addWidget(again);
    top->addWidget(folder);

    summary->setObjectName(QStringLiteral("logSummary"));
    lines->setObjectName(QStringLiteral("logLines"));
    lines->setAccessibleName(QStringLiteral("Trace log lines"));
    lines->setReadOnly(true);
    lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    lines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    search->setObjectName(QStringLiteral("logSearch"));
    search->setAccessibleName(QStringLiteral("Search the log"));
    search->setPlaceholderText(QStringLiteral("Search"));
    search->setClearButtonEnabled(true);
    // The label takes no focus itself: as its buddy, the search field gets it on Alt+S.
    auto *label = new QLabel(QStringLiteral("&Search:"), this);
    label->setBuddy(search);
    auto *next = new QPushButton(QStringLiteral("&Next"), this);
    auto *previous = new QPushButton(QStringLiteral("&Previous"), this);
    next->setAutoDefault(false);
    previous->setAutoDefault(false);
    found->setObjectName(QStringLiteral("searchResult"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(label);
    bottom->addWidget(search, 1);
    bottom->addWidget(previous);
    bottom->addWidget(next);
    bottom->addWidget(found);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(summary);
    layout->addWidget(lines, 1);
    layout->addLayout(bottom);
    resize(VIEW_WIDTH, VIEW_HEIGHT);

    // absolutePath gives the folder without the file name, and resolves a relative log path
    // against the current directory.
    connect(folder, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())); });
    connect(again, &QPushButton::clicked, this, &TraceLogView::reload);
    connect(search, &QLineEdit::returnPressed, this, [this] { findNext(); });
    // The lambda drops the checked flag that clicked carries; passed on, it would land in
    // findNext's `backward`.
    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(previous, &QPushButton::clicked, this, [this] { findNext(true); });
    // The first read comes last, because it fills widgets set up above.
    reload();
}

void TraceLogView::reload()
{
    LogTail tail;
    std::string error;
    // encodeName turns the path into the file system's own encoding, so names outside ASCII still
    // open.
    if (!readlogtail(QFile::encodeName(path).toStdString(), tail, error)) {
        // The old lines go, so that they are not taken for the present log beside the error.
        lines->clear();
        summary->setText(QStringLiteral("The log cannot be read: %1. A run or a single step writes it.")
                             .arg(QString::fromStdString(error)));
    } else {
        // The length is passed along, so the text does not depend on a terminating zero. Bytes
        // that are not valid UTF-8 become replacement characters.
        lines->setPlainText(QString::fromUtf8(tail.text.data(), static_cast<qsizetype>(tail.text.size())));
        summary->setText(tail.whole ? QStringLiteral("The whole log: %1 lines.").arg(number(tail.lines))
                                    : QStringLiteral("The last %1 lines of %2 bytes.")
                                          .arg(number(tail.lines), number(tail.fileSize)));
        // The newest lines are at the end.
        lines->moveCursor(QTextCursor::End);
        lines->verticalScrollBar()->setValue(lines->verticalScrollBar()->maximum());
    }
    summary->setAccessibleName(summary->text());
    // An earlier "Not found" was about the old text.
    found->clear();
}

// find starts at the cursor and selects what it finds, so each call goes on from the last hit.
// After reload the cursor is at the end: a first forward search therefore wraps to the oldest
// match, while a backward one gives the newest.
bool TraceLogView::findNext(bool backward)
{
    const QString text = search->text();
    if (text.isEmpty())
        return false;
    // Without FindCaseSensitively, "mvi" also finds "MVI".
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    bool hit = lines->find(text, flags);
    if (!hit) {
        // Round the end: from the other end of the log.
        const QTextCursor before = lines->textCursor();
        lines->moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
        hit = lines->find(text, flags);
        if (!hit)
            lines->setTextCursor(before);
    }
    found->setText(hit ? QString() : QStringLiteral("Not found"));
    found->setAccessibleName(found->text());
    return hit;
}
