// The kit's program files in the window: File > Load Program and File >
// Save Program with their boxes, File > Examples, the files named on the
// command line or handed over by a later start, and files dropped on the
// window. Every outcome is one sentence for the status bar. Used by the
// main window.
#pragma once

#include "monitor/monitor.h"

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
    // Where the kit's programs start: the address a binary file is offered,
    // and with DEFAULT_SAVE_END the range Save Program offers before a load.
    static constexpr std::uint16_t PROGRAM_START = 0x4000;
    static constexpr std::uint16_t DEFAULT_SAVE_END = 0x40FF;

    // Files for the machine of `kitMonitor`, with their boxes over `owner`.
    ProgramFiles(QWidget *owner, KeypadMonitor &kitMonitor);

    // File > Load Program and File > Save Program, with their boxes.
    void loadProgram();
    void saveProgram();
    // File > Load Program without its file dialog: loads `path`, Intel HEX
    // or binary (at `address`, else at the address the user gives in a box).
    // A file whose name does not tell its format and which is text but not
    // Intel HEX is refused (see textrefusal) unless `asBinary`: the user
    // chose the file type Binary. Refused while a program runs.
    bool loadFile(const QString &path, std::optional<std::uint16_t> address = {}, bool asBinary = false);
    // File > Save Program without its dialogs: memory start..end to `path`,
    // binary for a .bin name, else Intel HEX.
    bool saveFile(const QString &path, std::uint16_t start, std::uint16_t end);
    // File > Examples: loads example `index` of examplePrograms().
    bool loadExample(int index);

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
    // What happened, for the status bar.
    void told(const QString &sentence);
    // A program went into memory.
    void loaded();
    // ... from the file at `path` (not an example).
    void fileLoaded(const QString &path);

private:
    bool refusedWhileRunning(const char *what);
    bool loadData(const QString &name, const std::string &bytes, bool binary,
                  std::optional<std::uint16_t> address, const QString &howToRun);

    QWidget *window;
    KeypadMonitor &monitor;
    bool held = true;         // until the window is up
    bool fileBoxOpen = false; // a file dialog or the range box
    bool loadingFiles = false;
    // Program files waiting to be loaded, one list per command line or
    // handover.
    QList<QStringList> pendingFiles;
    // The range Save Program offers: the one last loaded.
    std::uint16_t rangeStart = PROGRAM_START, rangeEnd = DEFAULT_SAVE_END;
    // The name Save Program offers: the file last loaded, else program.hex.
    QString saveName;
};
