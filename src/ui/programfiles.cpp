#include "ui/programfiles.h"

#include "asm/asm.h"
#include "core/files/progfile.h"
#include "ui/progdialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

ProgramFiles::ProgramFiles(QWidget *owner, KitSession &kitSession)
    : QObject(owner)
    , window(owner)
    , session(kitSession)
{}

void ProgramFiles::loadProgram()
{
    if (fileBoxOpen || session.refusedWhileRunning(KitSession::FileAction::Loading))
        return;
    fileBoxOpen = true;
    // Binary takes any file as its bytes; the other types go by the name
    // and, for a name that does not tell, by what the file holds.
    const QString binaryFilter = QStringLiteral("Binary (*)");
    QString chosen;
    const QString path = QFileDialog::getOpenFileName(
        window, QStringLiteral("Load Program - Tavro"), QString(),
        QStringLiteral("Programs (*.hex *.ihx *.ihex *.bin *.asm);;Intel HEX (*.hex *.ihx *.ihex);;") +
            binaryFilter + QStringLiteral(";;Assembly sources (*.asm);;All files (*)"),
        &chosen);
    fileBoxOpen = false;
    if (!path.isEmpty())
        loadFile(path, {}, chosen == binaryFilter);
    loadPending();
}

void ProgramFiles::saveProgram()
{
    if (fileBoxOpen || session.refusedWhileRunning(KitSession::FileAction::Saving))
        return;
    fileBoxOpen = true;
    const auto range = AddressBox::askRange(window, session.rangeStart(), session.rangeEnd());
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
    if (session.refusedWhileRunning(KitSession::FileAction::Loading))
        return false;
    const QString name = QFileInfo(path).fileName();
    const std::string label = name.toStdString();
    std::string bytes;
    if (!session.readProgramFile(QFile::encodeName(path).toStdString(), label, bytes))
        return false;
    const QFileInfo file(path);
    // A source loads as the program it assembles to, all or nothing; Save
    // Program then offers its name with .hex.
    if (!asBinary && isasmsource(label)) {
        const AsmResult assembled = assemble(bytes);
        if (!assembled.ok()) {
            session.showProblem(asmsummary(label, assembled));
            return false;
        }
        if (!loadImage(label, assembled.image, asmsummary(label, assembled)))
            return false;
        saveName = file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".hex");
        emit fileLoaded(path);
        return true;
    }
    // A binary file given no address asks for one; the program may have
    // started while the box was open, which the load then refuses.
    const std::optional<ProgFormat> format = session.programFormat(label, bytes, asBinary);
    if (!format)
        return false;
    if (*format == ProgFormat::Binary && !address) {
        address = AddressBox::askAddress(window, name, KitSession::PROGRAM_START);
        if (!address) {
            session.loadCancelled(label);
            return false;
        }
    }
    if (!session.loadProgram(label, bytes, *format, address.value_or(KitSession::PROGRAM_START)))
        return false;
    emit loaded();
    saveName = file.absoluteFilePath();
    emit fileLoaded(path);
    return true;
}

bool ProgramFiles::loadImage(const std::string &name, const ProgramImage &image, const std::string &sentence)
{
    if (!session.loadProgram(name, image))
        return false;
    session.showStatus(sentence);
    emit loaded();
    // Save Program offers the program under the source's name, as HEX.
    saveName = QFileInfo(QString::fromStdString(name)).completeBaseName() + QStringLiteral(".hex");
    return true;
}

bool ProgramFiles::saveFile(const QString &path, std::uint16_t start, std::uint16_t end)
{
    return session.saveProgram(QFile::encodeName(path).toStdString(),
                               QFileInfo(path).fileName().toStdString(), start, end);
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
    if (held || session.running() || fileBoxOpen || loadingFiles)
        return;
    loadingFiles = true;
    while (!pendingFiles.isEmpty())
        loadInOrder(pendingFiles.takeFirst());
    loadingFiles = false;
}

bool ProgramFiles::waiting() const
{
    return !pendingFiles.isEmpty() && !loadingFiles && !fileBoxOpen && !session.running();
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
