#pragma once

#include "app/BackgroundPicture.h"
#include "catalog/Catalog.h"
#include "records/CategoryFilters.h"

#include <QMainWindow>
#include <QSystemTrayIcon>

#include <optional>
#include <vector>

class AvailableAppsWidget;
class InstalledAppsWidget;
class IAppsDataSource;
class QAction;
class QCheckBox;
class QItemSelection;
class QPainter;
class QTabBar;

// The hub's only window: built once from the catalog, refreshed from the network first when
// update checking is on (for a few seconds at most); closing it only hides it, the tray icon
// brings it back.
class TeamMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit TeamMainWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~TeamMainWindow() override;

    // The hub was started again: the window comes to the front, once it is built.
    void OnSecondStart();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void OnSelectInstalledFilter(int index);
    void OnSelectAvailableFilter(int index);
    void ToggleVisibility(QSystemTrayIcon::ActivationReason reason = QSystemTrayIcon::Trigger);
    void UpdateTrayIconMenu();

private:
    void FitToScreen();
    void RefreshCatalog();
    void OnCatalogReceived(IAppsDataSource* source, const QUrl& link, const QByteArray& bytes);
    void BuildWindow();
    void CreateAppLists();
    std::vector<LocalAppModel> LoadInstalledApps() const;
    void ApplyStyleSheet();
    void CreateLayout();
    void OnInstalledSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void OnCheckUpdatesChanged(int state);
    void DrawTabPlates(QPainter& painter) const;

    void CreateTrayIcon();
    void OnShowHideTriggered();
    void RevealWindow();

    void LoadSettings();
    void SaveSettings() const;
    void StoreCheckUpdates() const;
    static void MarkStoredFavorites(std::vector<LocalAppModel>& apps);
    void StoreFavorites() const;

    Catalog catalog;
    QTabBar* installedTabBar = nullptr;
    QTabBar* availableTabBar = nullptr;
    InstalledAppsWidget* installedAppsWidget = nullptr;
    InstalledAppsWidget* additionalAppsWidget = nullptr;
    AvailableAppsWidget* availableAppsWidget = nullptr;
    QCheckBox* checkUpdatesBox = nullptr;
    QAction* showHideAction = nullptr;
    QAction* autostartAction = nullptr;
    QSystemTrayIcon* trayIcon = nullptr;
    bool checkUpdates = true;
    // Set when an administrator's policy decides whether updates are checked.
    std::optional<bool> checkUpdatesPolicy;
    bool built = false;
    // A second start came before the build.
    bool frontWanted = false;

    // The components list shows the modules linked to the selected installed module.
    ListCategoryFilter<LocalAppModel> linkedAppsFilter{{}, QString()};
    BackgroundPicture background;
};
