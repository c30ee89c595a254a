// One window per memory image. At start-up the window takes the kit's lock
// beside the image through its kit session (core/files/kitlock.h). When another window holds it, the new
// process hands that window the program files named on its command line,
// which brings it to the front, and ends; when tavro-cli holds it, a box
// says so. The window that holds the lock listens on a local socket beside
// the image for the next one. Used by the window's main() and its tests.
#pragma once

#include "core/files/kitlock.h"
#include "monitor/session.h"

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// The socket a running window listens on, beside the image in `dir`.
QString kitSocketPath(const std::string &dir);

// The running window's end: takes handovers from later starts.
class KitServer : public QObject {
    Q_OBJECT

public:
    explicit KitServer(QObject *parent = nullptr);

    // Listens at `path`; a socket left there by a kit that ended is
    // replaced. Call only while holding the kit's lock.
    bool listen(const QString &path);

signals:
    // A later start wants the window at the front, with these files
    // (absolute paths) loaded.
    void handedOver(const QStringList &files);

private:
    void take(class QLocalSocket *peer);

    QLocalServer server;
};

// A later start's end: hands `files` to the window listening at `path` and
// waits for it to confirm. False (with the reason in *why) when no window
// answers within `timeoutMs`.
bool handOver(const QString &path, const QStringList &files, int timeoutMs, QString *why);

// At start-up: takes the image's lock for this window through `session`,
// or deals with the kit that holds it. True when this window is to run;
// otherwise *exitStatus is what the process ends with (0 after a handover,
// 1 after a box).
bool claimKit(KitSession &session, const QStringList &files, int *exitStatus);

// The box's text when tavro-cli (or any other kit) holds the image.
QString kitInUseText(const std::string &dir, const KitLock &lock);
