#include "app/TeamMainWindow.h"

#include "app/Policies.h"
#include "lists/InstalledAppsWidget.h"

#include <QSettings>

#include <algorithm>

// Every stored setting of the hub is read and written here.
namespace {

const QString CheckUpdatesKey = QStringLiteral("checkUpdates");
constexpr bool CheckUpdatesDefault = true;
// The installed modules marked as favorite, sorted by id.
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

// Writes the favorite marks of the installed list, sorted; before the list exists (the window was
// never built) the stored marks are kept.
void TeamMainWindow::StoreFavorites() const
{
    if (!installedAppsWidget)
        return;
    QStringList ids;
    for (const LocalAppModel& app : installedAppsWidget->Apps()) {
        if (app.isFavorite)
            ids.append(app.appId);
    }
    std::sort(ids.begin(), ids.end());
    QSettings().setValue(FavoriteIdsKey, ids);
}
