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
        return !filter || filter->Accept(App(sourceRow));
    }

    // Ordinal comparison of UTF-16 code units, no locale collation. The names are read from the
    // records, not through the model's data: a sort of thousands of rows compares them often.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        return App(left.row()).appName < App(right.row()).appName;
    }

private:
    const T& App(int sourceRow) const
    {
        return static_cast<const Model*>(sourceModel())->Apps()[static_cast<size_t>(sourceRow)];
    }

    const CategoryFilterBase<T>* filter = nullptr;
};
