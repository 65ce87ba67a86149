#pragma once

#include "records/AppVersion.h"

#include <QIcon>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <set>
#include <vector>

// Plain records read from the module catalog; containers hold them by value.

struct BaseAppModel
{
    QString appId;
    QString appName;
    QString family;
    QString tooltip;
};

// A module installed on this machine.
struct LocalAppModel : BaseAppModel
{
    QUrl exeUrl;
    // The executable's icon, made when the row is first drawn: most rows of a long list never are.
    mutable QIcon icon;
    std::set<QString> linkedApps;
    AppVersion version;
    bool isFavorite = false;
};

// A module as published, whether or not it is installed.
struct AvailableAppModel : BaseAppModel
{
    QUrl url;
    AppVersion availableVersion;
};

struct FamilyData
{
    QString family;
    QString regExePath;
    QString regVersionPath;
};

// Orders families by name; transparent so a family can be found by its name alone.
struct FamilyDataComparator
{
    using is_transparent = void;
    bool operator()(const FamilyData& left, const FamilyData& right) const { return left.family < right.family; }
    bool operator()(const FamilyData& left, const QString& right) const { return left.family < right; }
    bool operator()(const QString& left, const FamilyData& right) const { return left < right.family; }
};

using FamilySet = std::set<FamilyData, FamilyDataComparator>;

// Orders available modules by id; transparent so a module can be found by its id alone.
struct AvailableAppComparator
{
    using is_transparent = void;
    bool operator()(const AvailableAppModel& left, const AvailableAppModel& right) const
    {
        return left.appId < right.appId;
    }
    bool operator()(const AvailableAppModel& left, const QString& right) const { return left.appId < right; }
    bool operator()(const QString& left, const AvailableAppModel& right) const { return left < right.appId; }
};

using AvailableAppSet = std::set<AvailableAppModel, AvailableAppComparator>;

struct UrlButtonData
{
    QString name;
    QUrl url;
};

// Whether the object holds "app_id", "app_name", "family" and "tooltip"; only presence counts.
bool HasBaseAppKeys(const QJsonObject& app);
// The name and the tooltip cut as visible texts are (CatalogLimits.h); the id and family as they are.
BaseAppModel ReadBaseAppModel(const QJsonObject& app);
std::optional<AvailableAppModel> ParseAvailableApp(const QJsonObject& app);
std::vector<AvailableAppModel> ParseAvailableApps(const QJsonArray& apps);
FamilySet ParseFamilies(const QJsonArray& families);
std::set<QString> ParseStringSet(const QJsonArray& strings);
// The first MaxLinkButtons buttons, their names cut as visible texts are (CatalogLimits.h).
std::vector<UrlButtonData> ParseUrlButtons(const QJsonArray& buttons);
QJsonObject BaseAppToJson(const BaseAppModel& app);
// The catalog-format object of the catalogued module `appId` carrying the version of `entry`;
// empty when the catalog has no module of exactly that id.
QJsonObject MakeAvailableAppJson(const AvailableAppSet& catalogApps, const QString& appId, const QJsonObject& entry);

bool IsParvelIIIFamily(const BaseAppModel& app);
bool IsDatFamily(const BaseAppModel& app);
bool IsSmallFamily(const BaseAppModel& app);
