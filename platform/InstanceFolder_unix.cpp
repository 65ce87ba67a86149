#include "platform/InstanceFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool IsPrivate(const struct stat& status)
{
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

// A folder of this user's that no other account may enter or write to.
bool IsPrivateFolder(const QString& path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && IsPrivate(status);
}

// Whether a socket can be bound at the path: Qt binds it under "<folder>/XXXXXX/s" first and then
// renames it, and either must fit a socket address.
bool FitsSocketAddress(const QString& path)
{
    constexpr int MaxPath = int(sizeof(sockaddr_un::sun_path)) - 1;
    const QByteArray encoded = QFile::encodeName(path);
    return encoded.size() <= MaxPath && encoded.lastIndexOf('/') + int(sizeof("/XXXXXX/s")) - 1 <= MaxPath;
}

} // namespace

QString InstanceFolder()
{
    // Qt hands out the runtime folder only when it belongs to this user and nobody else may
    // enter it (XDG_RUNTIME_DIR, else a folder of its own under the temp folder), so no other
    // account can reach the socket or take the lock.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return runtime;
    // Another account may have taken the temp folder's name first. Then a folder in the user's own
    // cache folder serves, one per machine, as the home may be shared between machines.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/runtime-"
                        + QSysInfo::machineHostName();
    QDir().mkpath(own);
    QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return IsPrivateFolder(own) ? own : QString();
}

bool MakePrivateFolder(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    ::mkdir(encoded.constData(), 0700);
    // The folder itself: a link, which its owner may point elsewhere at any time, does not count.
    struct stat status = {};
    return ::lstat(encoded.constData(), &status) == 0 && IsPrivate(status);
}

QString LocalSocketName(const QString& path)
{
    if (FitsSocketAddress(path))
        return path;
    // A short name in a folder of the user's own in the system's temp folder, whatever TMPDIR a
    // start was given. Any account can compute the folder's name and take it first; then the hub
    // goes without a socket rather than listen where another account may, or reach its server.
    const QString folder = "/tmp/Parvel-Dalvex-" + QString::number(::geteuid());
    return MakePrivateFolder(folder) ? folder + "/" + HashedSocketName(path) : QString();
}
