// The assembler panel's source files: File > New Source, Open Source...,
// Save Source, Save Source As... and Recent Sources, for the source in the
// panel's editor. Sources are UTF-8 text. A source with unsaved changes is
// never dropped without asking: opening another one, a new one, an
// example, or quitting asks first; and a window that goes without asking
// (a termination request, a crash) leaves them as a draft in the settings,
// back in the editor at the next start of the same kit. Every outcome is
// one sentence for the status bar. Used by the assembler panel.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class AsmEditor;
class QMenu;
class QWidget;

class SourceFiles : public QObject {
    Q_OBJECT

public:
    // Recent Sources keeps this many.
    static constexpr int RECENT_MAX = 8;

    // Files for the source in `editor`, with their boxes over `owner`.
    SourceFiles(QWidget *owner, AsmEditor &editor);

    // The source's file name ("prog.asm"), "untitled.asm" for a new one.
    QString name() const;
    // Its path; empty for a new source or an example.
    QString path() const { return file; }
    bool modified() const;

    // File > New Source: an empty source. False when the user kept the old one.
    bool newSource();
    // File > Open Source...: a file dialog, then openPath.
    bool open();
    // Opens the source at `path` (asking first about unsaved changes).
    bool openPath(const QString &path);
    // Opens `text` as a source called `title` that has no file yet (an
    // example), asking first about unsaved changes.
    bool openText(const QString &title, const QString &text);
    // File > Save Source: to its file, or as Save Source As does for a source
    // without one.
    bool save();
    // File > Save Source As...: a file dialog, then saveTo.
    bool saveAs();
    // Writes the source to `path` as UTF-8; it is the source's file from now on.
    bool saveTo(const QString &path);
    // Before the source is dropped: true when it may go (no unsaved
    // changes, or the user saved or discarded them), false when the user
    // cancelled.
    bool askToSave();

    // Keeps the source's place (its file) and, while it has unsaved
    // changes, the text as a draft of this kit's (its memory image's), in
    // the settings; a source without unsaved changes keeps no draft. Done a
    // moment after each change by itself, and at once when asked.
    void keepDraft();
    // At start: the draft this kit left, back in the editor with its name
    // and still unsaved, else the source file last in the editor; false
    // when there is neither.
    bool restore();
    // Whether this kit left a draft.
    static bool hasDraft();

    // File > Recent Sources, newest first; refreshed as it opens.
    QMenu *recentMenu();
    static QStringList recent();

signals:
    // What happened, for the status bar.
    void told(const QString &sentence);
    // Another source is in the editor.
    void replaced();

private:
    void setSource(const QString &path, const QString &title, const QString &text);
    void remember(const QString &path);
    void fillRecentMenu();
    void dropDraft();

    QWidget *window;
    AsmEditor &editor;
    QString file;
    QString title; // the name of a source without a file
    QMenu *recentItems = nullptr;
    bool boxOpen = false;
    QTimer draftDue;
};
