/*
 * Keeps track of which source the assembler editor holds, and carries it between the editor, files
 * on disk and the settings. New, open and example sources first pass askToSave, then setSource,
 * which swaps the text and announces it through replaced. Edits start a timer that ends in
 * keepDraft, so unsaved text reaches the settings, from where restore brings it back. The editor's
 * modified flag decides whether a draft is stored or dropped, so file and title have to be right
 * before that flag changes. Outcomes for the user go out as told messages.
 */
#include "ui/sourcefiles.h"

#include "core/files/image.h"
#include "core/files/progfile.h"
#include "ui/asmeditor.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStringDecoder>

namespace {

const QString RECENT_KEY = QStringLiteral("assembler/recentSources");
const QString UNTITLED = QStringLiteral("untitled.asm");
const QString FILTER = QStringLiteral("Assembly sources (*.asm);;All files (*)");
// The source file last in the editor, and the draft of unsaved changes: its
// text, file, title and the memory image of the kit that left it.
const QString SOURCE_KEY = QStringLiteral("assembler/source");
// The four keys below lie under this prefix, so dropDraft clears them with one remove. A new draft
// key needs the same prefix, while SOURCE_KEY stays outside it and outlives the draft.
const QString DRAFT_GROUP = QStringLiteral("assembler/draft");
const QString DRAFT_TEXT_KEY = QStringLiteral("assembler/draft/text");
const QString DRAFT_FILE_KEY = QStringLiteral("assembler/draft/file");
const QString DRAFT_TITLE_KEY = QStringLiteral("assembler/draft/title");
const QString DRAFT_KIT_KEY = QStringLiteral("assembler/draft/kit");
// How long after the last change the draft is written: typing goes on
// unhindered, and a crash loses at most this much.
constexpr int DRAFT_DELAY_MS = 1000;

QString thisKit() { return QString::fromStdString(mempath); }

} // namespace

SourceFiles::SourceFiles(QWidget *owner, AsmEditor &sourceEditor)
    : QObject(owner)
    , window(owner)
    , editor(sourceEditor)
{
    // Each change restarts the single shot, so a burst of typing gives one write: changes at 0,
    // 400 and 900 ms store the draft at 1900 ms.
    draftDue.setSingleShot(true);
    draftDue.setInterval(DRAFT_DELAY_MS);
    connect(&draftDue, &QTimer::timeout, this, &SourceFiles::keepDraft);
    connect(&editor, &QsciScintilla::textChanged, &draftDue, qOverload<>(&QTimer::start));
    // Saved, or another source in the editor: no draft to keep.
    connect(&editor, &QsciScintilla::modificationChanged, this, [this](bool changed) {
        // Undoing back to the saved state also arrives here, and keepDraft then drops the draft.
        if (!changed)
            keepDraft();
    });
}

QString SourceFiles::name() const
{
    // A file's name wins over a title, and the title over the placeholder; sources from openText
    // have only a title.
    if (!file.isEmpty())
        return QFileInfo(file).fileName();
    return title.isEmpty() ? UNTITLED : title;
}

bool SourceFiles::modified() const { return editor.isModified(); }

// Expects the caller to have settled unsaved changes, since the old text is gone afterwards. An
// empty path means the source has no file yet.
void SourceFiles::setSource(const QString &path, const QString &sourceTitle, const QString &text)
{
    file = path;
    title = sourceTitle;
    // One CRLF anywhere selects Windows line ends for lines typed later; the text's own line ends
    // are not converted.
    editor.setEolMode(text.contains(QStringLiteral("\r\n")) ? QsciScintilla::EolWindows
                                                            : QsciScintilla::EolUnix);
    editor.setText(text);
    editor.setModified(false);
    // Without this, Undo could bring the previous source back under the new name.
    editor.SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    editor.setCursorPosition(0, 0);
    // The modified signal comes only when the flag changes, so going from one unchanged source to
    // another needs this call to record the new file. It also stops the timer that setText may
    // have started.
    keepDraft();
    emit replaced();
}

bool SourceFiles::newSource()
{
    if (!askToSave())
        return false;
    setSource({}, {}, {});
    emit told(QStringLiteral("New source %1.").arg(UNTITLED));
    return true;
}

// The changes are asked about once a file is chosen.
bool SourceFiles::open()
{
    if (boxOpen)
        return false;
    // The file box runs its own event loop, so another open or save command can arrive while it is
    // up; the flag, shared with saveAs, turns it away.
    boxOpen = true;
    const QString path = QFileDialog::getOpenFileName(window, QStringLiteral("Open Source - Tavro"),
                                                      QFileInfo(file).path(), FILTER);
    boxOpen = false;
    return !path.isEmpty() && openPath(path);
}

bool SourceFiles::openPath(const QString &path)
{
    if (!askToSave())
        return false;
    const QString label = QFileInfo(path).fileName();
    std::string bytes, error;
    // An empty file is an empty source; the program file reader refuses it.
    if (!(QFileInfo(path).isFile() && QFileInfo(path).size() == 0) &&
        !readprogfile(QFile::encodeName(path).toStdString(), label.toStdString(), bytes, error)) {
        emit told(QString::fromStdString(error));
        return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Storing the result as a QString runs the decoding, which has to happen before hasError is
    // asked.
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) {
        emit told(QStringLiteral("cannot open %1: it is not UTF-8 text").arg(label));
        return false;
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    setSource(QFileInfo(path).absoluteFilePath(), {}, text);
    remember(file);
    emit told(QStringLiteral("Opened %1.").arg(label));
    return true;
}

bool SourceFiles::openText(const QString &sourceTitle, const QString &text)
{
    if (!askToSave())
        return false;
    setSource({}, sourceTitle, text);
    return true;
}

bool SourceFiles::save() { return file.isEmpty() ? saveAs() : saveTo(file); }

bool SourceFiles::saveAs()
{
    if (boxOpen)
        return false;
    boxOpen = true;
    const QString start = file.isEmpty() ? name() : file;
    QString path =
        QFileDialog::getSaveFileName(window, QStringLiteral("Save Source As - Tavro"), start, FILTER);
    boxOpen = false;
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".asm");
    return saveTo(path);
}

// On failure file, title and the modified flag stay as they were, and the false result also stops
// an action waiting in askToSave.
bool SourceFiles::saveTo(const QString &path)
{
    const QString label = QFileInfo(path).fileName();
    const QByteArray bytes = editor.utf8();
    std::string error;
    if (!writeprogfile(QFile::encodeName(path).toStdString(), label.toStdString(),
                       std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), error)) {
        emit told(QString::fromStdString(error));
        return false;
    }
    // Set before setModified, whose signal can run keepDraft, which stores this path as the last
    // source.
    file = QFileInfo(path).absoluteFilePath();
    title.clear();
    editor.setModified(false);
    remember(file);
    emit told(QStringLiteral("Saved %1.").arg(label));
    return true;
}

// True means the caller may replace the source. Choosing Save passes on the result of save, so a
// failed write or a cancelled file box holds the caller back too.
bool SourceFiles::askToSave()
{
    if (!modified())
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tavro"),
                    QStringLiteral("%1 has changes that are not saved.").arg(name()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, window);
    box.setInformativeText(QStringLiteral("Save them before going on?"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return save();
    case QMessageBox::Discard:
        dropDraft();
        return true;
    default:
        return false;
    }
}

void SourceFiles::keepDraft()
{
    // Direct calls come ahead of the timer, so a pending shot would only write the same draft
    // again.
    draftDue.stop();
    QSettings settings;
    if (file.isEmpty())
        settings.remove(SOURCE_KEY);
    else
        settings.setValue(SOURCE_KEY, file);
    if (!modified()) {
        dropDraft();
        return;
    }
    settings.setValue(DRAFT_TEXT_KEY, editor.text());
    settings.setValue(DRAFT_FILE_KEY, file);
    settings.setValue(DRAFT_TITLE_KEY, title);
    settings.setValue(DRAFT_KIT_KEY, thisKit());
}

void SourceFiles::dropDraft()
{
    draftDue.stop();
    QSettings settings;
    // Another kit's draft stays for that kit.
    if (settings.value(DRAFT_KIT_KEY).toString() == thisKit())
        settings.remove(DRAFT_GROUP);
}

bool SourceFiles::hasDraft()
{
    const QSettings settings;
    // Tests that the key exists, not that it has text, so a source emptied by editing still counts
    // as a draft.
    return settings.contains(DRAFT_TEXT_KEY) && settings.value(DRAFT_KIT_KEY).toString() == thisKit();
}

bool SourceFiles::restore()
{
    const QSettings settings;
    if (hasDraft()) {
        // Read before setSource, which drops the draft of a source it
        // finds unchanged.
        const QString draftFile = settings.value(DRAFT_FILE_KEY).toString();
        const QString draftTitle = settings.value(DRAFT_TITLE_KEY).toString();
        const QString text = settings.value(DRAFT_TEXT_KEY).toString();
        // The file as saved, then the draft over it as an edit: unsaved,
        // and Undo goes back to the file.
        QString saved;
        // A missing or unreadable file leaves this empty, and the draft still comes back.
        if (QFile f(draftFile); !draftFile.isEmpty() && f.open(QIODevice::ReadOnly))
            saved = QString::fromUtf8(f.readAll());
        setSource(draftFile, draftTitle, saved);
        editor.setText(text);
        editor.setCursorPosition(0, 0);
        // setSource has dropped the stored draft, so the modified text is stored again now, not
        // after the delay.
        keepDraft();
        emit told(QStringLiteral("%1 is back with the changes that were not saved.").arg(name()));
        return true;
    }
    const QString last = settings.value(SOURCE_KEY).toString();
    // A last file that has since been deleted is passed over without a message.
    return !last.isEmpty() && QFileInfo(last).isFile() && openPath(last);
}

QStringList SourceFiles::recent() { return QSettings().value(RECENT_KEY).toStringList(); }

void SourceFiles::remember(const QString &path)
{
    QStringList list = recent();
    // Reopening moves an entry to the front instead of doubling it: a, b, c becomes c, a, b after
    // c. The match is by exact string, so callers pass the absolute path.
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > RECENT_MAX)
        list.removeLast();
    QSettings().setValue(RECENT_KEY, list);
}

QMenu *SourceFiles::recentMenu()
{
    // Made on first request and owned by the window; later calls return the same menu, refilled
    // each time it is about to show.
    if (!recentItems) {
        recentItems = new QMenu(QStringLiteral("&Recent Sources"), window);
        connect(recentItems, &QMenu::aboutToShow, this, &SourceFiles::fillRecentMenu);
        fillRecentMenu();
    }
    return recentItems;
}

// "&1 prog.asm" for each, the path on hover and for a screen reader.
void SourceFiles::fillRecentMenu()
{
    recentItems->clear();
    const QStringList list = recent();
    int number = 0;
    for (const QString &path : list) {
        ++number;
        QAction *item =
            recentItems->addAction(QStringLiteral("&%1 %2").arg(number).arg(QFileInfo(path).fileName()));
        item->setToolTip(path);
        item->setStatusTip(path);
        // The path is captured by value because the list ends with this function.
        connect(item, &QAction::triggered, this, [this, path] { openPath(path); });
    }
    if (list.isEmpty())
        recentItems->addAction(QStringLiteral("No recent sources"))->setEnabled(false);
}
