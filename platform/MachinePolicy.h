#pragma once

#include <QString>

#include <optional>

// Machine-wide policies, which only administrators can write and the hub only reads: the values of
// HKEY_LOCAL_MACHINE\<MachinePolicyKey> (64-bit view) on Windows; on Linux the INI file
// <MachinePolicyFile> in the first of the system's XDG config folders (XDG_CONFIG_DIRS, /etc/xdg by
// default) that holds it; relative entries there are ignored, as the XDG base-directory rules say.
// The user's own config folder is never asked, and a policy file over MaxPolicyFileSize is not read.
inline const char* const MachinePolicyKey = "SOFTWARE\\Policies\\Parvel-Dalvex\\ParvelBIM";
inline const char* const MachinePolicyFile = "Parvel-Dalvex/ParvelBIM-policy.conf";
// Far above a real policy file (two lines): reading a larger one whole would cost the window its start.
inline constexpr qint64 MaxPolicyFileSize = qint64(1) << 20;

// The policy value `name` as text (a DWORD as its decimal text); none when it is not set.
std::optional<QString> ReadMachinePolicy(const QString& name);
