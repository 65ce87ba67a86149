#include "app/InstanceFolder.h"

#include <QStandardPaths>

QString InstanceFolder()
{
    // Qt hands out the runtime folder only when it belongs to this user and nobody else may
    // enter it (XDG_RUNTIME_DIR, else a 0700 folder of its own under the temp folder), so no
    // other account can reach the socket or take the lock.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}
