/*
 * Looks up one policy value in the machine-wide registry key, opened anew on each call.
 */
#include "platform/MachinePolicy.h"

#include <QSettings>

std::optional<QString> ReadMachinePolicy(const QString& name)
{
    // The 64-bit view keeps a 32-bit build from being redirected to another key.
    const QSettings policies(QStringLiteral("HKEY_LOCAL_MACHINE\\") + QLatin1String(MachinePolicyKey),
                             QSettings::Registry64Format);
    const QVariant value = policies.value(name);
    return value.isValid() ? std::optional(value.toString()) : std::nullopt;
}
