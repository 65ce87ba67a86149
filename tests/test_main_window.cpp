#include "app/BackgroundPicture.h"
#include "app/MinimumWindowSize.h"
#include "app/TeamMainWindow.h"
#include "catalog/CatalogStorage.h"
#include "lists/AvailableAppsWidget.h"
#include "lists/InstalledAppsWidget.h"
#include "lists/ListModels.h"
#include "lists/StarDelegate.h"
#include "lists/UrlPushButton.h"
#include "platform/Autostart.h"
#include "support/AccessibilityRecorder.h"
#include "support/CatalogFiles.h"
#include "support/CatalogMachine.h"
#include "support/FakeScreen.h"
#include "support/HttpTestServer.h"
#include "support/MachineSetup.h"
#include "support/SingleClickStyle.h"
#include "support/TestEnvironment.h"
#include "support/UrlCatcher.h"
#include "updates/AppsDataSource.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString AutostartEntry()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart/ParvelBIM.desktop";
}

#ifdef Q_OS_WIN
// Where Windows finds the programs it starts at the user's log-on.
const QString RunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
#endif

InstalledAppsWidget* InstalledList(const TeamMainWindow& window)
{
    for (auto* list : window.findChildren<InstalledAppsWidget*>()) {
        if (dynamic_cast<StarDelegate*>(list->itemDelegate()))
            return list;
    }
    return nullptr;
}

InstalledAppsWidget* ComponentsList(const TeamMainWindow& window)
{
    for (auto* list : window.findChildren<InstalledAppsWidget*>()) {
        if (!dynamic_cast<StarDelegate*>(list->itemDelegate()))
            return list;
    }
    return nullptr;
}

AvailableAppsWidget* AvailableList(const TeamMainWindow& window)
{
    return window.findChild<AvailableAppsWidget*>("availableApps");
}

// The tab bar whose tabs carry these captions.
QTabBar* TabBar(const TeamMainWindow& window, const QStringList& captions)
{
    for (auto* bar : window.findChildren<QTabBar*>()) {
        QStringList texts;
        for (int i = 0; i < bar->count(); ++i)
            texts << bar->tabText(i);
        if (texts == captions)
            return bar;
    }
    return nullptr;
}

QStringList CategoryNames(const QJsonArray& categories)
{
    QStringList names;
    for (const QJsonValue& category : categories)
        names << category.toObject().value("name").toString();
    return names;
}

QStringList ShownIds(const QListView& list, const std::function<QString(int)>& idAt)
{
    QStringList ids;
    for (int row = 0; row < list.model()->rowCount(); ++row)
        ids << idAt(row);
    return ids;
}

QStringList ShownInstalledIds(const InstalledAppsWidget& list)
{
    return ShownIds(list, [&list](int row) { return list.AppAt(list.model()->index(row, 0)).appId; });
}

QSystemTrayIcon* TrayIcon(const TeamMainWindow& window)
{
    return window.findChild<QSystemTrayIcon*>();
}

QMenu* TrayMenu(const TeamMainWindow& window)
{
    return TrayIcon(window)->contextMenu();
}

QAction* MenuEntry(const TeamMainWindow& window, int position)
{
    return TrayMenu(window)->actions().at(position);
}

// How many pixels of the picture's area are of the kind.
int CountPixels(const QImage& picture, const QRect& area, const std::function<bool(const QColor&)>& kind)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += kind(picture.pixelColor(x, y)) ? 1 : 0;
    }
    return count;
}

// Text in the link colour, and text in grey (the page around is a light, even grey).
bool LinkBlue(const QColor& colour)
{
    return colour.blue() - colour.red() > 60;
}

bool GreyText(const QColor& colour)
{
    return colour.red() < 225 && std::abs(colour.blue() - colour.red()) < 12;
}

// What the window draws of a widget and a few pixels around it.
QImage Picture(TeamMainWindow& window, const QWidget* widget)
{
    QApplication::processEvents();
    return window.grab(QRect(widget->mapTo(&window, QPoint()), widget->size()).adjusted(-4, -4, 4, 4)).toImage();
}

QAccessibleInterface* AccessibleRow(QAbstractItemView& list, int row)
{
    return QAccessible::queryAccessibleInterface(&list)->tableInterface()->cellAt(row, 0);
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buildsAtOnceWithUpdatesOff();
    void catalogRefreshBeforeBuild_data();
    void catalogRefreshBeforeBuild();
    void secondStartWaitsForBuild();
    void noNetworkManagerOutlivesDownloads_data();
    void noNetworkManagerOutlivesDownloads();
    void layoutFacts();
    void layoutWithoutCategoriesOrButtons();
    void catalogTextsShownAsTheyAre();
    void styleRulesMatchWindow();
    void tabsSelectCategories();
    void keyboardReachesEveryControl_data();
    void keyboardReachesEveryControl();
    void arrowKeysSwitchCategories();
    void accessibleNamesInRussian();
    void selectionShowsLinkedComponents();
    void checkBoxRequestsUpdates();
    void settingsRoundTrip();
    void missingSettingsGiveDefaults();
    void favoritesKeptWhenNeverBuilt();
    void favoritesOfUnlistedModulesKept();
    void autostartEntry();
    void trayMenu();
    void trayClicksToggleVisibility();
    void revealKeepsToggledFavorites();
    void quitEntryEndsEventLoop();
    void closingOnlyHides();
    void minimumFitsScreen_data();
    void minimumFitsScreen();
    void minimumLeavesRoomForFrame();
    void storedGeometryFitsScreen_data();
    void storedGeometryFitsScreen();
    void backgroundAnchoredBottomLeft();
    void bandReachesRightEdge_data();
    void bandReachesRightEdge();
    void selectedTabStandsOut_data();
    void selectedTabStandsOut();
    void readyScaledBackgroundsMatchScaling_data();
    void readyScaledBackgroundsMatchScaling();
    void backgroundDrawnAtMinimumHeight_data();
    void backgroundDrawnAtMinimumHeight();
    void backgroundAtUncommonRatio();
    void greyRowStaysGrey_data();
    void greyRowStaysGrey();
    void enterOpensPageOnce_data();
    void enterOpensPageOnce();
    void starredRowReadsAsFavorite_data();
    void starredRowReadsAsFavorite();
    void rowsDescribedByTheirTooltips();
    void focusIsDrawn_data();
    void focusIsDrawn();
    void focusRulesLeaveUnfocusedLook();

private:
    // Marks catalog modules (of "apps" or "additional_apps") as installed, each with a real file.
    void Install(const QStringList& appIds);
    // Writes the built-in catalog, with its links pointing at the local server, as the cache.
    QByteArray CacheCatalogWithLocalLinks(QJsonObject catalog = BuiltInCatalog());
    void SetFavorite(InstalledAppsWidget& list, const QString& appId, bool favorite);

    QJsonObject builtIn;
    QString linkedModule; // an installed module that links additional components
    QString linkedComponent; // one of its components
    QString otherModule; // an installed module of another family
    QString notInstalled; // a catalogued module left uninstalled
    std::unique_ptr<QTemporaryDir> machine;
    std::unique_ptr<HttpTestServer> server;
};

void TestMainWindow::initTestCase()
{
    QCoreApplication::setOrganizationName("Parvel-Dalvex");
    QCoreApplication::setApplicationName("ParvelBIM");
    QApplication::setWindowIcon(QIcon(":/res/application.ico"));
    WebDataSource::SetTransferTimeout(3s);

    builtIn = BuiltInCatalog();
    const QJsonArray apps = builtIn.value("apps").toArray();
    QString linkedFamily;
    for (const QJsonValue& value : apps) {
        const QJsonObject app = value.toObject();
        if (linkedModule.isEmpty() && !app.value("linked_apps").toArray().isEmpty()) {
            linkedModule = app.value("app_id").toString();
            linkedComponent = app.value("linked_apps").toArray().first().toString();
            linkedFamily = app.value("family").toString();
        }
    }
    for (const QJsonValue& value : apps) {
        const QJsonObject app = value.toObject();
        if (otherModule.isEmpty() && app.value("family").toString() != linkedFamily)
            otherModule = app.value("app_id").toString();
        else if (app.value("app_id").toString() != linkedModule)
            notInstalled = app.value("app_id").toString();
    }
    QVERIFY(!linkedModule.isEmpty() && !otherModule.isEmpty() && !notInstalled.isEmpty());
}

void TestMainWindow::init()
{
    // A desktop screen; tests of smaller ones set their own.
    SetScreenArea(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040));
    QSettings().clear();
    QFile::remove(CachedCatalogFile());
    QFile::remove(AutostartEntry());
#ifdef Q_OS_WIN
    QSettings(RunKey, QSettings::NativeFormat).remove("ParvelBIM");
#endif
    machine = std::make_unique<QTemporaryDir>();
    server = std::make_unique<HttpTestServer>();
    Install({linkedModule, linkedComponent, otherModule});
}

void TestMainWindow::cleanup()
{
    server.reset();
    ClearMachineRegistry();
    machine.reset();
}

void TestMainWindow::Install(const QStringList& appIds)
{
    const QString registry = InstallCatalogModules(builtIn, appIds, machine->path());
    QVERIFY(!registry.isEmpty());
    QVERIFY(UseMachineRegistry(registry));
}

QByteArray TestMainWindow::CacheCatalogWithLocalLinks(QJsonObject catalog)
{
    catalog.insert("json_link", server->Url("/info.json").toString());
    catalog.insert("parvelIII_link", server->Url("/products.xml").toString());
    catalog.insert("parvel_dat_link", server->Url("/version.json").toString());
    const QByteArray bytes = QJsonDocument(catalog).toJson();
    WriteCatalog(bytes);
    return bytes;
}

void TestMainWindow::SetFavorite(InstalledAppsWidget& list, const QString& appId, bool favorite)
{
    QAbstractItemModel* model = list.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (list.AppAt(index).appId == appId)
            QVERIFY(model->setData(index, favorite, FavoriteRole));
    }
}

void TestMainWindow::buildsAtOnceWithUpdatesOff()
{
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;

    QVERIFY(window.isVisible());
    QVERIFY(window.centralWidget());
    QVERIFY(TrayIcon(window) && TrayIcon(window)->isVisible());
    QCOMPARE(window.minimumSize(), QSize(1100, 800));
    QCOMPARE(ShownInstalledIds(*InstalledList(window)).size(), 2);
    QCOMPARE(AvailableList(window)->model()->rowCount(), 0);
    QVERIFY(!window.findChild<QCheckBox*>()->isChecked());
}

void TestMainWindow::catalogRefreshBeforeBuild_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("stored");

    QTest::newRow("valid catalog") << "catalog" << true;
    QTest::newRow("not JSON") << "html" << false;
    QTest::newRow("JSON array") << "array" << false;
    QTest::newRow("empty object") << "empty object" << false;
    QTest::newRow("connection closed") << "closed" << false;
    QTest::newRow("no answer within the limit") << "silent" << false;
}

void TestMainWindow::catalogRefreshBeforeBuild()
{
    QFETCH(QString, reply);
    QFETCH(bool, stored);

    const QByteArray cached = CacheCatalogWithLocalLinks();
    QJsonObject downloaded = builtIn;
    downloaded.insert("header", "Новый каталог");
    const QByteArray downloadedBytes = QJsonDocument(downloaded).toJson(QJsonDocument::Compact);

    server->SetSilent("/info.json");
    TeamMainWindow window;
    QTRY_COMPARE(server->RequestCount("/info.json"), 1);
    // Nothing is shown until the catalog request has ended (or stalled for a few seconds): time for
    // a window, which must not come.
    QTest::qWait(50);
    QVERIFY(!window.isVisible());
    QVERIFY(!window.centralWidget());
    QVERIFY(!TrayIcon(window));

    if (reply == "catalog")
        server->SetReply("/info.json", 200, downloadedBytes, "application/json");
    else if (reply == "html")
        server->SetReply("/info.json", 500, "<html><body>Internal error</body></html>", "text/html");
    else if (reply == "array")
        server->SetReply("/info.json", 200, "[1]", "application/json");
    else if (reply == "empty object")
        server->SetReply("/info.json", 200, "{}", "application/json");
    else if (reply == "closed")
        server->SetClosed("/info.json");
    if (reply != "silent")
        server->AnswerWaiting("/info.json");

    QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 10000);
    QVERIFY(TrayIcon(window));
    QCOMPARE(ReadAll(CachedCatalogFile()), stored ? downloadedBytes : cached);
    const QString header = window.findChild<QLabel*>("headerLabel")->text();
    QCOMPARE(header, stored ? QString("Новый каталог") : builtIn.value("header").toString());
}

// A second start during the catalog refresh leaves the unbuilt window out of sight; the build
// brings it to the front.
void TestMainWindow::secondStartWaitsForBuild()
{
    CacheCatalogWithLocalLinks();
    server->SetSilent("/info.json");
    TeamMainWindow window;
    QTRY_COMPARE(server->RequestCount("/info.json"), 1);
    window.OnSecondStart();
    // Time for a window, which must not come.
    QTest::qWait(50);
    QVERIFY(!window.isVisible());

    server->SetReply("/info.json", 404, "");
    server->AnswerWaiting("/info.json");
    QTRY_VERIFY(window.isVisible());
    QVERIFY(window.centralWidget());
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Built, the window comes back at once.
    window.hide();
    window.OnSecondStart();
    QVERIFY(window.isVisible());
}

void TestMainWindow::noNetworkManagerOutlivesDownloads_data()
{
    QTest::addColumn<bool>("catalogStalls");

    QTest::newRow("catalog answered") << false;
    QTest::newRow("catalog download outlasting the build") << true;
}

// While a network manager lives, Qt polls the network configuration every few seconds and so
// wakes the hub sitting hidden in the tray: none may outlive the downloads of a start.
void TestMainWindow::noNetworkManagerOutlivesDownloads()
{
    QFETCH(bool, catalogStalls);

    QSettings().setValue("checkUpdates", true);
    CacheCatalogWithLocalLinks();
    server->SetReply("/products.xml", 404, "");
    server->SetReply("/version.json", 404, "");
    const auto restoreTimeout = qScopeGuard([] { WebDataSource::SetTransferTimeout(3s); });
    if (catalogStalls) {
        // Longer than the wait before the window is built from the catalog at hand.
        WebDataSource::SetTransferTimeout(6s);
        server->SetSilent("/info.json");
    } else {
        server->SetReply("/info.json", 404, "");
    }
    TeamMainWindow window;
    const auto managers = [&window] { return window.findChildren<QNetworkAccessManager*>().size(); };
    QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 10000);
    QTRY_COMPARE(server->RequestCount("/version.json"), 1);
    QCOMPARE(server->RequestCount("/products.xml"), 1);
    if (catalogStalls)
        QVERIFY(managers() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(managers(), 0, 15000);
}

void TestMainWindow::layoutFacts()
{
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QStringList installedCaptions = CategoryNames(builtIn.value("installed_categories").toArray());
    const QStringList availableCaptions = CategoryNames(builtIn.value("available_categories").toArray());
    QTabBar* installedTabs = TabBar(window, installedCaptions);
    QTabBar* availableTabs = TabBar(window, availableCaptions);
    QVERIFY(installedTabs && availableTabs);
    QCOMPARE(installedTabs->maximumWidth(), installedCaptions.size() * 150);
    QCOMPARE(availableTabs->maximumWidth(), availableCaptions.size() * 125);
    QVERIFY(!installedTabs->drawBase() && !availableTabs->drawBase());
    QCOMPARE(AvailableList(window)->maximumWidth(), availableTabs->maximumWidth());
    QCOMPARE(AvailableList(window)->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The available tabs sit below their list.
    QVERIFY(availableTabs->mapTo(&window, QPoint()).y() > AvailableList(window)->mapTo(&window, QPoint()).y());

    QCOMPARE(window.windowTitle(), QString("ТИМ PARVEL"));
    QCOMPARE(window.centralWidget()->objectName(), QString("centralWidget"));
    QCOMPARE(window.findChild<QLabel*>("headerLabel")->text(), builtIn.value("header").toString());
    QCOMPARE(window.findChild<QLabel*>("subHeaderLabel")->text(), builtIn.value("sub_header").toString());
    QCOMPARE(window.findChild<QLabel*>("copyright")->text(), builtIn.value("copyright").toString());
    QCOMPARE(window.findChild<QLabel*>("availableModules")->text(), QString("Доступные модули:"));
    QStringList listLabels;
    for (auto* label : window.findChildren<QLabel*>()) {
        if (label->property("listLabel").toBool())
            listLabels << label->text();
    }
    listLabels.sort();
    QStringList captions({"Установленные модули:", "Дополнительные компоненты:", "Доступные модули:"});
    captions.sort();
    QCOMPARE(listLabels, captions);
    QCOMPARE(window.findChild<QCheckBox*>()->text(), QString("Проверять обновления"));

    // Link buttons stand top to bottom in catalog order, all drawn as link buttons.
    auto buttons = window.findChildren<UrlPushButton*>();
    std::sort(buttons.begin(), buttons.end(), [&window](QWidget* a, QWidget* b) {
        return a->mapTo(&window, QPoint()).y() < b->mapTo(&window, QPoint()).y();
    });
    QStringList buttonTexts;
    for (auto* button : buttons) {
        buttonTexts << button->text();
        QCOMPARE(button->property("controlButton"), QVariant(false));
    }
    QStringList catalogButtons;
    for (const QJsonValue& value : builtIn.value("url_buttons").toArray())
        catalogButtons << value.toObject().value("name").toString();
    QCOMPARE(buttonTexts, catalogButtons);

    // The style sheet is the resource followed by the font rules.
    QFile styles(":/res/styles.qss");
    QVERIFY(styles.open(QIODevice::ReadOnly));
    QVERIFY(window.styleSheet().startsWith(QString::fromUtf8(styles.readAll())));
    QVERIFY(window.styleSheet().endsWith("QLabel[listLabel=true] { font-size: 18px;}"));
}

void TestMainWindow::layoutWithoutCategoriesOrButtons()
{
    QJsonObject bare = builtIn;
    bare.remove("installed_categories");
    bare.remove("available_categories");
    bare.remove("url_buttons");
    CacheCatalogWithLocalLinks(bare);
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;

    const auto bars = window.findChildren<QTabBar*>();
    QCOMPARE(bars.size(), 2);
    for (auto* bar : bars) {
        QCOMPARE(bar->count(), 0);
        QCOMPARE(bar->maximumWidth(), 0);
    }
    QVERIFY(window.findChildren<UrlPushButton*>().isEmpty());
    // Without a category every installed module is listed.
    QCOMPARE(ShownInstalledIds(*InstalledList(window)).size(), 2);
}

// Catalog texts that look like markup are shown as they are: no picture they name is read, and the
// copyright's line breaks still break lines.
void TestMainWindow::catalogTextsShownAsTheyAre()
{
    QTemporaryDir pictures;
    const QString picture = pictures.filePath("tall.png");
    QImage image(40, 600, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(picture));
    const QString markup = QString("<img src=\"%1\"> <b>ТИМ</b>").arg(picture);
    QJsonObject catalog = builtIn;
    catalog.insert("header", markup);
    catalog.insert("sub_header", markup);
    catalog.insert("copyright", markup + "\nвторая строка");
    CacheCatalogWithLocalLinks(catalog);
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;

    for (const auto& [name, key] : {std::pair("headerLabel", "header"), std::pair("subHeaderLabel", "sub_header"),
                                    std::pair("copyright", "copyright")}) {
        const QLabel* label = window.findChild<QLabel*>(name);
        QVERIFY(label);
        QCOMPARE(label->text(), catalog.value(key).toString());
        // The picture alone would make a label 600 pixels tall; the text, wrapped, takes a few lines
        // (four in the big header font on Windows, whose temporary folder has a long path).
        QVERIFY2(
            label->sizeHint().height() < image.height(),
            qPrintable(
                QString("%1: %2 pixels tall, %3 wide").arg(name).arg(label->sizeHint().height()).arg(label->width())));
    }
    const QLabel* copyright = window.findChild<QLabel*>("copyright");
    QVERIFY(copyright->sizeHint().height() >= 2 * copyright->fontMetrics().height());
}

// The style sheet selects widgets by the object names and properties the window gives them: each
// of those has a rule, and each name or property a rule selects is given to some widget.
void TestMainWindow::styleRulesMatchWindow()
{
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;

    QStringList selected;
    const QRegularExpression selector(R"((#\w+|\[\w+=\w+\])(?=[^{}]*\{))");
    for (auto match = selector.globalMatch(window.styleSheet()); match.hasNext();)
        selected << match.next().captured(1);
    QStringList given;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // Qt names some of its own parts (inside scroll areas and tab bars); the central widget's
        // name only identifies it.
        const QString name = widget->objectName();
        const bool qtPart = name.startsWith("qt_") || qobject_cast<const QTabBar*>(widget->parentWidget());
        if (!name.isEmpty() && !qtPart && widget != window.centralWidget())
            given << '#' + name;
        for (const QByteArray& property : widget->dynamicPropertyNames()) {
            if (!property.startsWith("_q_"))
                given << QString("[%1=%2]").arg(property, widget->property(property).toString());
        }
    }
    selected.removeDuplicates();
    given.removeDuplicates();
    selected.sort();
    given.sort();
    QVERIFY(!given.isEmpty());
    QCOMPARE(given, selected);
}

void TestMainWindow::tabsSelectCategories()
{
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    const QJsonArray installedCategories = builtIn.value("installed_categories").toArray();
    const QJsonArray availableCategories = builtIn.value("available_categories").toArray();
    QTabBar* installedTabs = TabBar(window, CategoryNames(installedCategories));
    QTabBar* availableTabs = TabBar(window, CategoryNames(availableCategories));
    InstalledAppsWidget* installed = InstalledList(window);
    AvailableAppsWidget* available = AvailableList(window);

    // The first installed tab is the catch-all one.
    QCOMPARE(ShownInstalledIds(*installed).size(), 2);

    // The first available tab's ids decide what the list shows.
    available->SetApps(CatalogAvailableApps());
    QStringList firstIds;
    for (const QJsonValue& id : availableCategories.first().toObject().value("apps").toArray())
        firstIds << id.toString();
    const int shown = available->model()->rowCount();
    QVERIFY(shown > 0);
    QCOMPARE(shown, firstIds.size());

    // A topical tab that names only the linked module's family.
    int topical = -1;
    for (int i = 0; i < installedCategories.size(); ++i) {
        const QJsonArray ids = installedCategories.at(i).toObject().value("apps").toArray();
        if (ids.contains(linkedModule) && !ids.contains(otherModule))
            topical = i;
    }
    QVERIFY(topical > 0);
    emit installedTabs->tabBarClicked(topical);
    QCOMPARE(ShownInstalledIds(*installed), QStringList({linkedModule}));
    // A click beside the tabs changes nothing.
    emit installedTabs->tabBarClicked(-1);
    QCOMPARE(ShownInstalledIds(*installed), QStringList({linkedModule}));
    emit installedTabs->tabBarClicked(installedTabs->count());
    QCOMPARE(ShownInstalledIds(*installed), QStringList({linkedModule}));

    // The available side's last category lists nothing ("apps" is true there).
    emit availableTabs->tabBarClicked(availableTabs->count() - 1);
    QCOMPARE(available->model()->rowCount(), 0);
    emit availableTabs->tabBarClicked(-1);
    QCOMPARE(available->model()->rowCount(), 0);
    emit availableTabs->tabBarClicked(0);
    QCOMPARE(available->model()->rowCount(), shown);
}

void TestMainWindow::keyboardReachesEveryControl_data()
{
    QTest::addColumn<bool>("listsFilled");
    QTest::newRow("components and available lists empty") << false;
    QTest::newRow("all lists filled") << true;
}

// The active window's focus starts in the installed tabs; Tab walks the left column top to bottom, then the right one, and wraps around; a list without
// rows is passed by.
void TestMainWindow::keyboardReachesEveryControl()
{
    QFETCH(bool, listsFilled);
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTabBar* installedTabs = TabBar(window, CategoryNames(builtIn.value("installed_categories").toArray()));
    QTabBar* availableTabs = TabBar(window, CategoryNames(builtIn.value("available_categories").toArray()));
    InstalledAppsWidget* installed = InstalledList(window);
    if (listsFilled) {
        for (int row = 0; row < installed->model()->rowCount(); ++row) {
            const QModelIndex index = installed->model()->index(row, 0);
            if (installed->AppAt(index).appId == linkedModule)
                installed->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        }
        AvailableList(window)->SetApps(CatalogAvailableApps());
    }
    QCOMPARE(ComponentsList(window)->model()->rowCount() > 0, listsFilled);
    QCOMPARE(AvailableList(window)->model()->rowCount() > 0, listsFilled);

    QList<QWidget*> expected{installedTabs, installed};
    if (listsFilled)
        expected << ComponentsList(window);
    auto buttons = window.findChildren<UrlPushButton*>();
    QVERIFY(!buttons.isEmpty());
    std::sort(buttons.begin(), buttons.end(), [&window](QWidget* a, QWidget* b) {
        return a->mapTo(&window, QPoint()).y() < b->mapTo(&window, QPoint()).y();
    });
    for (auto* button : buttons)
        expected << button;
    expected << window.findChild<QCheckBox*>();
    if (listsFilled)
        expected << AvailableList(window);
    expected << availableTabs << installedTabs;

    QCOMPARE(QApplication::focusWidget(), installedTabs);
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), expected.at(i));
    }
}

// A tab chosen from the keyboard filters its list as a click does.
void TestMainWindow::arrowKeysSwitchCategories()
{
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QJsonArray installedCategories = builtIn.value("installed_categories").toArray();
    QTabBar* installedTabs = TabBar(window, CategoryNames(installedCategories));
    QTabBar* availableTabs = TabBar(window, CategoryNames(builtIn.value("available_categories").toArray()));
    InstalledAppsWidget* installed = InstalledList(window);
    AvailableAppsWidget* available = AvailableList(window);
    available->SetApps(CatalogAvailableApps());
    const int firstTabRows = available->model()->rowCount();
    QVERIFY(firstTabRows > 0);

    // The available side's last category lists nothing.
    availableTabs->setFocus(Qt::TabFocusReason);
    for (int i = 1; i < availableTabs->count(); ++i)
        QTest::keyClick(availableTabs, Qt::Key_Right);
    QCOMPARE(availableTabs->currentIndex(), availableTabs->count() - 1);
    QCOMPARE(available->model()->rowCount(), 0);
    for (int i = 1; i < availableTabs->count(); ++i)
        QTest::keyClick(availableTabs, Qt::Key_Left);
    QCOMPARE(available->model()->rowCount(), firstTabRows);

    // The second installed tab lists fewer of the installed modules than the catch-all first one.
    const QJsonArray secondTab = installedCategories.at(1).toObject().value("apps").toArray();
    QStringList expected;
    for (const QString& id : {linkedModule, otherModule}) {
        if (secondTab.contains(id))
            expected << id;
    }
    QVERIFY(expected.size() < 2);
    QCOMPARE(ShownInstalledIds(*installed).size(), 2);
    installedTabs->setFocus(Qt::TabFocusReason);
    QTest::keyClick(installedTabs, Qt::Key_Right);
    QCOMPARE(installedTabs->currentIndex(), 1);
    QCOMPARE(ShownInstalledIds(*installed), expected);
}

void TestMainWindow::accessibleNamesInRussian()
{
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    const auto name = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };

    QCOMPARE(name(InstalledList(window)), QString("Установленные модули"));
    QCOMPARE(name(ComponentsList(window)), QString("Дополнительные компоненты"));
    QCOMPARE(name(AvailableList(window)), QString("Доступные модули"));
    // A tab bar is named after its current tab, with the name of the list it filters.
    QTabBar* installedTabs = TabBar(window, CategoryNames(builtIn.value("installed_categories").toArray()));
    QTabBar* availableTabs = TabBar(window, CategoryNames(builtIn.value("available_categories").toArray()));
    QCOMPARE(name(installedTabs), "Установленные модули: " + installedTabs->tabText(0));
    availableTabs->setCurrentIndex(1);
    QCOMPARE(name(availableTabs), "Доступные модули: " + availableTabs->tabText(1));
    QCOMPARE(name(window.findChild<QCheckBox*>()), QString("Проверять обновления"));
    const auto buttons = window.findChildren<UrlPushButton*>();
    QVERIFY(!buttons.isEmpty());
    for (auto* button : buttons)
        QCOMPARE(name(button), button->text());
}

void TestMainWindow::selectionShowsLinkedComponents()
{
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    InstalledAppsWidget* installed = InstalledList(window);
    InstalledAppsWidget* components = ComponentsList(window);

    QCOMPARE(components->Apps().size(), std::size_t(1));
    QCOMPARE(components->model()->rowCount(), 0);

    const auto select = [installed](const QString& appId) {
        for (int row = 0; row < installed->model()->rowCount(); ++row) {
            const QModelIndex index = installed->model()->index(row, 0);
            if (installed->AppAt(index).appId == appId)
                installed->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        }
    };
    select(linkedModule);
    QCOMPARE(ShownInstalledIds(*components), QStringList({linkedComponent}));

    select(otherModule);
    QCOMPARE(components->model()->rowCount(), 0);

    installed->selectionModel()->select(installed->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    installed->selectionModel()->clearSelection();
    QCOMPARE(components->model()->rowCount(), 0);

    // A reveal from the tray re-reads the installed list, which drops its selection: the components
    // of the module selected before go with it.
    select(linkedModule);
    QCOMPARE(ShownInstalledIds(*components), QStringList({linkedComponent}));
    emit TrayIcon(window)->activated(QSystemTrayIcon::Trigger);
    emit TrayIcon(window)->activated(QSystemTrayIcon::Trigger);
    QVERIFY(window.isVisible());
    QVERIFY(!installed->selectionModel()->hasSelection());
    QCOMPARE(components->model()->rowCount(), 0);
}

void TestMainWindow::checkBoxRequestsUpdates()
{
    CacheCatalogWithLocalLinks();
    QSettings().setValue("checkUpdates", false);
    server->SetReply("/products.xml", 200, "<Products><Product version=\"99.0.0\"/></Products>", "text/xml");
    server->SetReply("/version.json", 200, "{}", "application/json");
    TeamMainWindow window;
    auto* box = window.findChild<QCheckBox*>();
    AvailableAppsWidget* available = AvailableList(window);
    // Time for an update check, which must not come.
    QTest::qWait(50);
    QCOMPARE(server->RequestCount("/products.xml"), 0);
    QCOMPARE(server->RequestCount("/info.json"), 0);

    box->setChecked(true);
    QCOMPARE(QSettings().value("checkUpdates"), QVariant(true));
    // The two requests go out together and may arrive in either order.
    QTRY_COMPARE(server->RequestCount("/version.json"), 1);
    QTRY_COMPARE(server->RequestCount("/products.xml"), 1);
    QTRY_VERIFY(available->model()->rowCount() > 0);
    // Turning the box on does not download the catalog again.
    QCOMPARE(server->RequestCount("/info.json"), 0);

    box->setChecked(false);
    QCOMPARE(QSettings().value("checkUpdates"), QVariant(false));
    // Time for another update check, which must not come.
    QTest::qWait(100);
    QCOMPARE(server->RequestCount("/products.xml"), 1);
    QCOMPARE(server->RequestCount("/version.json"), 1);
}

void TestMainWindow::settingsRoundTrip()
{
    QSettings().setValue("checkUpdates", false);
    QRect geometry;
    {
        TeamMainWindow window;
        InstalledAppsWidget* installed = InstalledList(window);
        QVERIFY(!installed->Apps().at(0).isFavorite && !installed->Apps().at(1).isFavorite);
        SetFavorite(*installed, otherModule, true);
        SetFavorite(*installed, linkedModule, true);
        window.setGeometry(60, 70, 1234, 876);
        geometry = window.geometry();
    }
    QStringList expected({linkedModule, otherModule});
    expected.sort();
    QCOMPARE(QSettings().value("favoriteIds").toStringList(), expected);
    QCOMPARE(QSettings().value("checkUpdates"), QVariant(false));
    QVERIFY(!QSettings().value("geometry").toByteArray().isEmpty());
    QVERIFY(QSettings().contains("windowState"));

    TeamMainWindow window;
    QCOMPARE(window.geometry().size(), geometry.size());
    for (const LocalAppModel& app : InstalledList(window)->Apps())
        QVERIFY(app.isFavorite);
    QVERIFY(!window.findChild<QCheckBox*>()->isChecked());
}

void TestMainWindow::missingSettingsGiveDefaults()
{
    CacheCatalogWithLocalLinks();
    server->SetReply("/info.json", 404, "");
    TeamMainWindow window;
    QTRY_VERIFY(window.isVisible());

    QVERIFY(window.findChild<QCheckBox*>()->isChecked());
    QCOMPARE(server->RequestCount("/info.json"), 1);
    QVERIFY(window.width() >= 1100 && window.height() >= 800);
    for (const LocalAppModel& app : InstalledList(window)->Apps())
        QVERIFY(!app.isFavorite);
}

void TestMainWindow::favoritesKeptWhenNeverBuilt()
{
    CacheCatalogWithLocalLinks();
    server->SetSilent("/info.json");
    QSettings().setValue("favoriteIds", QStringList({notInstalled}));
    {
        TeamMainWindow window;
        QTRY_COMPARE(server->RequestCount("/info.json"), 1);
    }
    QCOMPARE(QSettings().value("favoriteIds").toStringList(), QStringList({notInstalled}));
    // The download still running when the window went away ends without touching it.
    server->SetReply("/info.json", 200, CacheCatalogWithLocalLinks(), "application/json");
    server->AnswerWaiting("/info.json");
    // Time for the answer to arrive; nothing may take it (the sanitizers would catch it).
    QTest::qWait(200);
}

// A start that lists none of the favourites (the registry unreadable this once, say) keeps them all,
// through a reveal and the exit; a listed module the user unstars leaves the list.
void TestMainWindow::favoritesOfUnlistedModulesKept()
{
    QSettings().setValue("checkUpdates", false);
    QStringList stored({linkedModule, notInstalled, otherModule, "not-in-the-catalog"});
    stored.sort();
    QSettings().setValue("favoriteIds", stored);
    // One run in which the machine shows none of them, as with an unreadable registry.
    Install({});
    {
        TeamMainWindow window;
        QVERIFY(InstalledList(window)->Apps().empty());
        emit TrayIcon(window)->activated(QSystemTrayIcon::Trigger);
        emit TrayIcon(window)->activated(QSystemTrayIcon::Trigger);
        QCOMPARE(QSettings().value("favoriteIds").toStringList(), stored);
    }
    QCOMPARE(QSettings().value("favoriteIds").toStringList(), stored);

    Install({linkedModule, linkedComponent, otherModule});
    {
        TeamMainWindow window;
        InstalledAppsWidget* installed = InstalledList(window);
        QCOMPARE(installed->Apps().size(), std::size_t(2));
        for (const LocalAppModel& app : installed->Apps())
            QVERIFY(app.isFavorite);
        SetFavorite(*installed, linkedModule, false);
    }
    stored.removeOne(linkedModule);
    QCOMPARE(QSettings().value("favoriteIds").toStringList(), stored);
}

void TestMainWindow::autostartEntry()
{
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    QAction* autostart = MenuEntry(window, 2);
    QCOMPARE(autostart->text(), QString("Запускать при старте системы"));
    QVERIFY(autostart->isCheckable());

    emit TrayMenu(window)->aboutToShow();
    QVERIFY(!autostart->isChecked());

    autostart->trigger();
#ifdef Q_OS_WIN
    QCOMPARE(QSettings(RunKey, QSettings::NativeFormat).value("ParvelBIM").toString(),
             '"' + QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) + '"');
    emit TrayMenu(window)->aboutToShow();
    QVERIFY(autostart->isChecked());

    autostart->trigger();
    QVERIFY(!QSettings(RunKey, QSettings::NativeFormat).contains("ParvelBIM"));
    QVERIFY(!IsAutostartEnabled());

    // Changes from outside show at the next opening of the menu.
    QSettings(RunKey, QSettings::NativeFormat).setValue("ParvelBIM", "\"C:\\elsewhere\\ParvelBIM.exe\"");
    emit TrayMenu(window)->aboutToShow();
    QVERIFY(autostart->isChecked());
    QSettings(RunKey, QSettings::NativeFormat).remove("ParvelBIM");
    emit TrayMenu(window)->aboutToShow();
    QVERIFY(!autostart->isChecked());
#else
    QVERIFY(QFile::exists(AutostartEntry()));
    const QString entry = QString::fromUtf8(ReadAll(AutostartEntry()));
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    QVERIFY(entry.contains("\nType=Application\n"));
    QVERIFY(entry.contains("\nName=ParvelBIM\n"));
    QVERIFY(entry.contains("\nExec=\"" + QCoreApplication::applicationFilePath() + "\"\n"));
    emit TrayMenu(window)->aboutToShow();
    QVERIFY(autostart->isChecked());

    autostart->trigger();
    QVERIFY(!QFile::exists(AutostartEntry()));
    QVERIFY(!IsAutostartEnabled());

    // Changes from outside show at the next opening of the menu.
    QFile other(AutostartEntry());
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("[Desktop Entry]\nType=Application\nName=ParvelBIM\nExec=\"/opt/elsewhere/ParvelBIM\"\n");
    other.close();
    emit TrayMenu(window)->aboutToShow();
    QVERIFY(autostart->isChecked());

    QVERIFY(other.open(QIODevice::Append));
    other.write("Hidden=true\n");
    other.close();
    emit TrayMenu(window)->aboutToShow();
    QVERIFY(!autostart->isChecked());
#endif
}

void TestMainWindow::trayMenu()
{
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    const QList<QAction*> entries = TrayMenu(window)->actions();
    QCOMPARE(entries.size(), 5);
    QVERIFY(entries.at(1)->isSeparator() && entries.at(3)->isSeparator());
    QCOMPARE(entries.at(4)->text(), QString("Выход"));

    emit TrayMenu(window)->aboutToShow();
    QCOMPARE(entries.at(0)->text(), QString("Скрыть"));
    entries.at(0)->trigger();
    QVERIFY(window.isHidden());

    emit TrayMenu(window)->aboutToShow();
    QCOMPARE(entries.at(0)->text(), QString("Показать"));
    entries.at(0)->trigger();
    QVERIFY(window.isVisible());
}

void TestMainWindow::trayClicksToggleVisibility()
{
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    QSystemTrayIcon* icon = TrayIcon(window);

    for (const auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick,
                              QSystemTrayIcon::Unknown}) {
        emit icon->activated(reason);
        QVERIFY(window.isVisible());
    }

    emit icon->activated(QSystemTrayIcon::Trigger);
    QVERIFY(window.isHidden());
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(window.isHidden());
    emit icon->activated(QSystemTrayIcon::Trigger);
    QVERIFY(window.isVisible());

    // A minimised window counts as visible: the first click hides it, the next restores it.
    window.showMinimized();
    QVERIFY(window.isMinimized());
    emit icon->activated(QSystemTrayIcon::Trigger);
    QVERIFY(window.isHidden());
    emit icon->activated(QSystemTrayIcon::Trigger);
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
}

void TestMainWindow::revealKeepsToggledFavorites()
{
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    InstalledAppsWidget* installed = InstalledList(window);
    SetFavorite(*installed, otherModule, true);

    // A module installed meanwhile appears at the reveal, which re-reads the machine.
    Install({linkedModule, linkedComponent, otherModule, notInstalled});
    emit TrayIcon(window)->activated(QSystemTrayIcon::Trigger);
    emit TrayIcon(window)->activated(QSystemTrayIcon::Trigger);

    QCOMPARE(installed->Apps().size(), std::size_t(3));
    for (const LocalAppModel& app : installed->Apps())
        QCOMPARE(app.isFavorite, app.appId == otherModule);
}

void TestMainWindow::quitEntryEndsEventLoop()
{
    QSettings().setValue("checkUpdates", false);
    auto window = std::make_unique<TeamMainWindow>();
    SetFavorite(*InstalledList(*window), linkedModule, true);

    QEventLoop loop;
    QTimer::singleShot(0, MenuEntry(*window, 4), &QAction::trigger);
    QTimer watchdog;
    bool timedOut = false;
    connect(&watchdog, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    watchdog.start(5000);
    loop.exec();
    QVERIFY(!timedOut);

    window.reset();
    QCOMPARE(QSettings().value("favoriteIds").toStringList(), QStringList({linkedModule}));
}

// Hidden, the window also empties Qt's pixmap cache, whose ageing timer would otherwise wake the
// hub in the tray for a minute or more.
void TestMainWindow::closingOnlyHides()
{
    QSettings().setValue("checkUpdates", false);
    QPointer<TeamMainWindow> window = new TeamMainWindow;
    QVERIFY(window->isVisible());
    const QPixmapCache::Key drawn = QPixmapCache::insert(QPixmap(16, 16));
    QPixmap found;
    QVERIFY(QPixmapCache::find(drawn, &found));
    QVERIFY(window->close());
    QCoreApplication::processEvents();
    QVERIFY(window);
    QVERIFY(window->isHidden());
    QVERIFY(TrayIcon(*window)->isVisible());
    QVERIFY(!QPixmapCache::find(drawn, &found));
    delete window;
}

void TestMainWindow::minimumFitsScreen_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("minimum");

    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1040) << QSize(1100, 800);
    // The offscreen platform's frame adds 2 pixels on every side.
    QTest::newRow("1366x768 laptop") << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 728) << QSize(1100, 724);
    QTest::newRow("1920x1080 at 150 %, panel on the left")
        << QRect(0, 0, 1280, 720) << QRect(48, 0, 1232, 720) << QSize(1100, 716);
    QTest::newRow("1920x1080 at 150 %") << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 680) << QSize(1100, 676);
    QTest::newRow("1024x600 netbook") << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 576) << QSize(1020, 572);
}

// On a screen smaller than the usual minimum the window fits it, and at that size every control
// still has room, none pushed past the window's edges.
void TestMainWindow::minimumFitsScreen()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(QSize, minimum);
    SetScreenArea(screen, available);
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    // The rows hold the minimum within the offscreen platform's frame of 2 pixels on every side;
    // where the screen bounds it, a thicker frame (Windows' title bar) takes its excess off.
    const QMargins frame = window.windowHandle()->frameMargins();
    const auto fitted = [](int value, int usual, int excess) { return value == usual ? usual : value - excess; };
    minimum = QSize(fitted(minimum.width(), 1100, frame.left() + frame.right() - 4),
                    fitted(minimum.height(), 800, frame.top() + frame.bottom() - 4));
    QCOMPARE(window.minimumSize(), minimum);

    window.resize(minimum);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), minimum);
    QVERIFY2(window.centralWidget()->minimumSizeHint().boundedTo(minimum) == window.centralWidget()->minimumSizeHint(),
             qPrintable(QString("the content needs %1x%2 within %3x%4")
                            .arg(window.centralWidget()->minimumSizeHint().width())
                            .arg(window.centralWidget()->minimumSizeHint().height())
                            .arg(window.centralWidget()->width())
                            .arg(window.centralWidget()->height())));
    QList<QWidget*> controls{window.findChild<QLabel*>("copyright"), window.findChild<QCheckBox*>()};
    for (auto* bar : window.findChildren<QTabBar*>())
        controls << bar;
    for (auto* button : window.findChildren<UrlPushButton*>())
        controls << button;
    for (QWidget* control : controls) {
        const QRect place(control->mapTo(&window, QPoint()), control->size());
        QVERIFY2(window.rect().contains(place), qPrintable(control->metaObject()->className()));
        QVERIFY(control->height() >= control->minimumSizeHint().height());
    }
}

void TestMainWindow::minimumLeavesRoomForFrame()
{
    QCOMPARE(MinimumWindowSize(QSize(1366, 728), QMargins(1, 30, 1, 1)), QSize(1100, 697));
    QCOMPARE(MinimumWindowSize(QSize(1000, 700), QMargins(8, 31, 8, 8)), QSize(984, 661));
    QCOMPARE(MinimumWindowSize(QSize(2560, 1400), QMargins(8, 31, 8, 8)), QSize(1100, 800));
}

void TestMainWindow::storedGeometryFitsScreen_data()
{
    QTest::addColumn<QRect>("stored"); // the frame and normal geometry in the settings
    QTest::addColumn<QRect>("expected"); // the window's frame once shown; empty: within the screen's usable area
    QTest::addColumn<int>("state"); // stored as maximized or full screen

    QTest::newRow("fits") << QRect(60, 70, 1234, 876) << QRect(60, 70, 1234, 876) << int(Qt::WindowNoState);
    QTest::newRow("2e9 x 2e9") << QRect(0, 0, 2000000000, 2000000000) << QRect() << int(Qt::WindowNoState);
    QTest::newRow("100,000 x 100,000") << QRect(10, 10, 100000, 100000) << QRect() << int(Qt::WindowNoState);
    QTest::newRow("taller than the screen") << QRect(100, 0, 1200, 5000) << QRect() << int(Qt::WindowNoState);
    QTest::newRow("far off the screen") << QRect(50000, -50000, 1200, 900) << QRect() << int(Qt::WindowNoState);
    QTest::newRow("far off, huge") << QRect(-2000000000, -2000000000, 2000000000, 2000000000) << QRect()
                                   << int(Qt::WindowNoState);
    QTest::newRow("maximized, 32767 x 32767") << QRect(0, 0, 32767, 32767) << QRect() << int(Qt::WindowMaximized);
    QTest::newRow("full screen, far off, huge")
        << QRect(-2000000000, -2000000000, 2000000000, 2000000000) << QRect() << int(Qt::WindowFullScreen);
}

// Whatever the settings say, the window comes up within the screen's usable area, no smaller than
// its minimum, and leaves its geometry fitted for the next start. A maximized or full-screen
// window's normal geometry, which it takes when restored, is fitted as well.
void TestMainWindow::storedGeometryFitsScreen()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, expected);
    QFETCH(int, state);
    // The window inside the stored frame, as the platform draws frames.
    QMargins frame;
    {
        QWidget probe;
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        frame = probe.windowHandle()->frameMargins();
    }
    QByteArray geometry;
    {
        QDataStream stream(&geometry, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_4_0);
        // Qt 5's layout of a saved geometry: frame, normal geometry, screen, maximized, full
        // screen, screen width, client geometry.
        stream << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << stored << stored.marginsRemoved(frame) << qint32(0)
               << quint8(state == Qt::WindowMaximized) << quint8(state == Qt::WindowFullScreen) << qint32(1920)
               << stored.marginsRemoved(frame);
    }
    QSettings().setValue("geometry", geometry);
    QSettings().setValue("checkUpdates", false);
    const QRect available(0, 0, 1920, 1040);
    const auto fitted = [&available](const TeamMainWindow& window) {
        const QRect frame = window.frameGeometry();
        const QRect normal = window.normalGeometry();
        return QString("frame %1,%2 %3x%4, normal %5,%6 %7x%8")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(normal.x())
            .arg(normal.y())
            .arg(normal.width())
            .arg(normal.height())
            .toUtf8();
    };
    {
        TeamMainWindow window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(int(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)), state);
        const QRect frame = window.frameGeometry();
        // A maximized or full-screen window covers what the platform gives it, its frame hanging off
        // the screen on Windows; only its normal geometry, taken when it is restored, is the hub's.
        if (expected.isEmpty())
            QVERIFY2((state != Qt::WindowNoState || available.contains(frame))
                         && available.contains(window.normalGeometry()),
                     fitted(window));
        else
            QCOMPARE(frame, expected);
        // A maximized window takes the size the platform gives it.
        if (state == Qt::WindowNoState)
            QVERIFY(window.width() >= window.minimumWidth() && window.height() >= window.minimumHeight());
        else
            QVERIFY(window.normalGeometry().width() >= window.minimumWidth());
    }
    QDataStream saved(QSettings().value("geometry").toByteArray());
    saved.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    QRect savedFrame, savedNormal;
    saved >> magic >> major >> minor >> savedFrame >> savedNormal;
    QVERIFY(available.contains(savedNormal));
    TeamMainWindow again;
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QVERIFY2((state != Qt::WindowNoState || available.contains(again.frameGeometry()))
                 && available.contains(again.normalGeometry()),
             fitted(again));
}

void TestMainWindow::backgroundAnchoredBottomLeft()
{
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    window.resize(1200, 1000);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage picture = window.grab().toImage();
    const QColor page(243, 243, 243);

    // The picture keeps the minimum height and sits on the bottom edge, starting at the left.
    QCOMPARE(picture.pixelColor(4, window.height() - 800 - 4), page);
    const QColor band = picture.pixelColor(4, window.height() - 800 + 4);
    QVERIFY2(band.blue() > 150 && band.red() < 60, qPrintable(band.name()));
    QCOMPARE(picture.pixelColor(4, window.height() - 4), band);
}

void TestMainWindow::bandReachesRightEdge_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("minimum width") << 1100;
    QTest::newRow("wide window") << 1900;
}

void TestMainWindow::bandReachesRightEdge()
{
    QFETCH(int, width);
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    window.resize(width, 800);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage picture = window.grab().toImage();

    // Below the copyright, along the bottom edge, the band is the same from the left to the right edge.
    const QColor band = picture.pixelColor(4, window.height() - 4);
    QVERIFY2(band.blue() > 150 && band.red() < 60, qPrintable(band.name()));
    for (const int x : {window.width() / 2, window.width() - 30, window.width() - 1})
        QCOMPARE(picture.pixelColor(x, window.height() - 4), band);
    // Its top edge runs level to the right edge too (left of everything the window lays out).
    const auto bandTop = [&](int x) {
        int y = window.height() - 200;
        while (y < window.height() && picture.pixelColor(x, y) != band)
            ++y;
        return y;
    };
    QVERIFY(bandTop(90) < window.height() - 100);
    QVERIFY(std::abs(bandTop(window.width() - 1) - bandTop(90)) <= 1);
}

void TestMainWindow::selectedTabStandsOut_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("lastTab");
    QTest::newRow("minimum size, first tab") << QSize(1100, 800) << false;
    QTest::newRow("minimum size, last tab") << QSize(1100, 800) << true;
    QTest::newRow("wide window, first tab") << QSize(1900, 1000) << false;
}

// The selected tab's colour differs clearly from the pixels around it, wherever the tabs sit.
void TestMainWindow::selectedTabStandsOut()
{
    QFETCH(QSize, size);
    QFETCH(bool, lastTab);
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    window.resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    for (QTabBar* bar : window.findChildren<QTabBar*>()) {
        bar->setCurrentIndex(lastTab ? bar->count() - 1 : 0);
        QApplication::processEvents();
        const QImage picture = window.grab().toImage();
        const QRect tab = bar->tabRect(bar->currentIndex()).translated(bar->mapTo(&window, QPoint()));
        const QColor fill = picture.pixelColor(tab.left() + 3, tab.center().y());
        QCOMPARE(fill, QColor(1, 101, 175));
        for (const QPoint& around : {QPoint(tab.left() + 3, tab.top() - 2), QPoint(tab.left() - 2, tab.center().y()),
                                     QPoint(tab.left() + 3, tab.bottom() + 2)}) {
            const QColor colour = picture.pixelColor(around);
            const int difference = std::abs(colour.red() - fill.red()) + std::abs(colour.green() - fill.green())
                                   + std::abs(colour.blue() - fill.blue());
            QVERIFY2(difference > 150,
                     qPrintable(
                         QString("%1 beside the tab at (%2, %3)").arg(colour.name()).arg(around.x()).arg(around.y())));
        }
    }
}

void TestMainWindow::readyScaledBackgroundsMatchScaling_data()
{
    QTest::addColumn<QString>("ready");
    QTest::addColumn<QString>("original");
    QTest::addColumn<int>("height");
    QTest::newRow("ratio 1") << ":/res/bg-800.png"
                             << ":/res/bg.png" << 800;
    for (const int height : {833, 1000, 1200, 1400, 1600})
        QTest::newRow(qPrintable(QString("height %1").arg(height)))
            << QString(":/res/bg-%1.png").arg(height) << ":/res/bg@2x.png" << height;
}

// The copies shipped for the usual heights hold exactly the pixels that scaling would give.
void TestMainWindow::readyScaledBackgroundsMatchScaling()
{
    QFETCH(QString, ready);
    QFETCH(QString, original);
    QFETCH(int, height);
    const auto format = QImage::Format_ARGB32_Premultiplied;
    QImage expected = QImage(original).scaledToHeight(height, Qt::SmoothTransformation).convertToFormat(format);
    // Qt marks a picture read from an "@2x" file as drawn at ratio 2; only the pixels matter here.
    expected.setDevicePixelRatio(1);
    QCOMPARE(QImage(ready).convertToFormat(format), expected);
}

void TestMainWindow::backgroundDrawnAtMinimumHeight_data()
{
    QTest::addColumn<qreal>("ratio");
    // The ratios of screens at 96, 100, 120, 144, 168 and 192 dots per inch.
    for (const int dpi : {96, 100, 120, 144, 168, 192})
        QTest::newRow(qPrintable(QString("%1 dpi").arg(dpi))) << dpi / 96.0;
}

// Drawn at the screen's ratio, on the bottom edge of an area wider than it, the picture gives
// exactly the pixels of the whole scaled picture, at the window's minimum height, and its bottom
// band goes on to the right edge.
void TestMainWindow::backgroundDrawnAtMinimumHeight()
{
    QFETCH(qreal, ratio);
    const int target = static_cast<int>(800 * ratio);
    const QString original = ratio > 1 ? ":/res/bg@2x.png" : ":/res/bg.png";
    const auto format = QImage::Format_ARGB32_Premultiplied;
    QImage expected = QImage(original).scaledToHeight(target, Qt::SmoothTransformation).convertToFormat(format);
    expected.setDevicePixelRatio(1);

    // An area taller and wider than the picture, in device-independent pixels.
    const QSize size(qCeil(expected.width() / ratio) + 40, 820);
    QImage drawn(qCeil(size.width() * ratio), qRound(size.height() * ratio), format);
    drawn.fill(Qt::transparent);
    drawn.setDevicePixelRatio(ratio);
    BackgroundPicture background;
    {
        QPainter painter(&drawn);
        background.Draw(painter, size, target, ratio);
    }
    drawn.setDevicePixelRatio(1);
    const int top = drawn.height() - target;
    QCOMPARE(drawn.copy(0, top, expected.width(), target), expected);
    QImage above(drawn.width(), top, format);
    above.fill(Qt::transparent);
    QCOMPARE(drawn.copy(0, 0, drawn.width(), top), above);
    const int bottom = drawn.height() - 1;
    QVERIFY(qAlpha(drawn.pixel(expected.width() - 1, bottom)) > 0);
    for (int x = expected.width(); x < drawn.width(); ++x)
        QCOMPARE(drawn.pixel(x, bottom), drawn.pixel(expected.width() - 1, bottom));

    // Asked again for the same target, the same pixmap comes back.
    const qint64 scaled = background.Scaled(target, ratio).cacheKey();
    QCOMPARE(background.Scaled(target, ratio).cacheKey(), scaled);
}

// A height without a ready copy is scaled from the nearest taller one: the same picture, within
// the rounding of two scalings.
void TestMainWindow::backgroundAtUncommonRatio()
{
    const qreal ratio = 1.1;
    const int target = static_cast<int>(800 * ratio);
    const auto format = QImage::Format_ARGB32_Premultiplied;
    const QImage expected =
        QImage(":/res/bg@2x.png").scaledToHeight(target, Qt::SmoothTransformation).convertToFormat(format);

    BackgroundPicture background;
    QImage drawn(expected.size(), format);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        painter.drawPixmap(0, 0, background.Scaled(target, ratio));
    }
    int worst = 0;
    qint64 differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = expected.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            const int difference = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                             std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            worst = std::max(worst, difference);
            differing += difference > 8 ? 1 : 0;
        }
    }
    // Only the edges of shapes, a pixel wide, may blend differently.
    QVERIFY2(differing < qint64(expected.width() + expected.height()) * 4, qPrintable(QString::number(differing)));
    QVERIFY2(worst < 160, qPrintable(QString::number(worst)));
}

// The grey of a module whose installed copy is as new stays under the pointer, after a click and on
// the focused list's current row, while the other rows keep the link colour.
void TestMainWindow::greyRowStaysGrey_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("under the pointer") << "pointer";
    QTest::newRow("clicked, pointer resting on it") << "click";
    QTest::newRow("current row of the focused list") << "focus";
}

void TestMainWindow::greyRowStaysGrey()
{
    QFETCH(QString, state);
    UrlCatcher catcher({"http", "https"});
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    AvailableAppsWidget* available = AvailableList(window);
    available->SetApps(CatalogAvailableApps());
    int grey = -1;
    int link = -1;
    for (int row = 0; row < available->model()->rowCount(); ++row)
        (available->model()->index(row, 0).data(Qt::ForegroundRole).isValid() ? grey : link) = row;
    QVERIFY(grey >= 0 && link >= 0);

    for (const int row : {grey, link}) {
        const QModelIndex index = available->model()->index(row, 0);
        const QRect rect = available->visualRect(index);
        if (state == "pointer") {
            QTest::mouseMove(available->viewport(), rect.center());
        } else if (state == "click") {
            QTest::mouseClick(available->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseMove(available->viewport(), rect.center() + QPoint(1, 0));
        } else {
            available->setFocus(Qt::TabFocusReason);
            available->setCurrentIndex(index);
        }
        const QImage picture = Picture(window, available);
        // The text, inside the focus ring of the current row.
        const QRect area =
            rect.translated(available->viewport()->mapTo(available, QPoint()) + QPoint(4, 4)).adjusted(4, 4, -4, -4);
        const int blue = CountPixels(picture, area, LinkBlue);
        const int greyText = CountPixels(picture, area, GreyText);
        if (row == grey) {
            QVERIFY2(blue == 0 && greyText > 50, qPrintable(QString("%1 blue, %2 grey").arg(blue).arg(greyText)));
        } else {
            QVERIFY2(blue > 50, qPrintable(QString("%1 blue").arg(blue)));
        }
    }
}

void TestMainWindow::enterOpensPageOnce_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("singleClickStyle");
    for (const bool single : {false, true}) {
        const char* style = single ? "style activating on a single click" : "default style";
        QTest::addRow("Return, %s", style) << "Return" << single;
        QTest::addRow("keypad Enter, %s", style) << "Enter" << single;
        QTest::addRow("click, %s", style) << "click" << single;
    }
}

// Return and Enter on the current available row open its page as a click does, once each.
void TestMainWindow::enterOpensPageOnce()
{
    QFETCH(QString, input);
    QFETCH(bool, singleClickStyle);
    UrlCatcher catcher({"http", "https"});
    SingleClickStyle style;
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    AvailableAppsWidget* available = AvailableList(window);
    available->SetApps(CatalogAvailableApps());
    if (singleClickStyle)
        available->setStyle(&style);
    QSignalSpy activated(available, &QAbstractItemView::activated);

    // Focus puts the first row current; the arrow moves on to the second.
    available->setFocus(Qt::TabFocusReason);
    QTest::keyClick(available, Qt::Key_Down);
    const QModelIndex current = available->currentIndex();
    QCOMPARE(current.row(), 1);
    const QUrl page = current.data(UrlRole).toUrl();
    QVERIFY(page.isValid());

    if (input == "click")
        QTest::mouseClick(available->viewport(), Qt::LeftButton, {}, available->visualRect(current).center());
    else
        QTest::keyClick(available, input == "Return" ? Qt::Key_Return : Qt::Key_Enter,
                        input == "Return" ? Qt::NoModifier : Qt::KeypadModifier);
    QCOMPARE(catcher.opened, QList<QUrl>({page}));
    // The style is in effect: a click also activates the row.
    if (input == "click")
        QCOMPARE(activated.count(), singleClickStyle ? 1 : 0);
}

void TestMainWindow::starredRowReadsAsFavorite_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::newRow("Space") << true;
    QTest::newRow("click on the star") << false;
}

// A favourite's accessible name says so, and a toggle of its star tells an assistive technology
// that the row's name has changed.
void TestMainWindow::starredRowReadsAsFavorite()
{
    QFETCH(bool, keyboard);
    QSettings().setValue("favoriteIds", QStringList({otherModule}));
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    InstalledAppsWidget* installed = InstalledList(window);
    QCOMPARE(installed->model()->rowCount(), 2);

    const AccessibilityRecorder recorder;

    const QModelIndex plain =
        installed->model()->index(installed->AppAt(installed->model()->index(0, 0)).isFavorite ? 1 : 0, 0);
    const QModelIndex favorite = installed->model()->index(1 - plain.row(), 0);
    const QString plainText = plain.data().toString();
    const QString favoriteText = favorite.data().toString();
    QCOMPARE(AccessibleRow(*installed, plain.row())->text(QAccessible::Name), plainText);
    QCOMPARE(AccessibleRow(*installed, favorite.row())->text(QAccessible::Name), favoriteText + ", в избранном");

    const auto toggle = [&] {
        if (keyboard) {
            QTest::keyClick(installed, Qt::Key_Space);
        } else {
            const QRect row = installed->visualRect(plain);
            QTest::mouseClick(installed->viewport(), Qt::LeftButton, {}, row.topRight() + QPoint(-3, 3));
        }
    };
    if (keyboard) {
        installed->setFocus(Qt::TabFocusReason);
        installed->setCurrentIndex(plain);
    }
    toggle();
    QVERIFY(plain.data(FavoriteRole).toBool());
    QAccessibleInterface* row = AccessibleRow(*installed, plain.row());
    QCOMPARE(row->text(QAccessible::Name), plainText + ", в избранном");
    QCOMPARE(recorder.Count(QAccessible::NameChanged, row), 1);

    toggle();
    QVERIFY(!plain.data(FavoriteRole).toBool());
    QCOMPARE(row->text(QAccessible::Name), plainText);
    QCOMPARE(recorder.Count(QAccessible::NameChanged, row), 2);
}

// A screen reader finds a module's catalog tooltip as the row's description, as plain text.
void TestMainWindow::rowsDescribedByTheirTooltips()
{
    QJsonObject catalog = builtIn;
    QJsonArray apps = catalog.value("apps").toArray();
    QHash<QString, QString> tooltips;
    for (int i = 0; i < apps.size(); ++i) {
        QJsonObject app = apps.at(i).toObject();
        if (i % 2 == 0)
            app.insert("tooltip", "<b>" + app.value("tooltip").toString() + "</b> & <i>ещё</i>");
        tooltips.insert(app.value("app_name").toString(), app.value("tooltip").toString());
        apps[i] = app;
    }
    catalog.insert("apps", apps);
    CacheCatalogWithLocalLinks(catalog);
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    AvailableList(window)->SetApps(CatalogAvailableApps());

    int rows = 0;
    for (QListView* list : std::initializer_list<QListView*>{InstalledList(window), AvailableList(window)}) {
        for (int row = 0; row < list->model()->rowCount(); ++row, ++rows) {
            const QString name = list->model()->index(row, 0).data(NameRole).toString();
            QVERIFY(tooltips.contains(name));
            QCOMPARE(AccessibleRow(*list, row)->text(QAccessible::Description), tooltips.value(name));
        }
    }
    QVERIFY(rows > 4);
}

void TestMainWindow::focusIsDrawn_data()
{
    QTest::addColumn<QString>("control");
    for (const char* control : {"link button", "check box", "installed tabs", "available tabs", "available list"})
        QTest::newRow(control) << control;
}

// Each kind of control looks different while it has the keyboard focus.
void TestMainWindow::focusIsDrawn()
{
    QFETCH(QString, control);
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    AvailableList(window)->SetApps(CatalogAvailableApps());
    QWidget* widget = nullptr;
    if (control == "link button")
        widget = window.findChildren<UrlPushButton*>().value(0);
    else if (control == "check box")
        widget = window.findChild<QCheckBox*>();
    else if (control == "installed tabs")
        widget = TabBar(window, CategoryNames(builtIn.value("installed_categories").toArray()));
    else if (control == "available tabs")
        widget = TabBar(window, CategoryNames(builtIn.value("available_categories").toArray()));
    else
        widget = AvailableList(window);
    QVERIFY(widget);

    InstalledList(window)->setFocus(Qt::TabFocusReason);
    const QImage unfocused = Picture(window, widget);
    widget->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), widget);
    const QImage focused = Picture(window, widget);
    int differing = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x)
            differing += focused.pixel(x, y) != unfocused.pixel(x, y) ? 1 : 0;
    }
    QVERIFY2(differing > 20, qPrintable(QString("%1 pixels differ").arg(differing)));
    // In a list, a ring of the hub's blue (that of the band behind, too) marks the current row.
    const auto ring = [](const QColor& colour) { return colour == QColor(1, 101, 175); };
    if (control == "available list") {
        const int added = CountPixels(focused, focused.rect(), ring) - CountPixels(unfocused, unfocused.rect(), ring);
        QVERIFY2(added > 2 * widget->width() - 20, qPrintable(QString("%1 pixels of the ring").arg(added)));
    }
}

// The focus rules draw only on focused controls: without them, a window without focus looks the same.
void TestMainWindow::focusRulesLeaveUnfocusedLook()
{
    QSettings().setValue("checkUpdates", false);
    TeamMainWindow window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    AvailableList(window)->SetApps(CatalogAvailableApps());
    InstalledList(window)->setCurrentIndex(InstalledList(window)->model()->index(0, 0));
    QApplication::focusWidget()->clearFocus();
    const QImage withRules = window.grab().toImage();

    const QString sheet = window.styleSheet();
    QString withoutFocus = sheet;
    withoutFocus.remove(QRegularExpression(R"([^{}]*:focus[^{}]*\{[^{}]*\})"));
    QVERIFY(withoutFocus.size() < sheet.size());
    QVERIFY(!withoutFocus.contains("focus"));
    window.setStyleSheet(withoutFocus);
    QCOMPARE(window.grab().toImage(), withRules);
}

PARVEL_TEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
