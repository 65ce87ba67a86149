/*
 * Turns the catalog's JSON into records and back. Array elements that are not objects are skipped
 * where records are expected, and a module lacking a required key is dropped without affecting the
 * rest. Elsewhere a missing or wrongly typed value reads as empty text.
 */
#include "records/AppModels.h"

#include "records/CatalogLimits.h"

#include <algorithm>
#include <cstddef>

namespace {

// The text at its exact size: records keep it for as long as a list shows the module, and the
// conversion from the parsed document reserves twice what Cyrillic text needs.
QString Text(const QJsonObject& object, const char* key)
{
    QString text = object.value(QLatin1String(key)).toString();
    text.squeeze();
    return text;
}

// Letter case is ignored here, whereas FamilySet orders and finds families by exact case.
bool IsFamily(const BaseAppModel& app, const QString& family)
{
    return app.family.compare(family, Qt::CaseInsensitive) == 0;
}

} // namespace

// A key holding null or a number passes too, and Text then reads it as empty.
bool HasBaseAppKeys(const QJsonObject& app)
{
    return app.contains("app_id") && app.contains("app_name") && app.contains("family") && app.contains("tooltip");
}

BaseAppModel ReadBaseAppModel(const QJsonObject& app)
{
    // Names and tooltips are cut as the window's other texts are: every character of them costs
    // layout and sorting time in the lists.
    return {Text(app, "app_id"), VisibleText(Text(app, "app_name")), Text(app, "family"),
            VisibleText(Text(app, "tooltip"))};
}

std::optional<AvailableAppModel> ParseAvailableApp(const QJsonObject& app)
{
    if (!HasBaseAppKeys(app) || !app.contains("available_version") || !app.contains("url"))
        return std::nullopt;
    AvailableAppModel record;
    // Assigns only the base part of the record; the two fields of its own follow.
    static_cast<BaseAppModel&>(record) = ReadBaseAppModel(app);
    record.url = QUrl(Text(app, "url"));
    record.availableVersion = ParseVersion(Text(app, "available_version"));
    return record;
}

std::vector<AvailableAppModel> ParseAvailableApps(const QJsonArray& apps)
{
    std::vector<AvailableAppModel> records;
    // Room for the case that no entry is dropped.
    records.reserve(apps.size());
    for (const QJsonValue& value : apps) {
        if (!value.isObject())
            continue;
        if (auto record = ParseAvailableApp(value.toObject()))
            records.push_back(std::move(*record));
    }
    return records;
}

FamilySet ParseFamilies(const QJsonArray& families)
{
    FamilySet set;
    for (const QJsonValue& value : families) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        // The set is keyed by family name alone, so of two entries with the same name the first
        // stays and the later one is ignored.
        set.insert({Text(object, "family"), Text(object, "reg_exe_path"), Text(object, "reg_version_path")});
    }
    return set;
}

std::set<QString> ParseStringSet(const QJsonArray& strings)
{
    std::set<QString> set;
    // An element that is not a string enters the set as an empty string.
    for (const QJsonValue& value : strings)
        set.insert(value.toString());
    return set;
}

std::vector<UrlButtonData> ParseUrlButtons(const QJsonArray& buttons)
{
    std::vector<UrlButtonData> records;
    for (const QJsonValue& value : buttons) {
        // Counts the buttons kept, so skipped elements do not use up the limit.
        if (records.size() == std::size_t(MaxLinkButtons))
            break;
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        records.push_back({VisibleText(Text(object, "name")), QUrl(Text(object, "url"))});
    }
    return records;
}

QJsonObject BaseAppToJson(const BaseAppModel& app)
{
    return {{"app_id", app.appId}, {"app_name", app.appName}, {"family", app.family}, {"tooltip", app.tooltip}};
}

// The fields come from the catalog's record and only the version from `entry`, whose "version"
// becomes "available_version". The result has all the keys ParseAvailableApp requires, so it can
// be parsed back.
QJsonObject MakeAvailableAppJson(const AvailableAppSet& catalogApps, const QString& appId, const QJsonObject& entry)
{
    // The comparator is transparent, so the id is looked up without building a record.
    const auto found = catalogApps.find(appId);
    if (found == catalogApps.end())
        return {};
    QJsonObject object = BaseAppToJson(*found);
    object.insert("url", found->url.toString());
    object.insert("available_version", Text(entry, "version"));
    return object;
}

bool IsParvelIIIFamily(const BaseAppModel& app)
{
    return IsFamily(app, "Parvel-III");
}

bool IsDatFamily(const BaseAppModel& app)
{
    return IsFamily(app, "DAT");
}

bool IsSmallFamily(const BaseAppModel& app)
{
    return IsFamily(app, "SMALL");
}
