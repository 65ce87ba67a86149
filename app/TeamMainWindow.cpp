#include "app/TeamMainWindow.h"

#include "app/BringToFront.h"
#include "app/MinimumWindowSize.h"
#include "app/Policies.h"
#include "app/WindowStyleSheet.h"
#include "catalog/CatalogStorage.h"
#include "lists/AvailableAppsWidget.h"
#include "lists/InstalledAppsWidget.h"
#include "lists/StarDelegate.h"
#include "platform/MachineRegistry.h"
#include "updates/AppsDataSource.h"
#include "updates/AvailableAppsProviders.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>

namespace {

// How long the window waits for the catalog refresh before it is built from the catalog at hand.
constexpr std::chrono::milliseconds CatalogRefreshGrace{4000};

// The picture keeps the usual minimum height where a small screen lowers the minimum: only its
// top, a plain band, is cut off, and the copies scaled ahead of time still serve.
int PictureHeight(qreal ratio)
{
    return static_cast<int>(UsualMinimumWindowSize.height() * ratio);
}

} // namespace

TeamMainWindow::TeamMainWindow(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
    background.Prepare(PictureHeight(devicePixelRatioF()), devicePixelRatioF());
    LoadSettings();
    // At log-off or shutdown Windows ends the process once the session manager has asked it to
    // save, without the event loop returning to let this window be destroyed.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TeamMainWindow::SaveSettings);
    FitToScreen();
    if (checkUpdates)
        RefreshCatalog();
    else
        BuildWindow();
}

TeamMainWindow::~TeamMainWindow()
{
    SaveSettings();
}

// The screen may have changed since the last showing, and the frame's size is known only once
// the window exists.
void TeamMainWindow::showEvent(QShowEvent* event)
{
    FitToScreen();
    QMainWindow::showEvent(event);
}

void TeamMainWindow::hideEvent(QHideEvent* event)
{
    // Qt's pixmap cache ages its entries out on a timer that would wake the hidden hub in the tray
    // for a minute or more; nothing drawn now is needed until the window shows again.
    QPixmapCache::clear();
    QMainWindow::hideEvent(event);
}

// The minimum size fits the screen's usable area. A stored geometry may be anything (2e9 pixels
// square would take gigabytes), and the screen may have changed since it was stored: the window,
// frame included, is kept within that area, moved there if need be, and no smaller than its minimum.
// A maximized or full-screen window takes its normal geometry when restored, so that is fitted too.
void TeamMainWindow::FitToScreen()
{
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QRect available = screen()->availableGeometry();
    setMinimumSize(MinimumWindowSize(available.size(), frame));
    const QRect usable = available.marginsRemoved(frame);
    const bool enlarged = isMaximized() || isFullScreen();
    const QRect normal = enlarged ? normalGeometry() : geometry();
    QRect fitted = normal;
    fitted.setSize(fitted.size().boundedTo(usable.size()).expandedTo(minimumSize()));
    fitted.moveTo(std::clamp(fitted.x(), usable.left(), std::max(usable.left(), usable.right() + 1 - fitted.width())),
                  std::clamp(fitted.y(), usable.top(), std::max(usable.top(), usable.bottom() + 1 - fitted.height())));
    if (fitted == normal)
        return;
    if (!enlarged) {
        setGeometry(fitted);
        return;
    }
    // Qt takes a maximized or full-screen window's normal geometry only from a window in the normal
    // state. Here the window is not on the screen yet, so the passing change of state is not seen.
    const Qt::WindowStates states = windowState();
    setWindowState(states & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    setGeometry(fitted);
    setWindowState(states);
}

void TeamMainWindow::RefreshCatalog()
{
    // A child of the window, so a window closed before the download ends takes the request with it.
    // An administrator may point every machine at a mirror of the catalog.
    const QUrl link = CatalogLinkPolicy().value_or(CatalogJsonLink());
    auto* source = new WebDataSource(link, this);
    connect(
        source, &IAppsDataSource::DataReceived, source,
        [this, source, link](const QByteArray& bytes) { OnCatalogReceived(source, link, bytes); },
        Qt::DirectConnection);
    // A stalled server must not keep the hub out of sight until the transfer limit: the window is
    // built from the catalog at hand, and the download, if it still comes, is stored for the next start.
    QTimer::singleShot(CatalogRefreshGrace, source, [this] { BuildWindow(); });
    source->RequestData();
}

void TeamMainWindow::OnCatalogReceived(IAppsDataSource* source, const QUrl& link, const QByteArray& bytes)
{
    StoreDownloadedCatalog(bytes, link);
    BuildWindow();
    source->deleteLater();
}

void TeamMainWindow::BuildWindow()
{
    if (built)
        return;
    built = true;
    {
        // Gathered while the catalog is parsed, shared by the lookups of both lists, and let go
        // once they are done, while the window is laid out and drawn.
        const MachineRegistrySnapshot registry;
        catalog.SetJson(ReadCatalog());
        CreateAppLists();
    }
    ApplyStyleSheet();
    CreateLayout();
    CreateTrayIcon();
    if (frontWanted)
        BringToFront(*this);
    else
        show();
}

void TeamMainWindow::CreateAppLists()
{
    installedAppsWidget = new InstalledAppsWidget(LoadInstalledApps(), this);
    installedAppsWidget->setItemDelegate(new StarDelegate(this));
    additionalAppsWidget = new InstalledAppsWidget(catalog.AdditionalApps(), this);
    availableAppsWidget =
        new AvailableAppsWidget(CreateAvailableAppsProvider(CatalogLinkPolicy()), &installedAppsWidget->Apps(), this);
}

std::vector<LocalAppModel> TeamMainWindow::LoadInstalledApps() const
{
    std::vector<LocalAppModel> apps = catalog.InstalledApps();
    MarkStoredFavorites(apps);
    return apps;
}

void TeamMainWindow::ApplyStyleSheet()
{
    setStyleSheet(WindowStyleSheet());
}

void TeamMainWindow::OnSelectInstalledFilter(int index)
{
    const auto& filters = catalog.InstalledFilters();
    if (index >= 0 && index < static_cast<int>(filters.size()))
        installedAppsWidget->SetFilter(filters[index].get());
}

void TeamMainWindow::OnSelectAvailableFilter(int index)
{
    const auto& filters = catalog.AvailableFilters();
    if (index >= 0 && index < static_cast<int>(filters.size()))
        availableAppsWidget->SetFilter(filters[index].get());
}

void TeamMainWindow::OnInstalledSelectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    const QModelIndexList indexes = selected.indexes();
    linkedAppsFilter.SetIds(indexes.isEmpty() ? std::set<QString>()
                                              : installedAppsWidget->AppAt(indexes.first()).linkedApps);
    additionalAppsWidget->SetFilter(&linkedAppsFilter);
}

void TeamMainWindow::OnCheckUpdatesChanged(int state)
{
    checkUpdates = state == Qt::Checked;
    if (checkUpdates)
        availableAppsWidget->RequestApps();
    StoreCheckUpdates();
}

void TeamMainWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    background.Draw(painter, size(), PictureHeight(ratio), ratio);
    DrawTabPlates(painter);
    QMainWindow::paintEvent(event);
}

// The selected tab has the band's own blue, and the band lies behind the available tabs: a plate
// of the page's colour behind each row of tabs keeps every tab apart from the picture.
void TeamMainWindow::DrawTabPlates(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().window());
    for (const QTabBar* bar : {installedTabBar, availableTabBar}) {
        QRect tabs;
        for (int i = 0; bar && i < bar->count(); ++i)
            tabs |= bar->tabRect(i);
        if (!tabs.isEmpty())
            painter.drawRoundedRect(QRectF(tabs.translated(bar->mapTo(this, QPoint()))).adjusted(-4, -4, 4, 4), 8, 8);
    }
}
