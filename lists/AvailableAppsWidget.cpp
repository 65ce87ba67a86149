#include "lists/AvailableAppsWidget.h"

#include "catalog/CatalogStorage.h"
#include "lists/ListModels.h"
#include "lists/WebPage.h"
#include "updates/AvailableAppsMerge.h"

#include <QColor>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

// Available modules, grey where the installed copy is at least as new as the offered one.
class AvailableAppsModel : public BaseListModel<AvailableAppModel>
{
public:
    AvailableAppsModel(std::vector<AvailableAppModel>&& apps, const std::vector<LocalAppModel>& installed,
                       QObject* parent)
        : BaseListModel<AvailableAppModel>(std::move(apps), parent)
    {
        installedVersions.reserve(installed.size());
        for (const LocalAppModel& app : installed)
            installedVersions.emplace_back(app.appId, app.version);
    }
    ~AvailableAppsModel() override = default;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::ForegroundRole)
            return BaseListModel<AvailableAppModel>::data(index, role);
        if (!HoldsRow(index))
            return {};
        const AvailableAppModel& app = Apps()[static_cast<size_t>(index.row())];
        const AppVersion* installed = InstalledVersion(app.appId);
        if (!installed || *installed < app.availableVersion)
            return {};
        return QColor(130, 130, 130, 150);
    }

private:
    using IdVersion = std::pair<QString, AppVersion>;

    // Looked up in the installed versions, which are ordered by id the first time: at start the list
    // is still empty, and ordering thousands of installed ids then would only delay the window.
    const AppVersion* InstalledVersion(const QString& appId) const
    {
        const auto idLess = [](const IdVersion& a, const IdVersion& b) { return a.first < b.first; };
        if (!ordered) {
            // Stable, so that the first installed record of an id is the one kept.
            std::stable_sort(installedVersions.begin(), installedVersions.end(), idLess);
            installedVersions.erase(
                std::unique(installedVersions.begin(), installedVersions.end(),
                            [](const IdVersion& a, const IdVersion& b) { return a.first == b.first; }),
                installedVersions.end());
            ordered = true;
        }
        const auto found = std::lower_bound(installedVersions.begin(), installedVersions.end(),
                                            IdVersion(appId, AppVersion()), idLess);
        return found != installedVersions.end() && found->first == appId ? &found->second : nullptr;
    }

    // The version of each installed module as the installed list stood when the model was made; a
    // vector rather than a tree, which would take a block of memory per module.
    mutable std::vector<IdVersion> installedVersions;
    mutable bool ordered = false;
};

AvailableAppsWidget::AvailableAppsWidget(std::unique_ptr<IAvailableAppsProvider>&& appsProvider,
                                         const std::vector<LocalAppModel>* installedApps, QWidget* parent)
    : QListView(parent)
    , provider(std::move(appsProvider))
    , proxy(new AppCategoryFilterModel<AvailableAppModel, AvailableAppsModel>(this))
{
    proxy->setSourceModel(new AvailableAppsModel({}, *installedApps, this));
    proxy->sort(0, Qt::AscendingOrder);
    setModel(proxy);
    // Every row is one line of text: the view then measures one row, not all of them.
    setUniformItemSizes(true);
    setCursor(Qt::PointingHandCursor);
    provider->setParent(this);
    connect(provider.get(), &IAvailableAppsProvider::OnAppsReceived, this, &AvailableAppsWidget::OnProviderReported,
            Qt::DirectConnection);
    connect(this, &QListView::clicked, this, &AvailableAppsWidget::OnAppClicked, Qt::DirectConnection);
}

// The provider goes first, through its owner, while the view is still whole.
AvailableAppsWidget::~AvailableAppsWidget()
{
    provider.reset();
}

void AvailableAppsWidget::RequestApps()
{
    provider->RequestApps();
}

void AvailableAppsWidget::SetFilter(const CategoryFilterBase<AvailableAppModel>* filter)
{
    proxy->SetFilter(filter);
}

void AvailableAppsWidget::SetApps(std::vector<AvailableAppModel>&& apps)
{
    AppsModel()->SetApps(std::move(apps));
}

AvailableAppsModel* AvailableAppsWidget::AppsModel() const
{
    return static_cast<AvailableAppsModel*>(proxy->sourceModel());
}

// Each report replaces the whole list; a report without a list leaves it as it is.
void AvailableAppsWidget::OnProviderReported()
{
    std::optional<std::vector<AvailableAppModel>> received = provider->TakeApps();
    if (received)
        SetApps(MergeAvailableApps(std::move(*received), CatalogAvailableApps()));
}

void AvailableAppsWidget::OnAppClicked(const QModelIndex& index)
{
    OpenWebPage(proxy->data(index, UrlRole).toUrl());
}
