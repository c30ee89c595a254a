#include "ui/programfiles.h"

#include "core/files/progfile.h"
#include "ui/commands.h"
#include "ui/progdialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

ProgramFiles::ProgramFiles(QWidget *owner, KeypadMonitor &kitMonitor)
    : QObject(owner)
    , window(owner)
    , monitor(kitMonitor)
{}

bool ProgramFiles::refusedWhileRunning(const char *what)
{
    if (!monitor.running())
        return false;
    emit told(
        QStringLiteral("A program is running: press ESC to stop it before %1.").arg(QLatin1String(what)));
    return true;
}

void ProgramFiles::loadProgram()
{
    if (fileBoxOpen || refusedWhileRunning("loading a file"))
        return;
    fileBoxOpen = true;
    // Binary takes any file as its bytes; the other types go by the name
    // and, for a name that does not tell, by what the file holds.
    const QString binaryFilter = QStringLiteral("Binary (*)");
    QString chosen;
    const QString path = QFileDialog::getOpenFileName(
        window, QStringLiteral("Load Program - Tavro"), QString(),
        QStringLiteral("Programs (*.hex *.ihx *.ihex *.bin);;Intel HEX (*.hex *.ihx *.ihex);;") +
            binaryFilter + QStringLiteral(";;All files (*)"),
        &chosen);
    fileBoxOpen = false;
    if (!path.isEmpty())
        loadFile(path, {}, chosen == binaryFilter);
    loadPending();
}

void ProgramFiles::saveProgram()
{
    if (fileBoxOpen || refusedWhileRunning("saving a file"))
        return;
    fileBoxOpen = true;
    const auto range = AddressBox::askRange(window, rangeStart, rangeEnd);
    QString path;
    if (range) {
        const QString hexFilter = QStringLiteral("Intel HEX (*.hex)"),
                      binFilter = QStringLiteral("Binary (*.bin)");
        const QString offered = saveName.isEmpty() ? QStringLiteral("program.hex") : saveName;
        QString filter = QFileInfo(offered).suffix().compare(QStringLiteral("bin"), Qt::CaseInsensitive) == 0
                             ? binFilter
                             : hexFilter;
        path = QFileDialog::getSaveFileName(window, QStringLiteral("Save Program - Tavro"), offered,
                                            hexFilter + QStringLiteral(";;") + binFilter, &filter);
        // A name without an extension takes the one of the chosen filter.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += filter == binFilter ? QStringLiteral(".bin") : QStringLiteral(".hex");
    }
    fileBoxOpen = false;
    if (!path.isEmpty())
        saveFile(path, range->first, range->second);
    loadPending();
}

bool ProgramFiles::loadFile(const QString &path, std::optional<std::uint16_t> address, bool asBinary)
{
    if (refusedWhileRunning("loading a file"))
        return false;
    const QString name = QFileInfo(path).fileName();
    const std::string label = name.toStdString();
    std::string bytes, error;
    if (!readprogfile(QFile::encodeName(path).toStdString(), label, bytes, error)) {
        emit told(QString::fromStdString(error));
        return false;
    }
    // A name that does not tell the format: Intel HEX starts with a colon.
    const std::string file = QFile::encodeName(path).toStdString();
    bool binary = asBinary || progformat(file, false) == ProgFormat::Binary;
    if (!asBinary && !hasprogextension(file)) {
        if (const std::string refusal = textrefusal(label, bytes); !refusal.empty()) {
            emit told(QString::fromStdString(refusal));
            return false;
        }
        binary = progformatof(label, bytes) == ProgFormat::Binary;
    }
    if (!loadData(name, bytes, binary, address, {}))
        return false;
    saveName = QFileInfo(path).absoluteFilePath();
    emit fileLoaded(path);
    return true;
}

bool ProgramFiles::loadExample(int index)
{
    if (refusedWhileRunning("loading an example"))
        return false;
    const ExampleProgram &example = examplePrograms()[static_cast<std::size_t>(index)];
    const QString name = QString::fromLatin1(example.file) + QStringLiteral(".hex");
    QFile file(QStringLiteral(":/examples/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        emit told(QStringLiteral("The example %1 is missing from this build.").arg(name));
        return false;
    }
    const QByteArray bytes = file.readAll();
    const bool ok = loadData(name, bytes.toStdString(), false, {},
                             QStringLiteral(". Run it with ESC G CR CR 4000 CR; ") +
                                 QString::fromUtf8(example.result) + QStringLiteral("."));
    if (ok)
        saveName = name;
    return ok;
}

bool ProgramFiles::loadData(const QString &name, const std::string &bytes, bool binary,
                            std::optional<std::uint16_t> address, const QString &howToRun)
{
    const std::string label = name.toStdString();
    if (binary && !address) {
        address = AddressBox::askAddress(window, name, PROGRAM_START);
        if (!address) {
            emit told(QStringLiteral("%1 not loaded.").arg(name));
            return false;
        }
        // The program may have started while the box was open.
        if (refusedWhileRunning("loading a file"))
            return false;
    }
    ProgramImage image;
    std::string error;
    const bool ok =
        binary ? parsebinary(bytes, *address, label, image, error) : parseihex(bytes, label, image, error);
    if (!ok) {
        emit told(QString::fromStdString(error));
        return false;
    }
    applyprogram(image, *monitor.task);
    emit loaded();
    if (image.count > 0) {
        rangeStart = image.low;
        rangeEnd = image.high;
    }
    emit told(QString::fromStdString(loadsummary(label, image)) + howToRun);
    return true;
}

bool ProgramFiles::saveFile(const QString &path, std::uint16_t start, std::uint16_t end)
{
    if (refusedWhileRunning("saving a file"))
        return false;
    const std::string file = QFile::encodeName(path).toStdString();
    const std::string label = QFileInfo(path).fileName().toStdString();
    std::string error;
    if (!saveprogram(file, label, progformat(file, false), monitor.task->memory, start, end, error)) {
        emit told(QString::fromStdString(error));
        return false;
    }
    emit told(QString::fromStdString(savesummary(label, start, end)));
    return true;
}

void ProgramFiles::open(const QStringList &files)
{
    if (files.isEmpty())
        return;
    pendingFiles << files;
    // From the event loop, so that a box a binary file asks for never opens
    // inside the handler that brought the files.
    QTimer::singleShot(0, this, &ProgramFiles::loadPending);
}

void ProgramFiles::release()
{
    held = false;
    QTimer::singleShot(0, this, &ProgramFiles::loadPending);
}

// Called again when whatever holds the files back has ended: the start-up
// picture, a run, a file box, or the address box of an earlier file.
void ProgramFiles::loadPending()
{
    if (held || monitor.running() || fileBoxOpen || loadingFiles)
        return;
    loadingFiles = true;
    while (!pendingFiles.isEmpty())
        loadInOrder(pendingFiles.takeFirst());
    loadingFiles = false;
}

bool ProgramFiles::waiting() const
{
    return !pendingFiles.isEmpty() && !loadingFiles && !fileBoxOpen && !monitor.running();
}

QStringList ProgramFiles::localFiles(const QMimeData &data)
{
    QStringList paths;
    for (const QUrl &url : data.urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

void ProgramFiles::loadInOrder(const QStringList &paths)
{
    for (const QString &path : paths)
        if (!loadFile(path))
            break;
}
