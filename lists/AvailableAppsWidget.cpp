#include "lists/AvailableAppsWidget.h"

#include "catalog/CatalogStorage.h"
#include "lists/ListModels.h"
#include "lists/TabStop.h"
#include "lists/WebPage.h"
#include "updates/AvailableAppsMerge.h"

#include <QColor>
#include <QHash>
#include <QKeyEvent>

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
        // The first installed record of an id decides.
        for (const LocalAppModel& app : installed) {
            if (!installedVersions.contains(app.appId))
                installedVersions.insert(app.appId, app.version);
        }
    }
    ~AvailableAppsModel() override = default;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::ForegroundRole)
            return BaseListModel<AvailableAppModel>::data(index, role);
        if (!HoldsRow(index))
            return {};
        const AvailableAppModel& app = Apps()[static_cast<size_t>(index.row())];
        const auto installed = installedVersions.constFind(app.appId);
        if (installed == installedVersions.constEnd() || *installed < app.availableVersion)
            return {};
        return QColor(130, 130, 130, 150);
    }

private:
    // The version of each installed module as the installed list stood when the model was made.
    QHash<QString, AppVersion> installedVersions;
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
    // The rows are links: a selection would only recolour them, over the grey of a module whose
    // installed copy is as new, and the current row is shown while the list has the focus.
    setSelectionMode(QAbstractItemView::NoSelection);
    setCursor(Qt::PointingHandCursor);
    MakeTabStopOnlyWithRows(*this);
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

// Return and Enter open the current row's page as a click does. Opening is not tied to
// `activated`, which some platform styles emit on a single click as well as `clicked`.
void AvailableAppsWidget::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && currentIndex().isValid()) {
        OnAppClicked(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void AvailableAppsWidget::OnAppClicked(const QModelIndex& index)
{
    OpenWebPage(proxy->data(index, UrlRole).toUrl());
}
