#pragma once

#include "lists/AppCategoryFilterModel.h"
#include "lists/ListModels.h"
#include "records/CategoryFilters.h"

#include <QListView>

#include <vector>

// The list of installed modules, sorted by name and filtered by a category; a double-click, or
// Enter on the selected row, starts the module.
class InstalledAppsWidget : public QListView
{
    Q_OBJECT

public:
    InstalledAppsWidget(std::vector<LocalAppModel>&& apps, QWidget* parent);
    ~InstalledAppsWidget() override;

    // In model order, not in the order shown.
    const std::vector<LocalAppModel>& Apps() const;
    // The record shown at an index of this view.
    const LocalAppModel& AppAt(const QModelIndex& index) const;
    void SetApps(std::vector<LocalAppModel>&& apps);
    void SetFilter(const CategoryFilterBase<LocalAppModel>* filter);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    InstalledAppsModel* AppsModel() const;
    void StartApp(const QModelIndex& index);

    AppCategoryFilterModel<LocalAppModel, InstalledAppsModel>* proxy;
};
