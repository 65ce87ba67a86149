#include "app/SingleApplication.h"

#include "platform/ForegroundWindow.h"
#include "platform/InstanceFolder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cstdlib>

SingleApplication::SingleApplication(int& argc, char* argv[], bool allowSecondary, Options options, int timeout)
    : QApplication(argc, argv)
{
    const QString folder = InstanceFolder();
    if (folder.isEmpty()) {
        // Without a private place the hub runs unguarded rather than not at all.
        StartPrimary({});
        return;
    }
    const QString base = folder + "/" + applicationName();
    const QString socketName = LocalSocketName(base + ".socket");
    lock = std::make_unique<QLockFile>(base + ".lock");
    // A lock counts as held only while its owner process lives, however old the lock is.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0) || lock->error() != QLockFile::LockFailedError) {
        StartPrimary(socketName);
        return;
    }
    const bool notify = options.testFlag(SecondaryNotification) || !allowSecondary;
    const bool reached = FindPrimary(socketName, notify, timeout);
    // A primary always answers on its socket, so a lock that nothing answers for is left from a
    // hub that ended without unlocking: a process id used again by now, or a file cut short or
    // spoilt. Removing it fails while a live process still holds it.
    if (notify && !reached && RemoveStaleLock(base + ".lock") && lock->tryLock(0)) {
        StartPrimary(socketName);
        return;
    }
    if (!allowSecondary)
        ::exit(EXIT_SUCCESS);
}

SingleApplication::~SingleApplication() = default;

bool SingleApplication::isPrimary() const
{
    return primary;
}

bool SingleApplication::isSecondary() const
{
    return !primary;
}

quint32 SingleApplication::primaryPid() const
{
    return pid;
}

void SingleApplication::StartPrimary(const QString& socketPath)
{
    primary = true;
    pid = quint32(applicationPid());
    if (socketPath.isEmpty())
        return;
    // The lock is ours, so a socket file left at this path belongs to a primary that died.
    QLocalServer::removeServer(socketPath);
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            socket->deleteLater();
            emit instanceStarted();
        }
    });
    server->listen(socketPath);
}

bool SingleApplication::RemoveStaleLock(const QString& lockPath)
{
    if (lock->removeStaleLockFile())
        return true;
    // A lock file that cannot even be opened is held by no process.
    QFile file(lockPath);
    return !file.open(QIODevice::ReadOnly) && file.remove();
}

bool SingleApplication::FindPrimary(const QString& socketPath, bool notify, int timeout)
{
    // The primary writes its process id into the lock and only then starts listening, so a
    // secondary started at the same moment may have to wait a little for either.
    const QDeadlineTimer deadline(timeout);
    bool notified = !notify;
    for (;;) {
        if (pid == 0) {
            qint64 owner = 0;
            QString host, application;
            if (lock->getLockInfo(&owner, &host, &application))
                pid = quint32(owner);
        }
        // Windows lets the primary take the foreground only if the process holding it, this one
        // the user has just started, allows it first. A lock that names no process is no reason
        // to leave the primary unaware, once the wait for a readable lock is over.
        if (!notified && (pid != 0 || deadline.hasExpired())) {
            if (pid != 0)
                AllowForegroundWindow(pid);
            QLocalSocket socket;
            socket.connectToServer(socketPath);
            notified = socket.waitForConnected(int(deadline.remainingTime()));
        }
        if ((pid != 0 && notified) || deadline.hasExpired())
            return notify && notified;
        QThread::msleep(10);
    }
}
