#pragma once

#include <QString>
#include <QVariant>

// What an administrator sets up on the test's own machine: on Linux the policy file in the first
// XDG system config folder and the registry export named by PARVELBIM_REGISTRY; on Windows (a
// test's own Wine prefix) the keys under HKEY_LOCAL_MACHINE themselves.

// Sets the machine policy `name` (an int is written as a DWORD).
void SetMachinePolicy(const QString& name, const QVariant& value);
void ClearMachinePolicies();
// Makes the machine registry hold the values of the export file in place of those an earlier call
// brought; false when it cannot.
bool UseMachineRegistry(const QString& regFile);
// Takes away what the last call of UseMachineRegistry brought.
void ClearMachineRegistry();
