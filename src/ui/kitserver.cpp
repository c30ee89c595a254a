/*
 * Lets a second start pass its file names to the window already running instead of opening
 * another. claimKit() tries the lock first; if a window holds it, handOver() connects to that
 * window's socket, sends one framed message and waits for a single byte. On the other side
 * KitServer gathers the message, answers and emits the names. Sender and receiver share the frame
 * layout, so message() and take() have to change together.
 */
#include "ui/kitserver.h"

#include "core/cpu/task85.h"
#include "core/files/image.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QMessageBox>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A handover: the magic number, the length of what follows, then the file
// names as a QStringList. The running window answers with one byte.
constexpr quint32 MAGIC = 0x54415652; // "TAVR"
constexpr quint32 MAX_LENGTH = 1 << 20;
constexpr char CONFIRM = 'k';
// A window that has just taken the lock may not be listening yet.
constexpr int HANDOVER_WAIT_MS = 5000;
constexpr unsigned long RETRY_MS = 50;

// The socket at `path` is this user's (a socket planted in the shared
// temporary directory by someone else is not talked to).
bool ownSocket(const QString &path)
{
    // lstat looks at the path itself, so a symbolic link is refused even if it leads to a socket.
    // A missing path also gives false, which handOver() treats as "not yet".
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
           st.st_uid == ::geteuid();
}

QByteArray message(const QStringList &files)
{
    // The payload is written first because the header carries its length in bytes.
    QByteArray payload;
    QDataStream body(&payload, QIODevice::WriteOnly);
    body << files;
    QByteArray out;
    QDataStream head(&out, QIODevice::WriteOnly);
    head << MAGIC << static_cast<quint32>(payload.size());
    return out + payload;
}

} // namespace

QString kitSocketPath(const std::string &dir)
{
    // Joined without a separator, so `dir` has to end in one for the socket to lie inside it.
    return QString::fromStdString(dir) + QStringLiteral("Tavro.sock");
}

KitServer::KitServer(QObject *parent)
    : QObject(parent)
{
    // Has to be set before listen(), which creates the socket with these access rights.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    // One signal may stand for several waiting connections, hence the loop.
    connect(&server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = server.nextPendingConnection())
            take(peer);
    });
}

bool KitServer::listen(const QString &path)
{
    // Whatever is at the path was left by a kit that has ended: this one
    // holds the lock.
    QLocalServer::removeServer(path);
    return server.listen(path);
}

void KitServer::take(QLocalSocket *peer)
{
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    // Data may arrive in pieces, and this runs for each. Nothing is consumed until the whole
    // message is there, so every run starts again at the header: with a payload of 40 bytes, 30
    // bytes available means waiting and 48 means reading.
    connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        constexpr qint64 HEAD = 2 * sizeof(quint32);
        if (peer->bytesAvailable() < HEAD)
            return;
        QDataStream head(peer->peek(HEAD));
        quint32 magic = 0, length = 0;
        head >> magic >> length;
        // Dropped without an answer, so the sender reports a failure. The length limit also bounds
        // how much is buffered for one peer.
        if (magic != MAGIC || length > MAX_LENGTH) {
            peer->abort();
            return;
        }
        if (peer->bytesAvailable() < HEAD + length)
            return;
        peer->read(HEAD);
        QStringList files;
        QDataStream body(peer->read(length));
        body >> files;
        peer->write(&CONFIRM, 1);
        // Closing waits for the pending byte to be written, so the answer is not cut off; the peer
        // is deleted once disconnected.
        peer->disconnectFromServer();
        emit handedOver(files);
    });
}

bool handOver(const QString &path, const QStringList &files, int timeoutMs, QString *why)
{
    // One deadline covers connecting, sending and the answer: of 5000 ms, a connection made after
    // 1200 leaves 3800 for the rest.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The deadline is checked after an attempt, so even a timeout of 0 tries once.
    for (;;) {
        if (ownSocket(path)) {
            socket.connectToServer(path);
            if (socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
                break;
        }
        if (deadline.hasExpired()) {
            *why = QStringLiteral("the running window does not answer");
            return false;
        }
        QThread::msleep(RETRY_MS);
    }
    socket.write(message(files));
    char answer = 0;
    const bool confirmed = socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())) &&
                           socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())) &&
                           socket.read(&answer, 1) == 1 && answer == CONFIRM;
    // Only the confirmation is missing here; the window may have received the files all the same.
    if (!confirmed)
        *why = QStringLiteral("the running window does not answer");
    return confirmed;
}

QString kitInUseText(const std::string &dir, const KitLock &lock)
{
    const QString folder = QString::fromStdString(dir);
    QString who = lock.holderProgram() == "tavro" ? QStringLiteral("another Tavro window")
                  : lock.holderProgram().empty()  ? QStringLiteral("another Tavro")
                                                  : QString::fromStdString(lock.holderProgram());
    if (lock.holderPid() > 0)
        who += QStringLiteral(" (process %1)").arg(lock.holderPid());
    // Both values go in with one arg() call, so a "%2" within the folder's name is not taken for a
    // place to fill.
    return QStringLiteral(
               "The memory image in %1 is in use by %2.\n\nTry again when it has finished. To run a "
               "separate kit beside it, start this one with a temporary directory of its own "
               "(TMPDIR).")
        .arg(folder, who);
}

bool claimKit(KitSession &session, const QStringList &files, int *exitStatus)
{
    const KitLock::Outcome outcome = session.lockImage("tavro");
    const KitLock &lock = session.imageLock();
    const std::string dir = kitdir();
    switch (outcome) {
    case KitLock::Held:
        return true;
    case KitLock::Refused:
        QMessageBox::critical(nullptr, QStringLiteral("Error - Tavro"),
                              QStringLiteral("The memory image in %1 cannot be locked for this kit:\n%2: %3")
                                  .arg(QString::fromStdString(dir), QString::fromStdString(lock.path()),
                                       QString::fromStdString(lock.reason())));
        *exitStatus = 1;
        return false;
    case KitLock::Busy:
        break;
    }
    QString why;
    // Only a holder that names itself "tavro" is offered the files, and this call blocks for up to
    // HANDOVER_WAIT_MS. Any other holder, or a handover that fails, ends in the box below.
    if (lock.holderProgram() == "tavro" && handOver(kitSocketPath(dir), files, HANDOVER_WAIT_MS, &why)) {
        *exitStatus = 0;
        return false;
    }
    QMessageBox::information(nullptr, QStringLiteral("Tavro"), kitInUseText(dir, lock));
    *exitStatus = 1;
    return false;
}
