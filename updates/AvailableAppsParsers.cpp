#include "updates/AvailableAppsParsers.h"

#include "catalog/CatalogStorage.h"

#include <QDomDocument>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <optional>
#include <utility>

std::vector<AvailableAppModel> DefaultAppsJsonParser::Parse(const QByteArray& bytes)
{
    return ParseAvailableApps(AppsArray(ParseJsonDocument(bytes).object()));
}

std::vector<AvailableAppModel> ParvelIIIAppsXmlParser::Parse(const QByteArray& bytes)
{
    // Whatever setContent leaves behind is searched; input that is not XML finds no "Products".
    QDomDocument document;
    document.setContent(bytes, false);

    // Only the first "Product" counts, even when it carries no usable version.
    const QDomElement product = document.firstChildElement("Products").firstChildElement("Product");
    QString versionText = product.attribute("fixVersion");
    if (versionText.isEmpty())
        versionText = product.attribute("version");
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

ParvelDatAppsJsonParser::ParvelDatAppsJsonParser()
{
    // The set keeps the first record of an id that the catalog lists twice.
    for (AvailableAppModel& app : CatalogAvailableApps())
        catalogApps.insert(std::move(app));
}

std::vector<AvailableAppModel> ParvelDatAppsJsonParser::Parse(const QByteArray& bytes)
{
    const QJsonObject root = ParseJsonDocument(bytes).object();
    const QStringList ids = root.keys();
    std::vector<AvailableAppModel> apps;
    apps.reserve(static_cast<std::size_t>(ids.size()));
    for (const QString& id : ids) {
        const QJsonObject app = MakeAvailableAppJson(catalogApps, id, root.value(id).toObject());
        if (app.isEmpty())
            continue;
        if (std::optional<AvailableAppModel> record = ParseAvailableApp(app))
            apps.push_back(std::move(*record));
    }
    return apps;
}
