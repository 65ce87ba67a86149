#include "catalog/CatalogStorage.h"

#include "platform/Reasons.h"
#include "platform/RegularFile.h"
#include "records/WebUrl.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <map>
#include <optional>

namespace {

QString CachePath()
{
    QDir folder(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    folder.mkpath(".");
    return folder.absoluteFilePath("info.json");
}

// A cache file that is no regular file, or larger than any download may be, reads as no bytes:
// a FIFO or a device in its place could block the hub or never end.
std::optional<QByteArray> ReadFile(const QString& path)
{
    QString reason;
    std::optional<QByteArray> bytes = ReadRegularFile(path, MaxCatalogFileSize, &reason);
    if (!bytes)
        qCWarning(CatalogReasons, "Catalog file %s not read: %s", qUtf8Printable(path), qUtf8Printable(reason));
    return bytes;
}

// A catalog file's document as last parsed, with the size and time of the file it came from.
struct ParsedFile
{
    qint64 size = -1;
    QDateTime modified;
    QJsonDocument document;
};

std::map<QString, ParsedFile>& ParsedFiles()
{
    static std::map<QString, ParsedFile> parsed;
    return parsed;
}

void RememberParsed(const QString& path, const QJsonDocument& document)
{
    const QFileInfo file(path);
    ParsedFiles()[path] = {file.size(), file.lastModified(), document};
}

// The catalog is read many times per start (the window, both update parsers, the links, the
// available list) and may hold thousands of modules, so a file is parsed again only when its size
// or modification time has changed.
QJsonDocument ParseCatalogFile(const QString& path)
{
    const QFileInfo file(path);
    const auto parsed = ParsedFiles().find(path);
    if (parsed != ParsedFiles().end() && parsed->second.size == file.size()
        && parsed->second.modified == file.lastModified())
        return parsed->second.document;
    const std::optional<QByteArray> bytes = ReadFile(path);
    const QJsonDocument document = ParseJsonDocument(bytes.value_or(QByteArray()));
    if (bytes && !IsUsableCatalog(document))
        qCWarning(CatalogReasons, "Catalog file %s holds no usable catalog", qUtf8Printable(path));
    RememberParsed(path, document);
    return document;
}

// The cached catalog, when the cache file exists and holds a usable catalog.
std::optional<QJsonObject> ReadCachedCatalog(const QString& path)
{
    if (!QFile::exists(path))
        return std::nullopt;
    const QJsonDocument document = ParseCatalogFile(path);
    if (!IsUsableCatalog(document))
        return std::nullopt;
    return document.object();
}

// Beside the cache file: the link it was downloaded from, after the SHA-256 of the bytes that came
// from there, so that a cache file replaced since (by another program, or a start killed between
// the two writes) has no origin.
QString OriginPath(const QString& cachePath)
{
    return cachePath + QStringLiteral(".origin");
}

// A link is short; anything longer in its place was not written by the hub.
constexpr qint64 MaxOriginFileSize = 64 * 1024;

QByteArray OriginRecord(const QByteArray& catalog, const QUrl& origin)
{
    return QCryptographicHash::hash(catalog, QCryptographicHash::Sha256).toHex() + ' '
           + origin.toString(QUrl::FullyEncoded).toUtf8();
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
    return ParseCatalogFile(BuiltInCatalogPath).object();
}

void WriteCatalog(const QByteArray& bytes)
{
    const QString path = CachePath();
    // The file may change within the resolution of its modification time.
    ParsedFiles().erase(path);
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size())
        file.commit();
}

QUrl CatalogOrigin()
{
    const QString path = CachePath();
    if (!ReadCachedCatalog(path))
        return QUrl();
    const std::optional<QByteArray> record = ReadRegularFile(OriginPath(path), MaxOriginFileSize);
    const std::optional<QByteArray> catalog = ReadRegularFile(path, MaxCatalogFileSize);
    if (!record || !catalog)
        return QUrl();
    const int space = record->indexOf(' ');
    const QUrl origin(QString::fromUtf8(record->mid(space + 1)), QUrl::StrictMode);
    return space > 0 && *record == OriginRecord(*catalog, origin) ? origin : QUrl();
}

QJsonDocument ParseJsonDocument(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes);
}

bool IsUsableCatalog(const QJsonDocument& document)
{
    return document.isObject() && !document.object().isEmpty();
}

namespace {

void WriteOrigin(const QString& cachePath, const QByteArray& catalog, const QUrl& origin)
{
    QSaveFile file(OriginPath(cachePath));
    const QByteArray record = OriginRecord(catalog, origin);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(record) == record.size())
        file.commit();
}

} // namespace

bool StoreDownloadedCatalog(const QByteArray& bytes, const QUrl& origin)
{
    // Most downloads bring the catalog already stored: it is neither parsed nor written again, but
    // it may have come from another link this time.
    const QString path = CachePath();
    if (QFile::exists(path) && ReadFile(path) == bytes) {
        if (!ReadCachedCatalog(path))
            return false;
        if (CatalogOrigin() != origin)
            WriteOrigin(path, bytes, origin);
        return true;
    }
    // The stored catalog names where its successor comes from; without a web link there, every
    // later refresh would end before it began.
    const QJsonDocument document = ParseJsonDocument(bytes);
    const bool usable = IsUsableCatalog(document);
    if (!usable || !IsWebUrl(QUrl(document.object().value("json_link").toString()))) {
        // A failed download has been reported where it failed.
        if (!bytes.isEmpty())
            qCWarning(CatalogReasons, "Downloaded catalog not stored: %s",
                      usable ? "its \"json_link\" is no http or https link" : "it is no JSON object with members");
        return false;
    }
    WriteCatalog(bytes);
    RememberParsed(path, document);
    WriteOrigin(path, bytes, origin);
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
