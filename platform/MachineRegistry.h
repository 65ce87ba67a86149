#pragma once

#include <QString>

// Reads the value `valueName` of the key `keyPath` under HKEY_LOCAL_MACHINE as text, in the
// 64-bit view; empty when the key or the value is absent. `keyPath` has no hive and uses
// backslashes; an empty `valueName` reads the key's default value. Nothing is ever written.
QString ReadMachineRegistryValue(const QString& keyPath, const QString& valueName);

// While one lives, reads see the registry as it was when the outermost one began, so that a lookup
// of many values finds its sources once rather than once per value. Scopes may nest.
class MachineRegistrySnapshot
{
public:
    MachineRegistrySnapshot();
    ~MachineRegistrySnapshot();
    MachineRegistrySnapshot(const MachineRegistrySnapshot&) = delete;
    MachineRegistrySnapshot& operator=(const MachineRegistrySnapshot&) = delete;

private:
    bool outermost = false;
};
