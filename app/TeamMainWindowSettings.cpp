#include "app/TeamMainWindow.h"

#include "lists/InstalledAppsWidget.h"

#include <QSettings>

#include <algorithm>

void TeamMainWindow::LoadSettings()
{
    const QSettings settings;
    restoreGeometry(settings.value("geometry").toByteArray());
    restoreState(settings.value("windowState").toByteArray(), 0);
    checkUpdates = settings.value("checkUpdates", true).toBool();
}

void TeamMainWindow::SaveSettings() const
{
    QSettings settings;
    settings.setValue("checkUpdates", checkUpdates);
    StoreFavorites();
    settings.setValue("geometry", saveGeometry());
    settings.setValue("windowState", saveState(0));
}

// Writes the favourite marks of the installed list, sorted; before the list exists (the window was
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
    QSettings().setValue("favoriteIds", ids);
}
