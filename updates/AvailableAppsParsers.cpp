#include "updates/AvailableAppsParsers.h"

#include "catalog/CatalogStorage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QXmlStreamReader>

#include <optional>
#include <utility>

std::vector<AvailableAppModel> DefaultAppsJsonParser::Parse(const QByteArray& bytes)
{
    return ParseAvailableApps(AppsArray(ParseJsonDocument(bytes).object()));
}

namespace {

// The version that the first "Product" of the "Products" document element carries: "fixVersion",
// else "version"; empty when there is none. Read as a stream, so no tree of the document is built;
// as with a document parser that keeps what it built before an error, a document that is cut short
// or malformed after that "Product" still gives its version. Past the bounds there is none: a real
// file is two or three elements deep and declares no entities.
QString ProductVersion(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    // A reference that expands beyond this ends the reading as a malformed document would.
    reader.setEntityExpansionLimit(ParvelIIIAppsXmlParser::MaxEntityExpansion);
    int depth = 0;
    bool inProducts = false;
    std::optional<QString> version;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Every reference may expand up to the limit, so their number bounds the whole expansion.
            if (!reader.entityDeclarations().isEmpty()
                && bytes.count('&') > ParvelIIIAppsXmlParser::MaxEntityReferences)
                return QString();
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > ParvelIIIAppsXmlParser::MaxDepth)
                return QString();
            if (depth == 1) {
                inProducts = reader.qualifiedName() == QLatin1String("Products");
            } else if (depth == 2 && inProducts && !version && reader.qualifiedName() == QLatin1String("Product")) {
                // Only the first "Product" counts, even when it carries no usable version.
                const QXmlStreamAttributes attributes = reader.attributes();
                const QStringRef fixVersion = attributes.value(QLatin1String("fixVersion"));
                version = (fixVersion.isEmpty() ? attributes.value(QLatin1String("version")) : fixVersion).toString();
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return version.value_or(QString());
}

} // namespace

std::vector<AvailableAppModel> ParvelIIIAppsXmlParser::Parse(const QByteArray& bytes)
{
    if (bytes.size() > MaxDocumentSize)
        return {};
    const QString versionText = ProductVersion(bytes);
    if (versionText.isEmpty())
        return {};

    const AppVersion version = ParseVersion(versionText);
    std::vector<AvailableAppModel> apps;
    for (AvailableAppModel& app : CatalogAvailableApps()) {
        if (!IsParvelIIIFamily(app))
            continue;
        app.availableVersion = version;
        apps.push_back(std::move(app));
    }
    return apps;
}

// The catalog is taken as it is now, but its records are made at the first parse: the window
// makes its parsers at start, and with update checking off they never parse anything.
ParvelDatAppsJsonParser::ParvelDatAppsJsonParser()
    : catalogApps([catalog = CatalogAppsArray()] {
        // The set keeps the first record of an id that the catalog lists twice.
        AvailableAppSet apps;
        for (AvailableAppModel& app : ParseAvailableApps(catalog))
            apps.insert(std::move(app));
        return apps;
    })
{
}

std::vector<AvailableAppModel> ParvelDatAppsJsonParser::Parse(const QByteArray& bytes)
{
    const QJsonObject root = ParseJsonDocument(bytes).object();
    const QStringList ids = root.keys();
    std::vector<AvailableAppModel> apps;
    apps.reserve(static_cast<std::size_t>(ids.size()));
    for (const QString& id : ids) {
        const QJsonObject app = MakeAvailableAppJson(catalogApps.Get(), id, root.value(id).toObject());
        if (app.isEmpty())
            continue;
        if (std::optional<AvailableAppModel> record = ParseAvailableApp(app))
            apps.push_back(std::move(*record));
    }
    return apps;
}
