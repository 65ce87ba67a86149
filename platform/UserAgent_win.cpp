#include "platform/UserAgent.h"

#include <QOperatingSystemVersion>

QString UserAgentSystem()
{
    // Qt asks the kernel, so the true version shows whatever the manifest declares; the hub is
    // built for 64-bit Windows only.
    const QOperatingSystemVersion system = QOperatingSystemVersion::current();
    return QStringLiteral("Windows NT %1.%2; x64").arg(system.majorVersion()).arg(system.minorVersion());
}
