/*
 * Decides which category tab a module belongs to. A CategoryFilterList owns its filters through
 * their base type, and Accept asks the concrete one: membership in a set of ids, everything, or
 * the favourite mark, which IsFavorite reads by overload for the model type.
 */
#pragma once

#include "records/AppModels.h"

#include <QString>

#include <memory>
#include <set>
#include <utility>
#include <vector>

// Only installed modules carry a favourite mark.
inline bool IsFavorite(const LocalAppModel& app)
{
    return app.isFavorite;
}

// Lets FavoriteCategoryFilter compile for published modules, where it then accepts none.
inline bool IsFavorite(const AvailableAppModel&)
{
    return false;
}

// One category tab: a caption and the test deciding which modules belong to it.
template <typename T>
class CategoryFilterBase
{
public:
    explicit CategoryFilterBase(QString name)
        : name(std::move(name))
    {
    }
    // CategoryFilterList deletes derived filters through base pointers, which needs a virtual
    // destructor.
    virtual ~CategoryFilterBase() = default;

    const QString& Name() const { return name; }
    virtual bool Accept(const T& app) const = 0;

private:
    QString name;
};

template <typename T>
class ListCategoryFilter : public CategoryFilterBase<T>
{
public:
    ListCategoryFilter(std::set<QString>&& ids, QString name)
        : CategoryFilterBase<T>(std::move(name))
        , ids(std::move(ids))
    {
    }

    void SetIds(std::set<QString> newIds) { ids = std::move(newIds); }
    // An empty set accepts nothing.
    bool Accept(const T& app) const override { return ids.count(app.appId) > 0; }

private:
    std::set<QString> ids;
};

template <typename T>
class TrueCategoryFilter : public CategoryFilterBase<T>
{
public:
    using CategoryFilterBase<T>::CategoryFilterBase;
    bool Accept(const T&) const override { return true; }
};

template <typename T>
class FavoriteCategoryFilter : public CategoryFilterBase<T>
{
public:
    using CategoryFilterBase<T>::CategoryFilterBase;
    bool Accept(const T& app) const override { return IsFavorite(app); }
};

template <typename T>
using CategoryFilterList = std::vector<std::unique_ptr<CategoryFilterBase<T>>>;
