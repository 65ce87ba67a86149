/*
 * Builds category filters from catalog JSON, in array order, skipping elements that are not
 * objects.
 */
#pragma once

#include "records/AppModels.h"
#include "records/CatalogLimits.h"
#include "records/CategoryFilters.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstddef>
#include <memory>

// The flags are tested in order: is_all wins over is_favorite, and either one makes apps ignored.
template <typename T>
std::unique_ptr<CategoryFilterBase<T>> ParseCategoryFilter(const QJsonObject& category)
{
    QString name = VisibleText(category.value("name").toString());
    // A value that is not a JSON boolean, such as 1 or "true", counts as false.
    if (category.value("is_all").toBool(false))
        return std::make_unique<TrueCategoryFilter<T>>(std::move(name));
    if (category.value("is_favorite").toBool(false))
        return std::make_unique<FavoriteCategoryFilter<T>>(std::move(name));
    const QJsonValue apps = category.value("apps");
    // With apps missing or not an array, a filter is still made, but it accepts no module.
    std::set<QString> ids = apps.isArray() ? ParseStringSet(apps.toArray()) : std::set<QString>();
    return std::make_unique<ListCategoryFilter<T>>(std::move(ids), std::move(name));
}

// The filters of the first MaxCategoryTabs objects of the array.
template <typename T>
CategoryFilterList<T> ParseCategoryFilters(const QJsonArray& categories)
{
    CategoryFilterList<T> filters;
    for (const QJsonValue& value : categories) {
        if (filters.size() == std::size_t(MaxCategoryTabs))
            break;
        if (value.isObject())
            filters.push_back(ParseCategoryFilter<T>(value.toObject()));
    }
    return filters;
}
