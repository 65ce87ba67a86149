#include "app/InstanceFolder.h"

#include <QDir>

QString InstanceFolder()
{
    // The user's own temp folder (TMP, else TEMP, under the local, non-roaming part of the
    // profile): only this user, the system and administrators may enter it. Qt's runtime
    // location would be the profile root, which roams and is no place for a lock.
    return QDir::tempPath();
}
