/*
 * Simulates installed modules by joining catalog entries to their families by name, creating a
 * program file for each chosen module and collecting registry values, which are written out once
 * at the end.
 */
#include "CatalogMachine.h"

#include "RegFixture.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>

QString InstallCatalogModules(const QJsonObject& catalog, const QStringList& appIds, const QString& folder)
{
    QHash<QString, QJsonObject> families;
    // If a family is listed twice, the later entry wins.
    for (const QJsonValue& value : catalog.value("families").toArray())
        families.insert(value.toObject().value("family").toString(), value.toObject());

    RegFixture registry;
    for (const char* array : {"apps", "additional_apps"}) {
        for (const QJsonValue& value : catalog.value(array).toArray()) {
            const QJsonObject app = value.toObject();
            const QString id = app.value("app_id").toString();
            // Ids in appIds that match no entry cause no failure.
            if (!appIds.contains(id))
                continue;
            const QJsonObject family = families.value(app.value("family").toString());
            const QString appFolder = folder + "/" + id;
            QFile program(appFolder + "/" + app.value("exe_name").toString());
            if (!QDir().mkpath(appFolder) || !program.open(QIODevice::WriteOnly) || program.write("#!/bin/sh\n") < 0)
                return QString();
            // The value holds the module's folder, not the program's full path.
            registry.Key(family.value("reg_exe_path").toString()).Value(app.value("reg_exe_key").toString(), appFolder);
            QString versionKey = family.value("reg_version_path").toString();
            // A version folder adds one level: path A\B with folder C gives A\B\C.
            if (!app.value("reg_version_folder").toString().isEmpty())
                versionKey += "\\" + app.value("reg_version_folder").toString();
            registry.Key(versionKey).Value("Version", app.value("available_version").toString());
        }
    }
    const QString file = folder + "/machine.reg";
    return registry.Write(file) ? file : QString();
}
