#include "lists/InstalledAppsWidget.h"

#include "lists/TabStop.h"

#include <QKeyEvent>
#include <QProcess>
#include <QUrl>

InstalledAppsWidget::InstalledAppsWidget(std::vector<LocalAppModel>&& apps, QWidget* parent)
    : QListView(parent)
    , proxy(new AppCategoryFilterModel<LocalAppModel, InstalledAppsModel>(this))
{
    proxy->setSourceModel(new InstalledAppsModel(std::move(apps), this));
    proxy->sort(0, Qt::AscendingOrder);
    setModel(proxy);
    // Every row is one line of text beside an icon: the view then measures one row, not all of them.
    setUniformItemSizes(true);
    setCursor(Qt::PointingHandCursor);
    MakeTabStopOnlyWithRows(*this);
    connect(this, &QListView::doubleClicked, this, &InstalledAppsWidget::StartApp, Qt::DirectConnection);
}

InstalledAppsWidget::~InstalledAppsWidget() = default;

const std::vector<LocalAppModel>& InstalledAppsWidget::Apps() const
{
    return AppsModel()->Apps();
}

const LocalAppModel& InstalledAppsWidget::AppAt(const QModelIndex& index) const
{
    return Apps()[static_cast<size_t>(proxy->mapToSource(index).row())];
}

void InstalledAppsWidget::SetApps(std::vector<LocalAppModel>&& apps)
{
    AppsModel()->SetApps(std::move(apps));
}

void InstalledAppsWidget::SetFilter(const CategoryFilterBase<LocalAppModel>* filter)
{
    proxy->SetFilter(filter);
}

InstalledAppsModel* InstalledAppsWidget::AppsModel() const
{
    return static_cast<InstalledAppsModel*>(proxy->sourceModel());
}

// Enter starts the selected module as a double-click does. Starting is not tied to `activated`,
// which some platform styles emit on a single click.
void InstalledAppsWidget::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QModelIndex current = currentIndex();
    if (enter && current.isValid() && selectionModel()->isSelected(current)) {
        StartApp(current);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

// The module runs on its own; a start that fails stays silent.
void InstalledAppsWidget::StartApp(const QModelIndex& index)
{
    const QUrl executable = proxy->data(index, UrlRole).toUrl();
    QProcess::startDetached(executable.toString(QUrl::PreferLocalFile), {});
}
