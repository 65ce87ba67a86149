/*
 * Keeps machine policies in an INI file and selects the registry export through an environment
 * variable of this process, so each call acts on the environment as it is then.
 */
#include "MachineSetup.h"

#include "platform/MachinePolicy.h"

#include <QFile>
#include <QSettings>

namespace {

QString PolicyFile()
{
    // For "/a:/b" this gives a file under "/a".
    return qEnvironmentVariable("XDG_CONFIG_DIRS").section(QLatin1Char(':'), 0, 0) + QLatin1Char('/')
           + QLatin1String(MachinePolicyFile);
}

} // namespace

void SetMachinePolicy(const QString& name, const QVariant& value)
{
    QSettings(PolicyFile(), QSettings::IniFormat).setValue(name, value);
}

void ClearMachinePolicies()
{
    QFile::remove(PolicyFile());
}

bool UseMachineRegistry(const QString& regFile)
{
    return qputenv("PARVELBIM_REGISTRY", QFile::encodeName(regFile));
}

void ClearMachineRegistry()
{
    qunsetenv("PARVELBIM_REGISTRY");
}
