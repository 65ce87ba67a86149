#pragma once

#include "lists/ListModels.h"
#include "records/CategoryFilters.h"

#include <QSortFilterProxyModel>

// Shows the rows of a module list that the current category accepts, sorted by name.
// The category is borrowed; null shows every row.
template <typename T, typename Model>
class AppCategoryFilterModel : public QSortFilterProxyModel
{
public:
    explicit AppCategoryFilterModel(QObject* parent)
        : QSortFilterProxyModel(parent)
    {
    }
    ~AppCategoryFilterModel() override = default;

    // Filtering reads the records themselves, so only the matching model class is taken.
    void setSourceModel(QAbstractItemModel* model) override
    {
        if (auto* appsModel = dynamic_cast<Model*>(model))
            QSortFilterProxyModel::setSourceModel(appsModel);
    }

    void SetFilter(const CategoryFilterBase<T>* newFilter)
    {
        filter = newFilter;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override
    {
        if (!filter)
            return true;
        const auto* appsModel = static_cast<const Model*>(sourceModel());
        return filter->Accept(appsModel->Apps()[static_cast<size_t>(sourceRow)]);
    }

    // Ordinal comparison of UTF-16 code units, no locale collation.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        return sourceModel()->data(left, NameRole).toString() < sourceModel()->data(right, NameRole).toString();
    }

private:
    const CategoryFilterBase<T>* filter = nullptr;
};
