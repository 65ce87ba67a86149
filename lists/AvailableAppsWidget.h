#pragma once

#include "lists/AppCategoryFilterModel.h"
#include "records/CategoryFilters.h"
#include "updates/AvailableAppsProviders.h"

#include <QListView>

#include <memory>
#include <vector>

class AvailableAppsModel;

// The modules that can be obtained: the provider's report merged with catalog modules
// (MergeAvailableApps), sorted by name, filtered by a category and grey where the installed copy
// is as new; a click, or Return on the current row, opens the module's web page.
class AvailableAppsWidget : public QListView
{
    Q_OBJECT

public:
    // The installed records are read only here, for the grey marking.
    AvailableAppsWidget(std::unique_ptr<IAvailableAppsProvider>&& appsProvider,
                        const std::vector<LocalAppModel>* installedApps, QWidget* parent);
    ~AvailableAppsWidget() override;

    void RequestApps();
    void SetFilter(const CategoryFilterBase<AvailableAppModel>* filter);
    void SetApps(std::vector<AvailableAppModel>&& apps);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    AvailableAppsModel* AppsModel() const;
    void OnProviderReported();
    void OnAppClicked(const QModelIndex& index);

    std::unique_ptr<IAvailableAppsProvider> provider;
    AppCategoryFilterModel<AvailableAppModel, AvailableAppsModel>* proxy;
};
