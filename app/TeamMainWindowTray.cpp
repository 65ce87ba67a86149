/*
 * Builds the tray icon with its menu and turns icon clicks, menu commands and a second start of
 * the program into showing or hiding the window. The menu's changeable parts are not updated as
 * things happen; they are worked out afresh each time the menu is about to open. Showing the
 * window from the tray goes through RevealWindow, which also reloads the installed modules.
 */
#include "app/TeamMainWindow.h"

#include "app/BringToFront.h"
#include "lists/InstalledAppsWidget.h"
#include "platform/Autostart.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

void TeamMainWindow::CreateTrayIcon()
{
    trayIcon = new QSystemTrayIcon(windowIcon(), this);

    // Created without a text, which UpdateTrayIconMenu sets before the menu is seen.
    showHideAction = new QAction(this);
    connect(showHideAction, &QAction::triggered, this, &TeamMainWindow::OnShowHideTriggered);

    autostartAction = new QAction(tr("Запускать при старте системы"), this);
    autostartAction->setCheckable(true);
    connect(autostartAction, &QAction::triggered, autostartAction, &SetAutostart, Qt::DirectConnection);

    auto* quitAction = new QAction(tr("Выход"), this);
    connect(quitAction, &QAction::triggered, qApp, &QCoreApplication::quit);

    auto* menu = new QMenu(this);
    menu->addAction(showHideAction);
    menu->addSeparator();
    menu->addAction(autostartAction);
    menu->addSeparator();
    menu->addAction(quitAction);
    menu->setStyle(QApplication::style());

    trayIcon->setContextMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &TeamMainWindow::UpdateTrayIconMenu);
    connect(trayIcon, &QSystemTrayIcon::activated, this, &TeamMainWindow::ToggleVisibility);
    trayIcon->setVisible(true);
}

void TeamMainWindow::UpdateTrayIconMenu()
{
    showHideAction->setText(isVisible() ? tr("Скрыть") : tr("Показать"));
    // setChecked emits toggled but not triggered, so this refresh does not run SetAutostart.
    autostartAction->setChecked(IsAutostartEnabled());
}

void TeamMainWindow::OnShowHideTriggered()
{
    if (isHidden())
        RevealWindow();
    else
        hide();
}

void TeamMainWindow::ToggleVisibility(QSystemTrayIcon::ActivationReason reason)
{
    // Other reasons, such as a double click or the request for the context menu, leave the window
    // as it is.
    if (reason == QSystemTrayIcon::Trigger)
        OnShowHideTriggered();
}

// Shown before the build, the window would be empty; the build brings it to the front instead.
void TeamMainWindow::OnSecondStart()
{
    if (built)
        BringToFront(*this);
    else
        frontWanted = true;
}

void TeamMainWindow::RevealWindow()
{
    // Marks toggled since start are stored first, so re-reading the installed modules keeps them.
    StoreFavorites();
    installedAppsWidget->SetApps(LoadInstalledApps());
    // Clears only the minimized bit, so a window that was maximized before comes back maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}
