#include "app/TeamMainWindow.h"

#include "lists/AvailableAppsWidget.h"
#include "lists/InstalledAppsWidget.h"
#include "lists/UrlPushButton.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTabBar>

namespace {

// A screen reader names a tab bar after its current tab; the list's name in front of each tab
// tells which list the tabs filter.
template <typename T>
QTabBar* CreateTabBar(const CategoryFilterList<T>& filters, int tabWidth, QSizePolicy::Policy horizontalPolicy,
                      const QString& listName)
{
    auto* tabBar = new QTabBar;
    tabBar->setDrawBase(false);
    for (const auto& filter : filters) {
        const int tab = tabBar->addTab(filter->Name());
        tabBar->setAccessibleTabName(tab, QString("%1: %2").arg(listName, filter->Name()));
    }
    tabBar->setMaximumWidth(tabBar->count() * tabWidth);
    tabBar->setSizePolicy(horizontalPolicy, QSizePolicy::Preferred);
    return tabBar;
}

// Each widget in the list is followed by the next one when Tab is pressed.
void ChainTabOrder(const QList<QWidget*>& widgets)
{
    for (int i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

QLabel* CreateListLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setProperty("listLabel", true);
    return label;
}

// The catalog's texts are shown as they are, never as markup: markup would let a catalog load
// pictures from any path or host and lay out tables of any cost. Line breaks still break lines.
QLabel* CreateCatalogTextLabel(const QString& text, const QString& objectName)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    return label;
}

QLabel* CreateHeaderLabel(const QString& text, const QString& objectName)
{
    QLabel* label = CreateCatalogTextLabel(text, objectName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

void TeamMainWindow::CreateLayout()
{
    setWindowTitle(tr("ТИМ PARVEL"));

    auto* linkColumn = new QVBoxLayout;
    linkColumn->setSpacing(8);
    linkColumn->setContentsMargins(0, 24, 0, 0);
    QList<QWidget*> linkButtons;
    for (const UrlButtonData& button : catalog.UrlButtons()) {
        auto* pushButton = new UrlPushButton(button.name, button.url, nullptr);
        pushButton->setProperty("controlButton", false);
        linkColumn->addWidget(pushButton, 0, Qt::AlignRight);
        linkButtons << pushButton;
    }

    auto* installedSection = new QVBoxLayout;
    const QString installedName = tr("Установленные модули");
    installedTabBar = CreateTabBar(catalog.InstalledFilters(), 150, QSizePolicy::Expanding, installedName);
    connect(installedTabBar, &QTabBar::tabBarClicked, this, &TeamMainWindow::OnSelectInstalledFilter);
    // Arrow keys and the mouse wheel change the current tab without a click; the list follows them too.
    connect(installedTabBar, &QTabBar::currentChanged, this, &TeamMainWindow::OnSelectInstalledFilter);
    installedSection->addWidget(installedTabBar);
    installedSection->addWidget(CreateListLabel(tr("Установленные модули:")), 0, Qt::AlignRight);
    installedAppsWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    installedAppsWidget->setAccessibleName(installedName);
    installedSection->addWidget(installedAppsWidget);

    // The components list starts empty and follows the selection of the installed list.
    OnInstalledSelectionChanged({}, {});
    QItemSelectionModel* selection = installedAppsWidget->selectionModel();
    connect(
        selection, &QItemSelectionModel::selectionChanged, selection,
        [this](const QItemSelection& selected, const QItemSelection& deselected) {
            OnInstalledSelectionChanged(selected, deselected);
        },
        Qt::DirectConnection);
    // A reset of the list (every reveal re-reads the installed modules) drops the selection without
    // a signal; the components list has to follow all the same.
    connect(
        installedAppsWidget->model(), &QAbstractItemModel::modelReset, selection,
        [this, selection] { OnInstalledSelectionChanged(selection->selection(), {}); }, Qt::DirectConnection);

    auto* componentsSection = new QVBoxLayout;
    componentsSection->setContentsMargins(112, 0, 0, 40);
    componentsSection->addWidget(CreateListLabel(tr("Дополнительные компоненты:")), 0, Qt::AlignRight);
    additionalAppsWidget->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    additionalAppsWidget->setAccessibleName(tr("Дополнительные компоненты"));
    componentsSection->addWidget(additionalAppsWidget);

    auto* availableSection = new QVBoxLayout;
    availableSection->setSpacing(16);
    QLabel* availableLabel = CreateListLabel(tr("Доступные модули:"));
    availableLabel->setObjectName("availableModules");
    availableLabel->setAlignment(Qt::AlignRight);
    availableSection->addWidget(availableLabel);
    const QString availableName = tr("Доступные модули");
    availableTabBar = CreateTabBar(catalog.AvailableFilters(), 125, QSizePolicy::MinimumExpanding, availableName);
    connect(availableTabBar, &QTabBar::tabBarClicked, this, &TeamMainWindow::OnSelectAvailableFilter);
    connect(availableTabBar, &QTabBar::currentChanged, this, &TeamMainWindow::OnSelectAvailableFilter);
    availableSection->addWidget(availableAppsWidget, 1);
    availableAppsWidget->setObjectName("availableApps");
    availableAppsWidget->setMaximumWidth(availableTabBar->maximumWidth());
    availableAppsWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    availableAppsWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    availableAppsWidget->setAccessibleName(availableName);
    availableSection->addWidget(availableTabBar);

    checkUpdatesBox = new QCheckBox(tr("Проверять обновления"));
    connect(
        checkUpdatesBox, &QCheckBox::stateChanged, checkUpdatesBox, [this](int state) { OnCheckUpdatesChanged(state); },
        Qt::DirectConnection);
    checkUpdatesBox->setCheckState(checkUpdates ? Qt::Checked : Qt::Unchecked);
    if (checkUpdatesPolicy) {
        checkUpdatesBox->setEnabled(false);
        checkUpdatesBox->setToolTip(tr("Задано администратором"));
    }

    auto* leftColumn = new QVBoxLayout;
    leftColumn->setContentsMargins(0, 0, 0, 128);
    leftColumn->setSpacing(16);
    leftColumn->addLayout(installedSection, 0);
    leftColumn->addLayout(componentsSection, 0);
    auto* leftWidget = new QWidget;
    leftWidget->setLayout(leftColumn);
    leftWidget->setMaximumWidth(650);

    auto* rightColumn = new QVBoxLayout;
    rightColumn->setSpacing(16);
    rightColumn->addLayout(linkColumn, 1);
    rightColumn->addWidget(checkUpdatesBox, 0, Qt::AlignRight);
    rightColumn->addLayout(availableSection, 1);
    rightColumn->setAlignment(availableSection, Qt::AlignRight);

    auto* body = new QHBoxLayout;
    body->addSpacing(100);
    body->addWidget(leftWidget, 7);
    body->addStretch(1);
    body->addLayout(rightColumn, 4);

    auto* page = new QVBoxLayout;
    page->setContentsMargins(24, 0, 24, 16);
    page->addWidget(CreateHeaderLabel(catalog.Header(), "headerLabel"));
    page->addWidget(CreateHeaderLabel(catalog.SubHeader(), "subHeaderLabel"));
    page->addSpacing(16);
    page->addLayout(body, 0);
    page->addWidget(CreateCatalogTextLabel(catalog.Copyright(), "copyright"), 0, Qt::AlignLeft | Qt::AlignBottom);

    auto* central = new QWidget;
    central->setObjectName("centralWidget");
    central->setLayout(page);
    setCentralWidget(central);
    // Reading order: the left column top to bottom, then the right one.
    ChainTabOrder(QList<QWidget*>{installedTabBar, installedAppsWidget, additionalAppsWidget} + linkButtons
                  + QList<QWidget*>{checkUpdatesBox, availableAppsWidget, availableTabBar});

    if (!catalog.AvailableFilters().empty())
        availableAppsWidget->SetFilter(catalog.AvailableFilters().front().get());
    if (!catalog.InstalledFilters().empty())
        installedAppsWidget->SetFilter(catalog.InstalledFilters().front().get());
}
