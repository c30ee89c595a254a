// The kit's program files in the window: File > Load Program and File >
// Save Program with their boxes, the programs the assembler panel makes
// (File > Examples among them), the files named on the command line or
// handed over by a later start, and files dropped on the window. The boxes and the queue of files are the
// window's; reading, loading and saving, and every sentence for the status bar, are the kit session's. Used
// by the main window.
#pragma once

#include "monitor/session.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

class QMimeData;
class QWidget;

class ProgramFiles : public QObject {
    Q_OBJECT

public:
    // Files for the machine of `kitSession`, with their boxes over `owner`.
    ProgramFiles(QWidget *owner, KitSession &kitSession);

    // File > Load Program and File > Save Program, with their boxes.
    void loadProgram();
    void saveProgram();
    // File > Load Program without its file dialog: loads `path`, Intel HEX,
    // binary (at `address`, else at the address the user gives in a box) or
    // an assembly source (.asm), assembled first: one with errors loads
    // nothing, and the status bar says how many and the first. A file whose
    // name does not tell its format and which is text but not Intel HEX is
    // refused (see textrefusal) unless `asBinary`: the user chose the file
    // type Binary. Refused while a program runs.
    bool loadFile(const QString &path, std::optional<std::uint16_t> address = {}, bool asBinary = false);
    // File > Save Program without its dialogs: memory start..end to `path`,
    // binary for a .bin name, else Intel HEX.
    bool saveFile(const QString &path, std::uint16_t start, std::uint16_t end);
    // Loads a program already made (an assembled source) as a program file
    // called `name` loads; the status bar then says `sentence`, and Save
    // Program offers `name` with .hex. Refused while a program runs.
    bool loadImage(const std::string &name, const ProgramImage &image, const std::string &sentence);

    // Program files from the command line or from a later start: loaded in
    // order as File > Load Program loads them, once the window is up and no
    // program runs or file box is open. The first that fails ends its list;
    // its sentence stays.
    void open(const QStringList &files);
    // The window is up: files may load from now on.
    void release();
    // Loads what waits, unless something still holds it back; called again
    // when a run has ended.
    void loadPending();
    // Files wait that nothing holds back but the event loop.
    bool waiting() const;

    // The local files among what is dragged or dropped on the window.
    static QStringList localFiles(const QMimeData &data);
    // Loads `paths` in order; the first that fails ends the list.
    void loadInOrder(const QStringList &paths);

signals:
    // A program went into memory.
    void loaded();
    // ... from the file at `path` (not an example).
    void fileLoaded(const QString &path);

private:
    QWidget *window;
    KitSession &session;
    bool held = true;         // until the window is up
    bool fileBoxOpen = false; // a file dialog or the range box
    bool loadingFiles = false;
    // Program files waiting to be loaded, one list per command line or
    // handover.
    QList<QStringList> pendingFiles;
    // The name Save Program offers: the file last loaded, else program.hex.
    QString saveName;
};
