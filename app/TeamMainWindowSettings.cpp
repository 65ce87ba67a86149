#include "app/TeamMainWindow.h"

#include "app/Policies.h"
#include "lists/InstalledAppsWidget.h"

#include <QSettings>

#include <algorithm>
#include <set>

// Every stored setting of the hub is read and written here.
namespace {

const QString CheckUpdatesKey = QStringLiteral("checkUpdates");
constexpr bool CheckUpdatesDefault = true;
// The modules marked as favorite, sorted by id.
const QString FavoriteIdsKey = QStringLiteral("favoriteIds");
const QString GeometryKey = QStringLiteral("geometry");
const QString WindowStateKey = QStringLiteral("windowState");

} // namespace

void TeamMainWindow::LoadSettings()
{
    const QSettings settings;
    restoreGeometry(settings.value(GeometryKey).toByteArray());
    restoreState(settings.value(WindowStateKey).toByteArray(), 0);
    // An administrator's policy decides over the user's choice, which is kept for when it goes.
    checkUpdatesPolicy = CheckUpdatesPolicy();
    checkUpdates = checkUpdatesPolicy.value_or(settings.value(CheckUpdatesKey, CheckUpdatesDefault).toBool());
}

void TeamMainWindow::SaveSettings() const
{
    QSettings settings;
    StoreCheckUpdates();
    StoreFavorites();
    settings.setValue(GeometryKey, saveGeometry());
    settings.setValue(WindowStateKey, saveState(0));
}

void TeamMainWindow::StoreCheckUpdates() const
{
    if (!checkUpdatesPolicy)
        QSettings().setValue(CheckUpdatesKey, checkUpdates);
}

void TeamMainWindow::MarkStoredFavorites(std::vector<LocalAppModel>& apps)
{
    const QStringList stored = QSettings().value(FavoriteIdsKey).toStringList();
    if (stored.isEmpty())
        return;
    // The stored list is kept sorted, so a binary search finds each id.
    const std::vector<QString> favoriteIds(stored.begin(), stored.end());
    for (LocalAppModel& app : apps) {
        const auto found = std::lower_bound(favoriteIds.begin(), favoriteIds.end(), app.appId);
        if (found != favoriteIds.end() && *found == app.appId)
            app.isFavorite = true;
    }
}

// Writes the favorite marks, sorted: those of the listed modules as they are now, and the stored ones
// of modules not listed in this run. A module may be missing for one start only (an unreadable
// registry, a catalog that lacks it for now), and its mark must outlive that; a listed module the
// user unstarred leaves the list. Before the list exists (the window was never built) the stored
// marks are kept as they are.
void TeamMainWindow::StoreFavorites() const
{
    if (!installedAppsWidget)
        return;
    std::set<QString> listed;
    QStringList ids;
    for (const LocalAppModel& app : installedAppsWidget->Apps()) {
        listed.insert(app.appId);
        if (app.isFavorite)
            ids.append(app.appId);
    }
    for (const QString& id : QSettings().value(FavoriteIdsKey).toStringList()) {
        if (listed.count(id) == 0)
            ids.append(id);
    }
    ids.removeDuplicates();
    std::sort(ids.begin(), ids.end());
    QSettings().setValue(FavoriteIdsKey, ids);
}
