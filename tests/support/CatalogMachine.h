#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Marks catalog modules (of "apps" or "additional_apps") as installed on a stand-in machine in
// `folder`: each gets a program file of its own and the registry values that point at it, in
// `folder`/machine.reg. Returns that file, for UseMachineRegistry, or an empty text when a file
// could not be written.
QString InstallCatalogModules(const QJsonObject& catalog, const QStringList& appIds, const QString& folder);
