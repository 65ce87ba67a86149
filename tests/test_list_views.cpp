/*
 * Drives the list widgets of installed and available modules and the link button through real
 * mouse and key events, then checks visible rows, star state, started programs and opened links.
 * Small fixtures carry the setup: one pairs an installed list with the star delegate, one hands
 * provider reports to the available list, and one builds a program that logs its own starts. Tests
 * of the available list store a catalog first, because a report is merged with the catalog stored
 * at that moment. Starting a program is asynchronous, so those tests poll for the log and then
 * wait a little longer to catch an unwanted extra start.
 */
#include "support/AppRecords.h"
#include "support/FakeAppsProvider.h"
#include "support/SingleClickStyle.h"
#include "support/TestEnvironment.h"
#include "support/UrlCatcher.h"

#include "catalog/CatalogStorage.h"
#include "lists/AvailableAppsWidget.h"
#include "lists/InstalledAppsWidget.h"
#include "lists/StarDelegate.h"
#include "lists/UrlPushButton.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// An installed module whose program is the given file.
LocalAppModel Starting(const QString& id, const QString& name, const QString& program)
{
    LocalAppModel app = Installed(id, name);
    app.exeUrl = QUrl::fromLocalFile(program);
    return app;
}

// Stores a catalog whose "apps" are these "id|family|version" entries.
void WriteCatalogApps(const QStringList& entries)
{
    QJsonArray apps;
    for (const QString& entry : entries) {
        const AvailableAppModel app = AvailableApps({entry}).front();
        QJsonObject object = BaseAppToJson(app);
        object.insert("url", app.url.toString());
        object.insert("available_version", entry.section('|', 2, 2));
        apps.append(object);
    }
    WriteCatalog(QJsonDocument(QJsonObject{{"apps", apps}}).toJson());
}

// The available list with a provider whose reports the test hands over.
struct AvailableList
{
    explicit AvailableList(const std::vector<LocalAppModel>& installed = {})
        : AvailableList(std::make_unique<FakeAppsProvider>(), installed)
    {
    }

    QStringList Shown() const
    {
        QStringList texts;
        for (int row = 0; row < widget.model()->rowCount(); ++row)
            texts << widget.model()->index(row, 0).data().toString();
        return texts;
    }

    // Not owned here: the widget takes the provider over and deletes it, so this pointer is good
    // only as long as the widget lives. It must stay declared before the widget, since members are
    // initialised in this order and the address has to be read before the unique_ptr is moved
    // away.
    FakeAppsProvider* provider;
    AvailableAppsWidget widget;

private:
    // The public constructor delegates here because the fake needs a name for a moment: once to
    // note its address and once to be moved into the widget.
    AvailableList(std::unique_ptr<FakeAppsProvider> fake, const std::vector<LocalAppModel>& installed)
        : provider(fake.get())
        , widget(std::move(fake), &installed, nullptr)
    {
    }
};

// The main installed list as the window sets it up: stars on, shown on the offscreen screen.
struct StarredList
{
    explicit StarredList(std::vector<LocalAppModel>&& apps)
        : widget(std::move(apps), nullptr)
        , delegate(&widget)
    {
        widget.setItemDelegate(&delegate);
        widget.resize(320, 240);
        widget.show();
    }

    // The rectangle is in viewport coordinates, which is why the tests send their clicks to
    // viewport() and not to the widget. Rows count in sorted order, not in the order the modules
    // were passed in.
    QRect RowRect(int row) const { return widget.visualRect(widget.model()->index(row, 0)); }
    bool Favorite(int row) const { return widget.model()->index(row, 0).data(FavoriteRole).toBool(); }

    // The widget comes first because the delegate's constructor takes its address. Destruction
    // runs the other way round, so the delegate goes while the widget still exists; a view does
    // not own the delegate set on it.
    InstalledAppsWidget widget;
    StarDelegate delegate;
};

// A program that appends "started" and its argument count to a marker file beside it
// (<program>.log), one line per start: on Windows the stand-in module, elsewhere a script. The
// folder name holds a blank so that the path must reach the system as one program name.
struct MarkerProgram
{
    MarkerProgram()
    {
        QDir(dir.path()).mkpath("mod dir");
#ifdef Q_OS_WIN
        path = dir.filePath("mod dir/run module.exe");
        QFile::copy(QStringLiteral(PARVEL_STAND_IN), path);
#else
        path = dir.filePath("mod dir/run module.sh");
        QFile script(path);
        script.open(QIODevice::WriteOnly);
        // The shell replaces $# with the number of arguments, so a plain start writes "started 0".
        // Appending with >> keeps one line per start, which lets a double start show up as two
        // lines.
        script.write(QString("#!/bin/sh\nprintf 'started %s\\n' \"$#\" >> '%1.log'\n").arg(path).toUtf8());
        // Closing flushes the script to disk before anything runs it; Linux also refuses to
        // execute a file that is still open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
    }

    // Before the first start there is no log, and the result is an empty array. Tests therefore
    // compare with QByteArray() to say that nothing was started.
    QByteArray Starts() const
    {
        QFile file(path + ".log");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Removes the folder, program and log when the fixture is destroyed. Tests declare the fixture
    // before the list, so the files outlast the widget that may start them.
    QTemporaryDir dir;
    QString path;
};

} // namespace

class TestListViews : public QObject
{
    Q_OBJECT

private slots:
    void starDrawnAtTopRight_data();
    void starDrawnAtTopRight();
    void starToggles_data();
    void starToggles();
    void doubleClickStartsOnceWithoutArguments();
    void doubleClickOnStarStartsAndTogglesTwice();
    void enterStartsSelectedModule_data();
    void enterStartsSelectedModule();
    void singleClickNeverStarts();
    void spaceTogglesSelectedStar();
    void appAtFollowsSortAndFilter();

    // Qt Test runs this once before the first test, wherever it stands among the slots. A slot
    // ending in _data supplies the rows for the test whose name it extends.
    void initTestCase();
    void mergesReportWithCatalog();
    void reportWithoutValueKeepsList();
    void resetKeepsFilterAndOrder();
    void providerBelongsToWidget();
    void clickOpensWebPage_data();
    void clickOpensWebPage();
    void buttonOpensWebPage_data();
    void buttonOpensWebPage();
};

void TestListViews::starDrawnAtTopRight_data()
{
    QTest::addColumn<bool>("favorite");
    QTest::addColumn<QRect>("row");

    QTest::newRow("favorite") << true << QRect(10, 5, 200, 24);
    QTest::newRow("plain") << false << QRect(10, 5, 200, 24);
    QTest::newRow("odd height") << true << QRect(0, 40, 150, 33);
}

void TestListViews::starDrawnAtTopRight()
{
    QFETCH(bool, favorite);
    QFETCH(QRect, row);

    LocalAppModel app = Installed("a", QString());
    app.isFavorite = favorite;
    InstalledAppsModel model({app}, nullptr);
    StarDelegate delegate(nullptr);

    QImage canvas(row.right() + 10, row.bottom() + 10, QImage::Format_ARGB32_Premultiplied);
    // The transparent ground makes the comparison strict: anything the delegate painted beneath or
    // beside the star's own pixels would alter the copied square.
    canvas.fill(Qt::transparent);
    QStyleOptionViewItem option;
    option.rect = row;
    option.state = QStyle::State_Enabled;
    {
        // The block ends the painter before the canvas is read.
        QPainter painter(&canvas);
        delegate.paint(&painter, option, model.index(0, 0));
    }

    // Scaled by height with smooth filtering and brought to the canvas's format, since images of
    // different formats do not compare as equal.
    const QImage star = QPixmap(favorite ? ":/res/star_on.png" : ":/res/star_off.png")
                            .scaledToHeight(row.height(), Qt::SmoothTransformation)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(star.size(), QSize(row.height(), row.height()));
    // QRect::right() is the last column inside the row, so the square stops one column short of
    // it. For the row at x 10 with width 200 and height 24, right() is 209 and the star covers
    // columns 185 to 208.
    QCOMPARE(canvas.copy(row.right() - row.height(), row.top(), row.height(), row.height()), star);
    // The other star image would have left different pixels.
    const QImage other = QPixmap(favorite ? ":/res/star_off.png" : ":/res/star_on.png")
                             .scaledToHeight(row.height(), Qt::SmoothTransformation)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY(other != star);
}

void TestListViews::starToggles_data()
{
    QTest::addColumn<int>("buttonNumber");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("toggled");

    QTest::newRow("left, bottom-right corner") << int(Qt::LeftButton) << "corner" << true;
    QTest::newRow("right, left edge of the square") << int(Qt::RightButton) << "edge" << true;
    QTest::newRow("middle, left edge of the square") << int(Qt::MiddleButton) << "edge" << true;
    QTest::newRow("left, one pixel left of the square") << int(Qt::LeftButton) << "outside" << false;
    QTest::newRow("right, one pixel left of the square") << int(Qt::RightButton) << "outside" << false;
}

void TestListViews::starToggles()
{
    QFETCH(int, buttonNumber);
    const auto button = static_cast<Qt::MouseButton>(buttonNumber);
    QFETCH(QString, where);
    QFETCH(bool, toggled);

    // Sorting by name puts "Альфа" in row 0 and "Бета" in row 1, so the clicked row is the module
    // with id "b", although it was passed first.
    StarredList list({Installed("b", "Бета"), Installed("a", "Альфа")});
    QVERIFY(QTest::qWaitForWindowExposed(&list.widget));
    const QRect row = list.RowRect(1);
    QVERIFY(row.height() > 2);
    // The clickable square reaches from this column to the row's last one. With right() at 319 and
    // a height of 20 it starts at 299: a click at 299 toggles, one at 298 must not.
    const int squareLeft = row.right() - row.height();
    const QPoint position = where == "corner" ? row.bottomRight()
                            : where == "edge" ? QPoint(squareLeft, row.center().y())
                                              : QPoint(squareLeft - 1, row.center().y());
    QTest::mouseClick(list.widget.viewport(), button, {}, position);

    QCOMPARE(list.Favorite(1), toggled);
    QVERIFY(!list.Favorite(0));
    QCOMPARE(list.widget.AppAt(list.widget.model()->index(1, 0)).isFavorite, toggled);

    QTest::mouseClick(list.widget.viewport(), button, {}, position);
    // Either the second click undoes the first or both missed, so the star ends up off in both
    // cases.
    QVERIFY(!list.Favorite(1));
}

void TestListViews::doubleClickStartsOnceWithoutArguments()
{
    MarkerProgram program;
    // "Зета" sorts before "Модуль", so the module that can be started is row 1.
    StarredList list({Installed("z", "Зета"), Starting("m", "Модуль", program.path)});
    QVERIFY(QTest::qWaitForWindowExposed(&list.widget));

    // Near the row's left end, well away from the star, so that only the start is exercised and
    // the favourite flag must stay off.
    const QPoint text = list.RowRect(1).topLeft() + QPoint(5, 3);
    QTest::mouseClick(list.widget.viewport(), Qt::LeftButton, {}, text);
    QCOMPARE(list.widget.currentIndex().row(), 1);
    QTest::mouseDClick(list.widget.viewport(), Qt::LeftButton, {}, text);

    QTRY_COMPARE(program.Starts(), QByteArray("started 0\n"));
    QVERIFY(!list.Favorite(1));
    // A second start, from the single click or from the double-click, would show up by now.
    QTest::qWait(300);
    QCOMPARE(program.Starts(), QByteArray("started 0\n"));
}

void TestListViews::doubleClickOnStarStartsAndTogglesTwice()
{
    MarkerProgram program;
    StarredList list({Starting("m", "Модуль", program.path)});
    QVERIFY(QTest::qWaitForWindowExposed(&list.widget));

    // The first click's release toggles on, the double-click event starts and toggles back.
    const QPoint star = list.RowRect(0).bottomRight();
    // The bottom-right corner belongs to the star's square, so these clicks act on the star and on
    // the row together. The flag changes at once and is checked directly, whereas the program's
    // log has to be polled.
    QTest::mouseClick(list.widget.viewport(), Qt::LeftButton, {}, star);
    QVERIFY(list.Favorite(0));
    QTest::mouseDClick(list.widget.viewport(), Qt::LeftButton, {}, star);
    QVERIFY(!list.Favorite(0));
    QTRY_COMPARE(program.Starts(), QByteArray("started 0\n"));

    // Time for a second start, which must not come.
    QTest::qWait(300);
    QCOMPARE(program.Starts(), QByteArray("started 0\n"));
}

void TestListViews::enterStartsSelectedModule_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("stars");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QByteArray>("starts");

    QTest::newRow("Return, installed list") << int(Qt::Key_Return) << true << true << QByteArray("started 0\n");
    QTest::newRow("keypad Enter, components list") << int(Qt::Key_Enter) << false << true << QByteArray("started 0\n");
    QTest::newRow("Return, current row not selected") << int(Qt::Key_Return) << true << false << QByteArray();
}

void TestListViews::enterStartsSelectedModule()
{
    QFETCH(int, key);
    QFETCH(bool, stars);
    QFETCH(bool, selected);
    QFETCH(QByteArray, starts);

    MarkerProgram program;
    InstalledAppsWidget list({Installed("z", "Зета"), Starting("m", "Модуль", program.path)}, nullptr);
    StarDelegate delegate(&list);
    if (stars)
        list.setItemDelegate(&delegate);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // NoUpdate moves the current row without selecting it, which is how the third data row gets a
    // current but unselected module. Enter must then start nothing.
    list.selectionModel()->setCurrentIndex(list.model()->index(1, 0), selected ? QItemSelectionModel::ClearAndSelect
                                                                               : QItemSelectionModel::NoUpdate);

    QTest::keyClick(&list, static_cast<Qt::Key>(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // Polling for an empty log would succeed immediately and prove nothing, so that case relies on
    // the fixed wait alone.
    if (!starts.isEmpty())
        QTRY_COMPARE(program.Starts(), starts);
    // Time for a (second) start, which must not come.
    QTest::qWait(300);
    QCOMPARE(program.Starts(), starts);
    QVERIFY(!list.model()->index(1, 0).data(FavoriteRole).toBool());
}

// A style that activates on a single click must not turn a click into a start.
void TestListViews::singleClickNeverStarts()
{
    MarkerProgram program;
    StarredList list({Starting("m", "Модуль", program.path)});
    SingleClickStyle style;
    list.widget.setStyle(&style);
    QVERIFY(QTest::qWaitForWindowExposed(&list.widget));
    QSignalSpy activated(&list.widget, &QAbstractItemView::activated);

    QTest::mouseClick(list.widget.viewport(), Qt::LeftButton, {}, list.RowRect(0).topLeft() + QPoint(5, 3));
    // Proves that the style is in effect and the click did activate the row; without this check
    // the missing start below would mean little.
    QCOMPARE(activated.count(), 1);
    // Time for a start, which must not come.
    QTest::qWait(300);
    QCOMPARE(program.Starts(), QByteArray());
}

void TestListViews::spaceTogglesSelectedStar()
{
    StarredList list({Installed("b", "Бета"), Installed("a", "Альфа")});
    QVERIFY(QTest::qWaitForWindowExposed(&list.widget));
    const QModelIndex row = list.widget.model()->index(1, 0);

    // On a current row that is not highlighted, Space only selects it.
    list.widget.selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    QTest::keyClick(&list.widget, Qt::Key_Space);
    QVERIFY(list.widget.selectionModel()->isSelected(row));
    QVERIFY(!list.Favorite(1));

    QTest::keyClick(&list.widget, Qt::Key_Space);
    QVERIFY(list.Favorite(1));
    QVERIFY(list.widget.AppAt(row).isFavorite);
    QVERIFY(!list.Favorite(0));
    QTest::keyClick(&list.widget, Qt::Key_Space);
    QVERIFY(!list.Favorite(1));
    QVERIFY(list.widget.selectionModel()->isSelected(row));
}

void TestListViews::appAtFollowsSortAndFilter()
{
    InstalledAppsWidget widget(
        {Installed("d", "Delta"), Installed("b", "Beta"), Installed("c", "Gamma"), Installed("a", "Alpha")}, nullptr);
    const ListCategoryFilter<LocalAppModel> some({"a", "c", "d"}, "Некоторые");
    widget.SetFilter(&some);

    // "Beta" is filtered out, and the rest sort by name, not by id: Alpha, Delta, Gamma give the
    // ids a, d, c.
    QCOMPARE(widget.model()->rowCount(), 3);
    QCOMPARE(widget.AppAt(widget.model()->index(0, 0)).appId, QString("a"));
    QCOMPARE(widget.AppAt(widget.model()->index(1, 0)).appId, QString("d"));
    QCOMPARE(widget.AppAt(widget.model()->index(2, 0)).appId, QString("c"));
    // Apps() stays in model order.
    QCOMPARE(widget.Apps().front().appId, QString("d"));

    // New contents pass through the filter set earlier: "x" is dropped, and "Ceta" comes before
    // "Zeta" although the ids run c, a.
    widget.SetApps({Installed("c", "Ceta"), Installed("x", "Xi"), Installed("a", "Zeta")});
    QCOMPARE(widget.model()->rowCount(), 2);
    QCOMPARE(widget.AppAt(widget.model()->index(0, 0)).appId, QString("c"));
    QCOMPARE(widget.AppAt(widget.model()->index(1, 0)).appId, QString("a"));

    widget.SetApps({});
    QCOMPARE(widget.model()->rowCount(), 0);
    QVERIFY(widget.Apps().empty());
}

void TestListViews::initTestCase()
{
    // Qt derives an application's settings and data locations from these names, so they must be
    // set before a test stores a catalog.
    QCoreApplication::setOrganizationName("Parvel-Dalvex");
    QCoreApplication::setApplicationName("TestListViews");
}

// The fallback of a failed update check reports the whole catalog; the merge adds none of it twice.
void TestListViews::mergesReportWithCatalog()
{
    const QStringList catalog{"p3|Parvel-III|1.0.0.1", "dat.a|DAT|1.0.0.2", "s|SMALL|1.0.0.3"};
    WriteCatalogApps(catalog);
    AvailableList list;
    // The stored catalog alone fills nothing; rows appear only once a report arrives.
    QCOMPARE(list.widget.model()->rowCount(), 0);
    list.provider->Report(AvailableApps(catalog));
    QCOMPARE(list.Shown(), QStringList({"dat.a [1.0.0.0002]", "p3 [1.0.0.0001]", "s [1.0.0.0003]"}));
}

void TestListViews::reportWithoutValueKeepsList()
{
    WriteCatalogApps({"s|SMALL|1.0.0.1"});
    AvailableList list;
    list.widget.RequestApps();
    QCOMPARE(list.provider->requests, 1);
    list.provider->Report(std::nullopt);
    // A report without a value does not even bring in the catalog's "s"; the list stays as it was,
    // here empty.
    QCOMPARE(list.widget.model()->rowCount(), 0);

    list.provider->Report(AvailableApps({"b|Parvel-III|1.0.0.2"}));
    QCOMPARE(list.Shown(), QStringList({"b [1.0.0.0002]", "s [1.0.0.0001]"}));
    QSignalSpy reset(list.widget.model(), &QAbstractItemModel::modelReset);
    list.provider->Report(std::nullopt);
    // No model reset at all, not merely a reset to the same rows, so a view would keep its
    // selection and scroll position.
    QCOMPARE(reset.count(), 0);
    QCOMPARE(list.Shown(), QStringList({"b [1.0.0.0002]", "s [1.0.0.0001]"}));

    // The catalog is read again at every report.
    WriteCatalogApps({"t|SMALL|1.0.0.3"});
    // An empty report differs from one without a value: it replaces the earlier rows, so "b" goes,
    // and the catalog as it is now supplies "t" in place of "s".
    list.provider->Report(AvailableApps({}));
    QCOMPARE(list.Shown(), QStringList({"t [1.0.0.0003]"}));
}

void TestListViews::resetKeepsFilterAndOrder()
{
    WriteCatalogApps({"small|SMALL|1.0.0.1"});
    AvailableList list;
    const ListCategoryFilter<AvailableAppModel> some({"Zeta", "alpha", "small", "Beta"}, "Некоторые");
    list.widget.SetFilter(&some);

    list.provider->Report(AvailableApps({"alpha|Parvel-III|1.0.0.1", "Zeta|Parvel-III|1.0.0.1", "gamma|DAT|1.0.0.1"}));
    // Upper case sorts before lower case here, so "Zeta" precedes "alpha". "gamma" is not in the
    // filter, and "small" comes from the catalog.
    QCOMPARE(list.Shown(), QStringList({"Zeta [1.0.0.0001]", "alpha [1.0.0.0001]", "small [1.0.0.0001]"}));

    list.provider->Report(AvailableApps({"Beta|DAT|2.0.0.2", "alpha|Parvel-III|2.0.0.2", "delta|DAT|1.0.0.1"}));
    // Rows of the previous report do not linger: "Zeta" is gone and "alpha" has its new version,
    // while "small" is merged in from the catalog again.
    QCOMPARE(list.Shown(), QStringList({"Beta [2.0.0.0002]", "alpha [2.0.0.0002]", "small [1.0.0.0001]"}));

    // Setting the modules directly skips the catalog merge, so "small" disappears. "zz" is held
    // but hidden until the filter is lifted with a null pointer below.
    list.widget.SetApps(AvailableApps({"zz|DAT|1.0.0.1", "Zeta|DAT|1.0.0.1"}));
    QCOMPARE(list.Shown(), QStringList({"Zeta [1.0.0.0001]"}));
    list.widget.SetFilter(nullptr);
    QCOMPARE(list.Shown(), QStringList({"Zeta [1.0.0.0001]", "zz [1.0.0.0001]"}));
}

void TestListViews::providerBelongsToWidget()
{
    QPointer<FakeAppsProvider> provider;
    {
        AvailableList list;
        provider = list.provider;
        QCOMPARE(provider->parent(), &list.widget);
    }
    // A QPointer turns null when its object is destroyed, which shows that the provider died with
    // the widget.
    QVERIFY(provider.isNull());
}

void TestListViews::clickOpensWebPage_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("opened");

    QTest::newRow("https") << QUrl("https://parvel-dalvex.example/module") << true;
    QTest::newRow("http") << QUrl("http://parvel-dalvex.example/module?x=1") << true;
    // QUrl stores a scheme in lower case, so this link counts as https and opens.
    QTest::newRow("upper-case scheme") << QUrl("HTTPS://parvel-dalvex.example/") << true;
    QTest::newRow("file") << QUrl::fromLocalFile("/usr/bin/xterm") << false;
    QTest::newRow("custom scheme") << QUrl("parvel:run") << false;
    QTest::newRow("no scheme") << QUrl("parvel-dalvex.example/module") << false;
    QTest::newRow("empty") << QUrl() << false;
}

void TestListViews::clickOpensWebPage()
{
    QFETCH(QUrl, url);
    QFETCH(bool, opened);

    // The schemes that must be refused are caught too, so a link opened by mistake would be
    // recorded in catcher.opened and fail the comparison.
    UrlCatcher catcher({"http", "https", "file", "parvel"});
    // With an empty catalog the reported module is the only row, which makes row 0 the one to
    // click.
    WriteCatalogApps({});
    AvailableList list;
    AvailableAppModel app = Available("a", "a", "1.0.0.1");
    app.url = url;
    list.provider->Report(std::vector<AvailableAppModel>{app});
    list.widget.resize(320, 240);
    list.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list.widget));

    const QRect row = list.widget.visualRect(list.widget.model()->index(0, 0));
    QTest::mouseClick(list.widget.viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(catcher.opened, opened ? QList<QUrl>({url}) : QList<QUrl>());
}

void TestListViews::buttonOpensWebPage_data()
{
    // Shares one table, so the list and the button are held to the same rule about which links
    // open; a row added there tests both.
    clickOpensWebPage_data();
}

void TestListViews::buttonOpensWebPage()
{
    QFETCH(QUrl, url);
    QFETCH(bool, opened);

    UrlCatcher catcher({"http", "https", "file", "parvel"});
    UrlPushButton button("Сайт", url);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(catcher.opened, opened ? QList<QUrl>({url}) : QList<QUrl>());
}

// The generated moc code is included after this because the Q_OBJECT class is defined in this
// source and not in a header.
PARVEL_TEST_MAIN(TestListViews)
#include "test_list_views.moc"
