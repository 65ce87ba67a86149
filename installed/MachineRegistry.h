#pragma once

#include <QString>

// Reads the value `valueName` of the key `keyPath` under HKEY_LOCAL_MACHINE as text, in the
// 64-bit view; empty when the key or the value is absent. `keyPath` has no hive and uses
// backslashes; an empty `valueName` reads the key's default value. Nothing is ever written.
QString ReadMachineRegistryValue(const QString& keyPath, const QString& valueName);
