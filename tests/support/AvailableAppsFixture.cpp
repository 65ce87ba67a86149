/*
 * Builds catalog JSON for tests and flattens records into comparable lines. AvailableAppJson and
 * ExpectedApp both take the page from PageOf, and expected and actual records share one Describe
 * format, so a correctly read entry yields equal lines.
 */
#include "AvailableAppsFixture.h"

#include <QJsonDocument>
#include <QUrl>

namespace {
// The name "My App" leads to a page ending in "my-app".
QUrl PageOf(const QString& name)
{
    return QUrl("https://parvel-dalvex.example/" + name.toLower().replace(' ', '-'));
}

QString Describe(const QString& id, const QString& name, const QUrl& url, const AppVersion& version)
{
    return QString("%1|%2|%3|%4.%5.%6.%7")
        .arg(id, name, url.toString())
        .arg(version.major)
        .arg(version.minor)
        .arg(version.patch)
        .arg(version.build);
}
} // namespace

QJsonObject AvailableAppJson(const QString& id, const QString& name, const QString& family, const QString& version)
{
    return QJsonObject{{"app_id", id},
                       {"app_name", name},
                       {"family", family},
                       {"tooltip", name + " tooltip"},
                       {"url", PageOf(name).toString()},
                       {"available_version", version}};
}

QByteArray CatalogBytes(const QJsonArray& apps, const QJsonObject& members)
{
    QJsonObject catalog = members;
    // Inserted after the copy, so these two replace members of the same name.
    catalog.insert("header", "Test");
    catalog.insert("apps", apps);
    return QJsonDocument(catalog).toJson();
}

QStringList Describe(const std::vector<AvailableAppModel>& apps)
{
    QStringList lines;
    for (const AvailableAppModel& app : apps)
        lines << Describe(app.appId, app.appName, app.url, app.availableVersion);
    return lines;
}

QString ExpectedApp(const QString& id, const QString& name, const QString& versionText)
{
    // Parsing here applies the date rule too: "24.0512" is expected as 0.2024.5.12.
    return Describe(id, name, PageOf(name), ParseVersion(versionText));
}
