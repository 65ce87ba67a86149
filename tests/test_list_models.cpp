/*
 * Tests the lists of installed and of offered modules as Qt item models: the data of each row, the
 * order, the filtering and the grey marking. Installed records go straight into an
 * InstalledAppsModel, while offered ones reach an AvailableAppsWidget through the Report call of a
 * fake provider that the widget owns. SortedList joins the installed model with its proxy, so
 * tests can change the source and read what a view would show. Tests build their own models and
 * share only the empty catalog that initTestCase writes before them.
 */
#include "support/AppRecords.h"
#include "support/FakeAppsProvider.h"
#include "support/TestEnvironment.h"

#include "catalog/CatalogStorage.h"
#include "lists/AppCategoryFilterModel.h"
#include "lists/AvailableAppsWidget.h"
#include "lists/ListModels.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

using InstalledProxy = AppCategoryFilterModel<LocalAppModel, InstalledAppsModel>;

// The proxy as the views set it up: source set, then sorted once by column 0.
struct SortedList
{
    // The source has to be set before anything can be read from the proxy. sort is called just
    // this once: the tests that later replace the records rely on the proxy keeping the order by
    // itself.
    explicit SortedList(std::vector<LocalAppModel>&& apps)
        : model(std::move(apps), nullptr)
        , proxy(nullptr)
    {
        proxy.setSourceModel(&model);
        proxy.sort(0, Qt::AscendingOrder);
    }

    // Reads in the proxy's row order, so the result shows filtering and sorting together.
    QStringList Column(int role) const
    {
        QStringList values;
        for (int row = 0; row < proxy.rowCount(); ++row)
            values << proxy.index(row, 0).data(role).toString();
        return values;
    }

    QStringList Names() const { return Column(NameRole); }
    // The id is read from the record and not through a role: each proxy row is mapped back to its
    // source row, which is also the position in Apps().
    QStringList Ids() const
    {
        QStringList ids;
        for (int row = 0; row < proxy.rowCount(); ++row)
            ids << model.Apps()[static_cast<size_t>(proxy.mapToSource(proxy.index(row, 0)).row())].appId;
        return ids;
    }

    // Declared before the proxy, so it is built first and destroyed last; the proxy refers to it
    // for its whole life.
    InstalledAppsModel model;
    InstalledProxy proxy;
};

} // namespace

// Holds no fields, so no test depends on what another one left in the object.
class TestListModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roles_data();
    void roles();
    void displayTextKeepsPlaceholdersInNames();
    void displayTextIsolatesDirection_data();
    void displayTextIsolatesDirection();
    void toolTipsShowTheirText_data();
    void toolTipsShowTheirText();
    void greyMarksInstalledListOfItsMaking();
    void decorationOnlyForRealIcons();
    void iconMadeWhenFirstShown();
    void setData_data();
    void setData();
    void setAppsIsOneReset();
    void passesModelTester();

    void sortsByCodeUnits();
    void equalNamesKeepSourceOrder();
    void filterSelectsRows();
    void resetKeepsFilterAndOrder();
    void favoriteChangeDoesNotRefilter();
    void ignoresOtherModelClasses();
};

void TestListModels::initTestCase()
{
    // Qt derives per-application paths and settings from these two names, so they are set before
    // anything is stored.
    QCoreApplication::setOrganizationName("Parvel-Dalvex");
    QCoreApplication::setApplicationName("TestListModels");
    // No catalog module joins the reported ones.
    WriteCatalog(QJsonDocument(QJsonObject{{"apps", QJsonArray()}}).toJson());
}

void TestListModels::roles_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("version");
    // Installed modules as "id=version", for the grey marking of the available list.
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    const int display = Qt::DisplayRole;
    const int foreground = Qt::ForegroundRole;
    // The expected value is a QColor; roles() compares types as well, so a QBrush of the same
    // colour would not pass.
    const QVariant grey = QColor(130, 130, 130, 150);
    const QStringList none;

    // These rows hold for both lists. The kind goes into the row name, which keeps the names
    // distinct and tells which list failed.
    for (const bool available : {false, true}) {
        const char* kind = available ? "available" : "installed";
        const auto row = [kind](const char* name) -> QTestData& { return QTest::addRow("%s: %s", kind, name); };
        // Leading zeros go in the middle numbers, so 00 becomes 0, while the last number is padded
        // to four digits: 4 is shown as 0004 below.
        row("display, three numbers") << available << "3.00.3428" << none << display << QVariant("Альфа [3.0.3428]");
        row("display, four numbers") << available << "1.2.3.4" << none << display << QVariant("Альфа [1.2.3.0004]");
        row("display, major 0 of four") << available << "0.1.2.3" << none << display << QVariant("Альфа [1.2.0003]");
        // The date form is expanded: 24 to 2024, and 0512 to 5 and 12, the latter padded to 0012.
        row("display, date") << available << "24.0512" << none << display << QVariant("Альфа [2024.5.0012]");
        // Two numbers that are no date give no complete version, so the name stands without
        // brackets, just as with an empty version.
        row("display, two numbers") << available << "5.7" << none << display << QVariant("Альфа");
        row("display, no version") << available << "" << none << display << QVariant("Альфа");
        row("tooltip") << available << "5.7" << none << int(Qt::ToolTipRole) << QVariant("Подсказка alpha");
        row("tooltip as accessible description")
            << available << "5.7" << none << int(Qt::AccessibleDescriptionRole) << QVariant("Подсказка alpha");
        row("name without version") << available << "1.2.3.4" << none << int(NameRole) << QVariant("Альфа");
        row("no edit text") << available << "1.2.3.4" << none << int(Qt::EditRole) << QVariant();
        row("no status tip") << available << "" << none << int(Qt::StatusTipRole) << QVariant();
        row("user role") << available << "" << none << int(Qt::UserRole) << QVariant();
        row("after the name role") << available << "" << none << int(NameRole + 1) << QVariant();
    }

    QTest::newRow("installed: url is the executable")
        << false << "5.7" << none << int(UrlRole) << QVariant(QUrl::fromLocalFile("/opt/parvel/alpha/run"));
    QTest::newRow("installed: favorite") << false << "" << none << int(FavoriteRole) << QVariant(false);
    // Read by its display text.
    QTest::newRow("installed: no accessible text of its own")
        << false << "1.2.3.4" << none << int(Qt::AccessibleTextRole) << QVariant();
    QTest::newRow("installed: no foreground")
        << false << "1.2.3.4" << QStringList({"alpha=9.9.9.9"}) << foreground << QVariant();

    QTest::newRow("available: url is the web page")
        << true << "5.7" << none << int(UrlRole) << QVariant(QUrl("https://parvel-dalvex.example/alpha"));
    QTest::newRow("available: no favorite") << true << "" << none << int(FavoriteRole) << QVariant();
    QTest::newRow("available: no decoration") << true << "" << none << int(Qt::DecorationRole) << QVariant();
    // Ids are compared with letter case, so ALPHA is another module and its higher version does
    // not count.
    QTest::newRow("available: not installed")
        << true << "3.00.3428" << QStringList({"beta=9.9.9.9", "ALPHA=9.9.9.9"}) << foreground << QVariant();
    // The earlier position decides: 5 is above 0, so it does not matter that 444 is below 3428.
    QTest::newRow("available: older installed")
        << true << "3.05.444" << QStringList({"alpha=3.00.3428"}) << foreground << QVariant();
    QTest::newRow("available: same installed")
        << true << "3.00.3428" << QStringList({"alpha=3.0.3428"}) << foreground << grey;
    QTest::newRow("available: newer installed")
        << true << "3.00.3428" << QStringList({"alpha=1.0.0.0"}) << foreground << grey;
    // With two records of one id, the first in the list decides. This row and the next hold the
    // same kind of pair in opposite order and expect opposite results.
    QTest::newRow("available: first of two installed is newer")
        << true << "3.05.444" << QStringList({"alpha=3.06.1", "alpha=3.00.1"}) << foreground << grey;
    QTest::newRow("available: first of two installed is older")
        << true << "3.05.444" << QStringList({"alpha=3.00.1", "alpha=3.06.1"}) << foreground << QVariant();
    // Equality is enough for grey even when neither version is complete enough to be shown.
    QTest::newRow("available: both invalid and equal")
        << true << "5.7" << QStringList({"alpha=5.7"}) << foreground << grey;
    QTest::newRow("available: installed lacks positions")
        << true << "5.7.0.0" << QStringList({"alpha=5.7"}) << foreground << QVariant();
}

void TestListModels::displayTextKeepsPlaceholdersInNames()
{
    // The name holds the same marks that QString::arg replaces. If the version were filled in
    // after the name, it would land inside the name.
    QCOMPARE(AppDisplayText("Модуль %2 %1", ParseVersion("3.00.3428")), QString("Модуль %2 %1 [3.0.3428]"));
}

void TestListModels::displayTextIsolatesDirection_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown"); // what stands before the version

    // U+2068 opens an isolate that takes its direction from the first strong character in it, and
    // U+2069 closes it.
    const auto isolated = [](const QString& name) { return QChar(0x2068) + name + QChar(0x2069); };
    // Left-to-right names stay as they are, also with digits and brackets; the isolate is not
    // added to each name.
    QTest::newRow("left to right") << "Каркас 3D (beta)"
                                   << "Каркас 3D (beta)";
    QTest::newRow("Hebrew") << QString("\u05DE\u05E1\u05D2\u05E8\u05EA") << isolated("\u05DE\u05E1\u05D2\u05E8\u05EA");
    QTest::newRow("Arabic") << QString("\u0625\u0637\u0627\u0631") << isolated("\u0625\u0637\u0627\u0631");
    // U+1E900 takes two UTF-16 units. A check of single QChars would see only surrogates and miss
    // the direction.
    QTest::newRow("right-to-left outside the basic plane")
        << QString::fromUcs4(U"\U0001E900 Adlam") << isolated(QString::fromUcs4(U"\U0001E900 Adlam"));
    // The mark is a strong character but opens nothing that could stay open, so it is kept inside
    // the isolate.
    QTest::newRow("right-to-left mark kept") << QString("Frame\u200F") << isolated("Frame\u200F");
    // Inside the isolate, the controls that open or close embeddings, overrides or isolates are
    // dropped, and the separators that close every isolate become spaces: none can end it early.
    QTest::newRow("right-to-left override left open") << QString("Frame\u202E evil") << isolated("Frame evil");
    QTest::newRow("left-to-right embedding") << QString("\u202AFrame") << isolated("Frame");
    QTest::newRow("isolate left open") << QString("\u2067Frame") << isolated("Frame");
    // Without the clean-up, this U+2069 would close the added isolate and the override after it
    // would turn the version around.
    QTest::newRow("isolate closed early, then an override") << QString("Frame\u2069\u202E") << isolated("Frame");
    QTest::newRow("embedding closed early") << QString("\u05D0\u202C\u202E") << isolated("\u05D0");
    // The separator becomes a space and the override is dropped, which leaves the blank at the end
    // of the name.
    QTest::newRow("paragraph separator, then an override") << QString("Frame\u2029\u202E") << isolated("Frame ");
    QTest::newRow("line separator, then an override") << QString("Frame\u2028\u202E") << isolated("Frame ");
    QTest::newRow("Hebrew over two lines") << QString("\u05D0\n\u05D1") << isolated("\u05D0 \u05D1");
}

// A name whose direction could carry over reorders or swallows nothing after it: it is isolated
// before " [version]", so the version's place and order stay.
void TestListModels::displayTextIsolatesDirection()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    const QString text = AppDisplayText(name, ParseVersion("1.2.3.4"));
    // Checked first because the start of the version is counted from the end of the text below.
    QVERIFY(text.endsWith(" [1.2.3.0004]"));

    // Drawn in a left-to-right list, the version reads left to right, right of the whole name.
    QTextLayout layout(text, QFont());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough to keep the text on one line, so x positions of the name and the version can be
    // compared.
    line.setLineWidth(100000);
    layout.endLayout();
    // Index where the version part begins. For "Каркас 3D (beta)" it is 16: the whole text has 29
    // characters and the version part, with its blank, 13.
    const int suffix = text.size() - QString(" [1.2.3.0004]").size();
    qreal nameRight = 0;
    // Takes the maximum over the name's positions, since in a right-to-left name the first
    // character stands at the right.
    for (int i = 0; i < suffix; ++i)
        nameRight = std::max(nameRight, line.cursorToX(i));
    // One unit of slack at the name's edge. From there each cursor position in the version must
    // lie further right than the one before, which fails if its numbers are reordered or drawn
    // inside the name.
    qreal previous = nameRight - 1;
    for (int i = suffix + 1; i <= text.size(); ++i) {
        const qreal x = line.cursorToX(i);
        QVERIFY2(x > previous, qPrintable(QString("at %1").arg(i)));
        previous = x;
    }
    QCOMPARE(text, shown + " [1.2.3.0004]");
    // With no version nothing follows the name, so it comes back unchanged, controls included.
    QCOMPARE(AppDisplayText(name, ParseVersion("")), name);
}

// Mixes plain texts with ones that look like markup. All of them must appear character by
// character: no picture is loaded and no table is laid out.
void TestListModels::toolTipsShowTheirText_data()
{
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("plain") << "Расчёт каркасов зданий";
    // The line break and the two blanks must survive, which HTML would fold into single spaces.
    QTest::newRow("plain, two lines") << "Первая строка\nвторая  строка";
    QTest::newRow("comparison") << "a < b && c > d";
    QTest::newRow("picture") << "<img src=\"/dev/zero\">";
    QTest::newRow("network share") << "<img src=\"//host/share/x.png\"> подсказка";
    QTest::newRow("huge padding") << "<table cellpadding=100000000><tr><td>x</td></tr></table>";
    // Joins the hard cases: tags, a line break, two blanks and an entity that must show as its
    // five characters and not as one ampersand.
    QTest::newRow("markup over two lines") << "<b>Жирный</b>\n<i>курсив</i>  &amp;";
}

// A tooltip shows its catalog text, whatever it looks like: Qt renders the role's value as markup
// when it takes it for markup, so then the markup must spell the text.
void TestListModels::toolTipsShowTheirText()
{
    QFETCH(QString, tooltip);
    LocalAppModel app = Installed("alpha", "Альфа", "1.0.0");
    app.tooltip = tooltip;
    std::vector<LocalAppModel> apps{app};
    const InstalledAppsModel model(std::move(apps), nullptr);
    // A screen reader reads the text itself.
    QCOMPARE(model.index(0, 0).data(Qt::AccessibleDescriptionRole).toString(), tooltip);
    const QString shown = model.index(0, 0).data(Qt::ToolTipRole).toString();
    // The same guess that Qt makes for text of unknown format. It decides here whether the value
    // is compared directly or after rendering.
    if (Qt::mightBeRichText(shown)) {
        QTextDocument document;
        document.setHtml(shown);
        // toPlainText gives what a reader would see. It turns non-breaking spaces into ordinary
        // ones, so the markup may use them to keep several blanks.
        QCOMPARE(document.toPlainText(), tooltip);
    } else {
        QCOMPARE(shown, tooltip);
    }
}

void TestListModels::roles()
{
    QFETCH(bool, available);
    QFETCH(QString, version);
    QFETCH(QStringList, installed);
    QFETCH(int, role);
    QFETCH(QVariant, expected);

    std::vector<LocalAppModel> installedApps;
    // Splits "alpha=3.0.3428" at the equals sign: the part before it is the id, the rest the
    // version.
    for (const QString& entry : installed)
        installedApps.push_back(Installed(entry.section('=', 0, 0), "Установленный", entry.section('=', 1)));

    QVariant actual;
    if (available) {
        auto provider = std::make_unique<FakeAppsProvider>();
        // The reference is taken before the pointer is moved into the widget. It stays usable
        // because the widget now owns the provider and lives to the end of this block.
        FakeAppsProvider& reports = *provider;
        AvailableAppsWidget widget(std::move(provider), &installedApps, nullptr);
        reports.Report(std::vector<AvailableAppModel>{Available("alpha", "Альфа", version)});
        QCOMPARE(widget.model()->rowCount(), 1);
        actual = widget.model()->index(0, 0).data(role);
    } else {
        InstalledAppsModel model({Installed("alpha", "Альфа", version)}, nullptr);
        actual = model.index(0, 0).data(role);
    }
    // Types are compared first because QVariant may convert when it compares, and an invalid value
    // must not pass for an empty one.
    QCOMPARE(actual.userType(), expected.userType());
    QCOMPARE(actual, expected);
}

// The grey marking looks each offered module up among installed modules in no particular order,
// some installed twice, as the installed list stood when the available view was made.
void TestListModels::greyMarksInstalledListOfItsMaking()
{
    // alpha and bravo are the traps: "Alpha" 9.0.0 differs in letter case, and the second bravo,
    // 9.0.0, comes after the 1.0.0 that counts.
    std::vector<LocalAppModel> installed = {Installed("delta", "Дельта", "2.0.0"), Installed("bravo", "Браво", "1.0.0"),
                                            Installed("echo", "Эхо", "1.0.0"),     Installed("Alpha", "Альфа", "9.0.0"),
                                            Installed("alpha", "Альфа", "3.0.0"),  Installed("bravo", "Браво", "9.0.0"),
                                            Installed("charlie", "Чарли", "1.5.0")};
    auto provider = std::make_unique<FakeAppsProvider>();
    FakeAppsProvider& reports = *provider;
    AvailableAppsWidget widget(std::move(provider), &installed, nullptr);
    // Changes to the installed list after the view was made do not count.
    installed.clear();
    installed.push_back(Installed("foxtrot", "Фокстрот", "9.0.0"));

    // Offered against installed: alpha 5.0.0 is above 3.0.0, bravo 2.0.0 above 1.0.0 and delta
    // 2.0.1 above 2.0.0, so none of them is grey. charlie 1.4.0 is below 1.5.0 and echo is equal,
    // so both are. foxtrot came after the widget was made, and golf is not installed.
    reports.Report(std::vector<AvailableAppModel>{Available("alpha", "A", "5.0.0"), Available("bravo", "B", "2.0.0"),
                                                  Available("charlie", "C", "1.4.0"), Available("delta", "D", "2.0.1"),
                                                  Available("echo", "E", "1.0.0"), Available("foxtrot", "F", "1.0.0"),
                                                  Available("golf", "G", "1.0.0")});
    QStringList grey;
    for (int row = 0; row < widget.model()->rowCount(); ++row) {
        const QModelIndex index = widget.model()->index(row, 0);
        // A valid foreground means grey. The tooltip ends in the module's id and so names the row.
        if (index.data(Qt::ForegroundRole).isValid())
            grey << index.data(Qt::ToolTipRole).toString();
    }
    // Sorted so that the check does not depend on the order in which the view lists the modules.
    grey.sort();
    QCOMPARE(grey, QStringList({"Подсказка charlie", "Подсказка echo"}));
}

void TestListModels::decorationOnlyForRealIcons()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    LocalAppModel withIcon = Installed("a", "A");
    withIcon.icon = QIcon(pixmap);
    InstalledAppsModel model({withIcon, Installed("b", "B")}, nullptr);

    const QVariant icon = model.index(0, 0).data(Qt::DecorationRole);
    QCOMPARE(icon.userType(), int(QMetaType::QIcon));
    // Equal cache keys show that the record's own icon is handed out, not one made from the
    // executable.
    QCOMPARE(icon.value<QIcon>().cacheKey(), withIcon.icon.cacheKey());

    // The variant must be invalid: one that held a null QIcon would still count as valid.
    QVERIFY(!model.index(1, 0).data(Qt::DecorationRole).isValid());
    QCOMPARE(model.index(1, 0).data(Qt::DisplayRole).toString(), QString("B"));
}

// The lookup leaves icons out; a row gets its executable's icon when it is first drawn, and keeps it.
void TestListModels::iconMadeWhenFirstShown()
{
    LocalAppModel app = Installed("a", "A");
    // The running test program serves as the executable, since it is a file that surely exists.
    app.exeUrl = QUrl::fromLocalFile(QCoreApplication::applicationFilePath());
    InstalledAppsModel model({app}, nullptr);
    QVERIFY(model.Apps()[0].icon.isNull());

    const QVariant first = model.index(0, 0).data(Qt::DecorationRole);
    QCOMPARE(first.userType(), int(QMetaType::QIcon));
    QVERIFY(!first.value<QIcon>().isNull());
    // Reading the decoration stores the icon in the record. The next read must give the same key,
    // which shows that the icon is not made a second time.
    QCOMPARE(model.Apps()[0].icon.cacheKey(), first.value<QIcon>().cacheKey());
    QCOMPARE(model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(), first.value<QIcon>().cacheKey());
}

void TestListModels::setData_data()
{
    QTest::addColumn<bool>("initial");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("favorite");

    QTest::newRow("mark") << false << int(FavoriteRole) << QVariant(true) << true << true;
    QTest::newRow("clear") << true << int(FavoriteRole) << QVariant(false) << true << false;
    // Roles other than the favorite one are refused: setData returns false, and neither the name
    // nor the star changes.
    QTest::newRow("other role") << true << int(Qt::EditRole) << QVariant("Новое имя") << false << true;
    QTest::newRow("display role") << false << int(Qt::DisplayRole) << QVariant(true) << false << false;
}

void TestListModels::setData()
{
    QFETCH(bool, initial);
    QFETCH(int, role);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(bool, favorite);

    LocalAppModel app = Installed("alpha", "Альфа", "1.2.3.4");
    app.isFavorite = initial;
    InstalledAppsModel model({app}, nullptr);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    const QModelIndex index = model.index(0, 0);
    QCOMPARE(model.setData(index, value, role), accepted);
    QCOMPARE(index.data(FavoriteRole), QVariant(favorite));
    QCOMPARE(model.Apps().front().isFavorite, favorite);
    QCOMPARE(index.data(Qt::DisplayRole).toString(), QString("Альфа [1.2.3.0004]"));
    // A screen reader hears what the star shows.
    QCOMPARE(index.data(Qt::AccessibleTextRole), favorite ? QVariant("Альфа [1.2.3.0004], в избранном") : QVariant());
    // Even an accepted change sends no dataChanged, so a view is not told to repaint, and a proxy
    // is not prompted to filter the row again.
    QCOMPARE(changed.count(), 0);
}

void TestListModels::setAppsIsOneReset()
{
    InstalledAppsModel model({Installed("a", "A")}, nullptr);
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    // Replacing one record by three must come as a single reset, with no row insertions beside it.
    model.SetApps({Installed("z", "Z"), Installed("b", "B"), Installed("m", "M")});
    QCOMPARE(aboutToReset.count(), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(model.rowCount(), 3);
    // The model keeps the order it was given, Z, B, M; sorting is left to the proxy.
    QCOMPARE(model.index(0, 0).data(NameRole).toString(), QString("Z"));
    QCOMPARE(model.index(2, 0).data(NameRole).toString(), QString("M"));

    // An empty list is also announced by a reset. The spy counts on from before, hence 2.
    model.SetApps({});
    QCOMPARE(reset.count(), 2);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.Apps().empty());
}

void TestListModels::passesModelTester()
{
    SortedList list({Installed("b", "Бета", "1.2.3"), Installed("a", "Alpha"), Installed("c", "alpha")});
    // The testers check the model's rules whenever it signals a change, so they are attached
    // before the changes below. In this mode a broken rule fails the test.
    QAbstractItemModelTester modelTester(&list.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxyTester(&list.proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Row 1 is "alpha" with id c, as the sorted order is Alpha, alpha, Бета.
    list.proxy.setData(list.proxy.index(1, 0), true, FavoriteRole);
    const ListCategoryFilter<LocalAppModel> some({"a", "b"}, "Некоторые");
    list.proxy.SetFilter(&some);
    // The reset arrives while a filter is active, and the next step removes that filter, so the
    // proxy has to rebuild its row mapping twice.
    list.model.SetApps({Installed("d", "Дельта"), Installed("a", "Alpha")});
    list.proxy.SetFilter(nullptr);
    list.model.SetApps({});

    const std::vector<LocalAppModel> installed = {Installed("a", "A", "1.2.3.4")};
    auto provider = std::make_unique<FakeAppsProvider>();
    FakeAppsProvider& reports = *provider;
    AvailableAppsWidget widget(std::move(provider), &installed, nullptr);
    // The widget hands out its proxy. The cast gives access to the source model behind it, so both
    // layers are watched.
    auto* availableProxy = static_cast<QSortFilterProxyModel*>(widget.model());
    QAbstractItemModelTester availableTester(availableProxy->sourceModel(),
                                             QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester availableProxyTester(availableProxy,
                                                  QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Fills the watched list and then empties it again with a second report.
    reports.Report(std::vector<AvailableAppModel>{Available("b", "B", "1.2.3.4"), Available("a", "A", "1.2.3.4")});
    reports.Report(std::vector<AvailableAppModel>{});
}

// Order follows the UTF-16 values, not a language or the size of numbers. Capitals come before
// small Latin letters, Item10 before Item9 because 1 is below 9, and Ё (U+0401) before я (U+044F).
void TestListModels::sortsByCodeUnits()
{
    SortedList list({Installed("1", "яблоко"), Installed("2", "beta"), Installed("3", "Zeta"), Installed("4", "Ёлка"),
                     Installed("5", "alpha"), Installed("6", "Beta"), Installed("7", "Item10"),
                     Installed("8", "Item9")});
    QCOMPARE(list.Names(), QStringList({"Beta", "Item10", "Item9", "Zeta", "alpha", "beta", "Ёлка", "яблоко"}));
}

void TestListModels::equalNamesKeepSourceOrder()
{
    SortedList list({Installed("c", "Same"), Installed("x", "Other"), Installed("a", "Same"), Installed("y", "Another"),
                     Installed("b", "Same"), Installed("d", "Same")});
    // The four records named Same follow in source order c, a, b, d; sorting by id would give a,
    // b, c, d.
    QCOMPARE(list.Ids(), QStringList({"y", "x", "c", "a", "b", "d"}));

    // The order must hold after a reset too, without another call of sort.
    list.model.SetApps({Installed("q", "Same"), Installed("p", "Same"), Installed("o", "Same")});
    QCOMPARE(list.Ids(), QStringList({"q", "p", "o"}));
}

void TestListModels::filterSelectsRows()
{
    SortedList list({Installed("c", "Гамма"), Installed("a", "Альфа"), Installed("b", "Бета")});
    QCOMPARE(list.Names(), QStringList({"Альфа", "Бета", "Гамма"}));

    // "B" does not select the module b, as ids match with letter case. The order of the ids has no
    // effect either: the rows stay sorted by name.
    const ListCategoryFilter<LocalAppModel> some({"c", "a", "B"}, "Некоторые");
    list.proxy.SetFilter(&some);
    QCOMPARE(list.Names(), QStringList({"Альфа", "Гамма"}));

    // A filter with no ids hides each row, whereas a null filter, set further down, shows them all
    // again.
    const ListCategoryFilter<LocalAppModel> none({}, "Пусто");
    list.proxy.SetFilter(&none);
    QCOMPARE(list.proxy.rowCount(), 0);

    list.proxy.SetFilter(nullptr);
    QCOMPARE(list.Names(), QStringList({"Альфа", "Бета", "Гамма"}));
}

void TestListModels::resetKeepsFilterAndOrder()
{
    SortedList list({Installed("a", "A")});
    const ListCategoryFilter<LocalAppModel> some({"x", "y", "z"}, "Некоторые");
    list.proxy.SetFilter(&some);
    QCOMPARE(list.proxy.rowCount(), 0);

    // The new records meet the filter set earlier: w is dropped though its name sorts first, and
    // the other three appear in order of name without a new sort.
    list.model.SetApps({Installed("z", "Zeta"), Installed("w", "Alpha"), Installed("x", "Xi"), Installed("y", "Beta")});
    QCOMPARE(list.Names(), QStringList({"Beta", "Xi", "Zeta"}));
}

void TestListModels::favoriteChangeDoesNotRefilter()
{
    LocalAppModel favorite = Installed("a", "A");
    favorite.isFavorite = true;
    SortedList list({favorite, Installed("b", "B")});
    const FavoriteCategoryFilter<LocalAppModel> favorites("Избранное");
    list.proxy.SetFilter(&favorites);
    QCOMPARE(list.Ids(), QStringList({"a"}));

    // The star writes through the proxy; the row stays until the category is applied again.
    QVERIFY(list.proxy.setData(list.proxy.index(0, 0), false, FavoriteRole));
    QVERIFY(!list.model.Apps().front().isFavorite);
    QCOMPARE(list.Ids(), QStringList({"a"}));

    // Setting the same filter object again must run it anew. Skipping the call because the pointer
    // is unchanged would leave the row in place.
    list.proxy.SetFilter(&favorites);
    QCOMPARE(list.proxy.rowCount(), 0);
}

void TestListModels::ignoresOtherModelClasses()
{
    QStringListModel strings(QStringList({"x", "y"}));
    // The proxy is written for the source class in its template arguments. Given a different one,
    // it stays without a source.
    InstalledProxy fresh(nullptr);
    fresh.setSourceModel(&strings);
    QVERIFY(!fresh.sourceModel());

    SortedList list({Installed("a", "A")});
    // Neither a foreign model nor null replaces a source that is already set, so the list still
    // shows its row.
    list.proxy.setSourceModel(&strings);
    QCOMPARE(list.proxy.sourceModel(), &list.model);
    list.proxy.setSourceModel(nullptr);
    QCOMPARE(list.proxy.sourceModel(), &list.model);
    QCOMPARE(list.Names(), QStringList({"A"}));
}

// As a class with Q_OBJECT is defined in this source file, its moc output has to be included after
// it.
PARVEL_TEST_MAIN(TestListModels)
#include "test_list_models.moc"
