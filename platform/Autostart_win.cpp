/*
 * Keeps log-on start as one value under the current user's Run key; its presence alone counts as
 * enabled.
 */
#include "platform/Autostart.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

const char* const RunKey = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const ValueName = "ParvelBIM";

} // namespace

bool IsAutostartEnabled()
{
    return QSettings(RunKey, QSettings::NativeFormat).contains(ValueName);
}

void SetAutostart(bool enable)
{
    // The path is written quoted, since it may hold spaces, and with backslashes in place of Qt's
    // forward slashes.
    QSettings run(RunKey, QSettings::NativeFormat);
    if (enable)
        run.setValue(ValueName, '"' + QCoreApplication::applicationFilePath().replace('/', '\\') + '"');
    else
        run.remove(ValueName);
}
