/*
 * Fills module records from a few texts, deriving tooltip and location from the id and running
 * versions through ParseVersion.
 */
#include "support/AppRecords.h"

#include <QUrl>

LocalAppModel Installed(const QString& id, const QString& name, const QString& version)
{
    LocalAppModel app;
    app.appId = id;
    app.appName = name;
    app.family = "DAT";
    app.tooltip = "Подсказка " + id;
    app.exeUrl = QUrl::fromLocalFile("/opt/parvel/" + id + "/run");
    // Empty text, the default, gives {0, -1, -1, -1}, for which IsValid is false.
    app.version = ParseVersion(version);
    return app;
}

AvailableAppModel Available(const QString& id, const QString& name, const QString& version, const QString& family)
{
    AvailableAppModel app;
    app.appId = id;
    app.appName = name;
    app.family = family;
    app.tooltip = "Подсказка " + id;
    app.url = QUrl("https://parvel-dalvex.example/" + id);
    app.availableVersion = ParseVersion(version);
    return app;
}

std::vector<AvailableAppModel> AvailableApps(const QStringList& entries)
{
    std::vector<AvailableAppModel> apps;
    for (const QString& entry : entries) {
        const QString id = entry.section('|', 0, 0);
        apps.push_back(Available(id, id, entry.section('|', 2, 2), entry.section('|', 1, 1)));
    }
    return apps;
}
