#include "records/AppModels.h"

#include "records/CatalogLimits.h"

#include <algorithm>
#include <cstddef>

namespace {

QString Text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

bool IsFamily(const BaseAppModel& app, const QString& family)
{
    return app.family.compare(family, Qt::CaseInsensitive) == 0;
}

// The text at its exact size, as the record keeps it for as long as the list shows the module: a
// parsed document holds text that is not ASCII as UTF-8, and its conversion reserves one character
// per byte, twice what Cyrillic text needs.
QString ExactText(const QJsonValue& value)
{
    QString text = value.toString();
    text.squeeze();
    return text;
}

} // namespace

std::vector<QJsonValue> ValuesOf(const QJsonObject& object, std::initializer_list<QLatin1String> keys)
{
    std::vector<QJsonValue> values;
    values.reserve(keys.size());
    for (const QLatin1String key : keys)
        values.push_back(object.value(key));
    return values;
}

bool HasValues(const std::vector<QJsonValue>& values, int count)
{
    return std::none_of(values.begin(), values.begin() + count,
                        [](const QJsonValue& value) { return value.isUndefined(); });
}

BaseAppModel ReadBaseAppModel(const std::vector<QJsonValue>& values)
{
    return {ExactText(values[0]), ExactText(values[1]), ExactText(values[2]), ExactText(values[3])};
}

std::optional<AvailableAppModel> ParseAvailableApp(const QJsonObject& app)
{
    const std::vector<QJsonValue> values =
        ValuesOf(app, {QLatin1String("app_id"), QLatin1String("app_name"), QLatin1String("family"),
                       QLatin1String("tooltip"), QLatin1String("available_version"), QLatin1String("url")});
    if (!HasValues(values, int(values.size())))
        return std::nullopt;
    AvailableAppModel record;
    static_cast<BaseAppModel&>(record) = ReadBaseAppModel(values);
    record.url = QUrl(values[5].toString());
    record.availableVersion = ParseVersion(values[4].toString());
    return record;
}

std::vector<AvailableAppModel> ParseAvailableApps(const QJsonArray& apps)
{
    std::vector<AvailableAppModel> records;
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
        set.insert({Text(object, "family"), Text(object, "reg_exe_path"), Text(object, "reg_version_path")});
    }
    return set;
}

std::set<QString> ParseStringSet(const QJsonArray& strings)
{
    std::set<QString> set;
    for (const QJsonValue& value : strings)
        set.insert(value.toString());
    return set;
}

std::vector<UrlButtonData> ParseUrlButtons(const QJsonArray& buttons)
{
    std::vector<UrlButtonData> records;
    for (const QJsonValue& value : buttons) {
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

QJsonObject MakeAvailableAppJson(const AvailableAppSet& catalogApps, const QString& appId, const QJsonObject& entry)
{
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
