#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The catalog's files as the hub finds them, and JSON written out in a test.

QByteArray BuiltInCatalogBytes();
QJsonObject BuiltInCatalog();

// The folder of the downloaded catalog's copy for this process (once its organization and
// application names are set), and the file in it.
QString CachedCatalogFolder();
QString CachedCatalogFile();
// The same file for a hub started with XDG_DATA_HOME at `dataHome`.
QString CachedCatalogFile(const QString& dataHome);

inline QJsonArray ArrayOf(const char* json)
{
    return QJsonDocument::fromJson(json).array();
}

inline QJsonObject ObjectOf(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}
