#include "platform/MachinePolicy.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace {

// The first of the system's config folders that holds the policy file; empty when none does.
QString PolicyFile()
{
    const QString folders = qEnvironmentVariable("XDG_CONFIG_DIRS");
    for (const QString& folder :
         (folders.isEmpty() ? QStringLiteral("/etc/xdg") : folders).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!folder.startsWith(QLatin1Char('/')))
            continue;
        const QString path = folder + QLatin1Char('/') + QLatin1String(MachinePolicyFile);
        // Regular files only: a FIFO in its place would hang the hub.
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

} // namespace

std::optional<QString> ReadMachinePolicy(const QString& name)
{
    const QString path = PolicyFile();
    if (path.isEmpty() || QFileInfo(path).size() > MaxPolicyFileSize)
        return std::nullopt;
    const QVariant value = QSettings(path, QSettings::IniFormat).value(name);
    if (!value.isValid())
        return std::nullopt;
    // An INI value with a comma reads as a list, as a link's query may hold one.
    return value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
}
