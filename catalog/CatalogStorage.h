#pragma once

#include "records/AppModels.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <vector>

// The current catalog is the cached download when it holds a usable catalog, else the built-in one.
// Every function looks at the file system afresh; a file is parsed again only once it has changed.

inline const char* const BuiltInCatalogPath = ":/res/info.json";
// The largest catalog file that is read, as large as any download may be; a larger one reads as
// no catalog.
inline constexpr qint64 MaxCatalogFileSize = qint64(16) << 20;

QString CatalogFilePath();
QJsonObject ReadCatalog();
// Replaces the cache file atomically with exactly these bytes.
void WriteCatalog(const QByteArray& bytes);
QJsonDocument ParseJsonDocument(const QByteArray& bytes);
// A usable catalog is a non-empty JSON object; anything else would leave the hub without a
// "json_link" to repair itself from.
bool IsUsableCatalog(const QJsonDocument& document);
// Stores a catalog downloaded from `origin` when it is usable and its "json_link" is an http or
// https URL; returns whether it is now the stored catalog, which then came from `origin`.
bool StoreDownloadedCatalog(const QByteArray& bytes, const QUrl& origin);
// The link the current catalog was downloaded from; empty for the built-in one and for a cache
// file of no known origin.
QUrl CatalogOrigin();

QUrl CatalogJsonLink();
QUrl CatalogParvelIIILink();
QUrl CatalogParvelDatLink();

QJsonArray AppsArray(const QJsonObject& catalog);
QJsonArray CatalogAppsArray();
std::vector<AvailableAppModel> CatalogAvailableApps();
