/*
 * Locates and reads the catalog files for tests.
 */
#include "CatalogFiles.h"

#include "catalog/CatalogStorage.h"

#include <QFile>
#include <QStandardPaths>

// A file that could not be opened yields empty bytes, and BuiltInCatalog then an empty object.
QByteArray BuiltInCatalogBytes()
{
    QFile file(BuiltInCatalogPath);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QJsonObject BuiltInCatalog()
{
    return QJsonDocument::fromJson(BuiltInCatalogBytes()).object();
}

QString CachedCatalogFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString CachedCatalogFile()
{
    return CachedCatalogFolder() + "/info.json";
}

// Built from the argument, not from this process's own application names.
QString CachedCatalogFile(const QString& dataHome)
{
    return dataHome + "/Parvel-Dalvex/ParvelBIM/info.json";
}
