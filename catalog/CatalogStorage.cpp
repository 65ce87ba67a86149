#include "catalog/CatalogStorage.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

namespace {

QString CachePath()
{
    QDir folder(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    folder.mkpath(".");
    return folder.absoluteFilePath("info.json");
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    return file.readAll();
}

// The cached catalog, when the cache file exists and holds a usable catalog.
std::optional<QJsonObject> ReadCachedCatalog(const QString& path)
{
    if (!QFile::exists(path))
        return std::nullopt;
    const QJsonDocument document = ParseJsonDocument(ReadFile(path));
    if (!IsUsableCatalog(document))
        return std::nullopt;
    return document.object();
}

QUrl CatalogLink(const char* key)
{
    return QUrl(ReadCatalog().value(key).toString());
}

} // namespace

QString CatalogFilePath()
{
    const QString path = CachePath();
    return ReadCachedCatalog(path) ? path : QString(BuiltInCatalogPath);
}

QJsonObject ReadCatalog()
{
    if (auto cached = ReadCachedCatalog(CachePath()))
        return *cached;
    return ParseJsonDocument(ReadFile(BuiltInCatalogPath)).object();
}

void WriteCatalog(const QByteArray& bytes)
{
    QSaveFile file(CachePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size())
        file.commit();
}

QJsonDocument ParseJsonDocument(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes);
}

bool IsUsableCatalog(const QJsonDocument& document)
{
    return document.isObject() && !document.object().isEmpty();
}

bool StoreDownloadedCatalog(const QByteArray& bytes)
{
    if (!IsUsableCatalog(ParseJsonDocument(bytes)))
        return false;
    WriteCatalog(bytes);
    return true;
}

QUrl CatalogJsonLink()
{
    return CatalogLink("json_link");
}

QUrl CatalogParvelIIILink()
{
    return CatalogLink("parvelIII_link");
}

QUrl CatalogParvelDatLink()
{
    return CatalogLink("parvel_dat_link");
}

QJsonArray AppsArray(const QJsonObject& catalog)
{
    return catalog.value("apps").toArray();
}

QJsonArray CatalogAppsArray()
{
    return AppsArray(ReadCatalog());
}

std::vector<AvailableAppModel> CatalogAvailableApps()
{
    return ParseAvailableApps(CatalogAppsArray());
}
