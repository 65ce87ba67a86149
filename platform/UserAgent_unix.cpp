/*
 * The architecture is that of the running machine, asked at run time.
 */
#include "platform/UserAgent.h"

#include <QSysInfo>

QString UserAgentSystem()
{
    return QStringLiteral("X11; Linux ") + QSysInfo::currentCpuArchitecture();
}
