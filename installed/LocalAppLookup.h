#pragma once

#include "records/AppModels.h"

#include <QIcon>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

// Resolves catalogued modules against the machine registry and the file system.

// The icon of the file; none when no file is there.
QIcon FileIcon(const QString& path);
// The registry key, below HKEY_LOCAL_MACHINE, that holds the "Version" value of a module whose
// catalog entry names `versionFolder` ("reg_version_folder").
QString VersionKeyPath(const QString& versionFolder, const FamilyData& family);
QString ReadInstalledVersion(const QString& versionFolder, const FamilyData& family);
// The real path of the executable `exeName` ("exe_name") inside the installation directory that
// the registry names under `exeKey` ("reg_exe_key"); empty when the registry names no absolute
// directory, when `exeName` is absolute, names no file (a directory named like the executable does
// not count), or leads out of that directory by ".." or a symbolic link.
QString ExecutablePath(const QString& exeKey, const QString& exeName, const FamilyData& family);
// Whether the object holds the base keys and "reg_exe_key", "exe_name" and "reg_version_folder".
bool HasLocalAppKeys(const QJsonObject& app);
// The installed module, when its family is known and its executable is an existing file.
std::optional<LocalAppModel> ResolveLocalApp(const QJsonObject& app, const FamilySet& families);
// The installed modules of a catalog array, in its order.
std::vector<LocalAppModel> ParseLocalApps(const QJsonArray& apps, const FamilySet& families);
