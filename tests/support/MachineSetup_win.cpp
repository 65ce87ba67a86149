#include "MachineSetup.h"

#include "platform/MachinePolicy.h"

#include <QDir>
#include <QProcess>
#include <QSettings>

namespace {

QString PolicyKey()
{
    return QStringLiteral("HKEY_LOCAL_MACHINE\\") + QLatin1String(MachinePolicyKey);
}

} // namespace

void SetMachinePolicy(const QString& name, const QVariant& value)
{
    QSettings(PolicyKey(), QSettings::Registry64Format).setValue(name, value);
}

void ClearMachinePolicies()
{
    QSettings(PolicyKey(), QSettings::Registry64Format).remove(QString());
}

bool UseMachineRegistry(const QString& regFile)
{
    return QProcess::execute(QStringLiteral("reg"),
                             {QStringLiteral("import"), QDir::toNativeSeparators(regFile), QStringLiteral("/reg:64")})
           == 0;
}
