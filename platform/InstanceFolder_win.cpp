#include "platform/InstanceFolder.h"

#include <QDir>

QString InstanceFolder()
{
    // The user's own temp folder (TMP, else TEMP, under the local, non-roaming part of the
    // profile): only this user, the system and administrators may enter it. Qt's runtime
    // location would be the profile root, which roams and is no place for a lock.
    return QDir::tempPath();
}

QString LocalSocketName(const QString& path)
{
    // The socket is a named pipe, "\\.\pipe\" and the name, at most 256 characters in all.
    constexpr int MaxPipeName = 256 - 9;
    return path.size() <= MaxPipeName ? path : HashedSocketName(path);
}
