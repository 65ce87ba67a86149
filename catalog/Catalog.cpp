/*
 * Derives the window's texts, buttons, filters and modules from one catalog document. Families and
 * filters are parsed at their first use and kept, while the rest is read from the document on each
 * call. A missing member, or one of another type, reads as an empty array or text.
 */
#include "catalog/Catalog.h"

#include "installed/LocalAppLookup.h"
#include "records/CatalogLimits.h"
#include "records/CategoryParsing.h"

#include <QJsonArray>

// The producers capture `this`, so a copied Catalog would read the document of its source. Nothing
// is parsed yet.
Catalog::Catalog()
    : families([this] { return ParseFamilies(json.value("families").toArray()); })
    , installedFilters(
          [this] { return ParseCategoryFilters<LocalAppModel>(json.value("installed_categories").toArray()); })
    , availableFilters(
          [this] { return ParseCategoryFilters<AvailableAppModel>(json.value("available_categories").toArray()); })
{
}

// Must come before the first use of families or filters: those already derived are not derived
// again.
void Catalog::SetJson(QJsonObject document)
{
    json = std::move(document);
}

const FamilySet& Catalog::Families() const
{
    return families.Get();
}

const CategoryFilterList<LocalAppModel>& Catalog::InstalledFilters() const
{
    return installedFilters.Get();
}

const CategoryFilterList<AvailableAppModel>& Catalog::AvailableFilters() const
{
    return availableFilters.Get();
}

std::vector<LocalAppModel> Catalog::InstalledApps() const
{
    // A module whose family is not in this set is left out.
    const FamilySet& known = Families();
    return ParseLocalApps(json.value("apps").toArray(), known);
}

std::vector<LocalAppModel> Catalog::AdditionalApps() const
{
    const FamilySet& known = Families();
    return ParseLocalApps(json.value("additional_apps").toArray(), known);
}

QString Catalog::Header() const
{
    return VisibleLines(json.value("header").toString(), 1);
}

QString Catalog::SubHeader() const
{
    return VisibleLines(json.value("sub_header").toString(), 1);
}

QString Catalog::Copyright() const
{
    return VisibleLines(json.value("copyright").toString(), MaxCopyrightLines);
}

std::vector<UrlButtonData> Catalog::UrlButtons() const
{
    return ParseUrlButtons(json.value("url_buttons").toArray());
}
