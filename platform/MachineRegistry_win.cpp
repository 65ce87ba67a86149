#include "platform/MachineRegistry.h"

#include <QSettings>

QString ReadMachineRegistryValue(const QString& keyPath, const QString& valueName)
{
    const QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE\\") + keyPath, QSettings::Registry64Format);
    // QSettings names a key's default value ".".
    return key.value(valueName.isEmpty() ? QStringLiteral(".") : valueName).toString();
}

// The real registry is opened per key and needs nothing gathered beforehand.
MachineRegistrySnapshot::MachineRegistrySnapshot() = default;
MachineRegistrySnapshot::~MachineRegistrySnapshot() = default;
