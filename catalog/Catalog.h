#pragma once

#include "catalog/Lazy.h"
#include "records/AppModels.h"
#include "records/CategoryFilters.h"

#include <QJsonObject>

#include <vector>

// The catalog document the window was built from. Families and category filters are derived once
// and kept, so views may hold pointers to the filters; everything else is derived on each call.
class Catalog
{
public:
    Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    void SetJson(QJsonObject document);

    const FamilySet& Families() const;
    const CategoryFilterList<LocalAppModel>& InstalledFilters() const;
    const CategoryFilterList<AvailableAppModel>& AvailableFilters() const;

    std::vector<LocalAppModel> InstalledApps() const;
    std::vector<LocalAppModel> AdditionalApps() const;

    // The texts, buttons and categories within the bounds of CatalogLimits.h.
    QString Header() const;
    QString SubHeader() const;
    QString Copyright() const;
    std::vector<UrlButtonData> UrlButtons() const;

private:
    QJsonObject json;
    Lazy<FamilySet> families;
    Lazy<CategoryFilterList<LocalAppModel>> installedFilters;
    Lazy<CategoryFilterList<AvailableAppModel>> availableFilters;
};
