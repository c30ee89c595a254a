// View > Trace Log: a window of its own with the trace log's last
// LOGTAIL_LINES lines, read from the file's end (core/trace/logtail.h), so
// it opens at once on a log of any size; a search field, the log's path
// and a button that opens its folder in the desktop's file manager. Not
// modal: the kit goes on taking keys beside it. Used by the main window.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TraceLogView : public QDialog {
    Q_OBJECT

public:
    // The viewer of the log at `path`, read when it is shown.
    TraceLogView(QWidget *parent, QString path);

    // Reads the log's last lines again (a run may have written it since).
    void reload();
    // Selects the next place (or the previous one, `backward`) that holds
    // the search field's text, going round the end; false when none does.
    bool findNext(bool backward = false);

private:
    QString path;
    QLabel *where;
    QLabel *summary;
    QPlainTextEdit *lines;
    QLineEdit *search;
    QLabel *found;
};
