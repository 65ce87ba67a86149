/*
 * Checks that the built-in catalog and the images in the application's resources have the contents
 * the tests expect. The catalog is taken as raw bytes for its encoding, line ends and syntax, and
 * as a parsed object whose links, families, records and categories are checked against fixed
 * counts and against each other by id. The images are decoded and sampled at chosen pixels. Each
 * test loads what it needs, so none depends on another having run.
 */
#include "support/CatalogFiles.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace {

// An https link on the maker's site whose path ends as given.
bool IsSiteLink(const QJsonValue& value, const QString& pathEnd = {})
{
    // StrictMode makes a malformed link invalid instead of letting Qt repair it; a missing or
    // non-string value becomes an empty URL, which is invalid too.
    const QUrl url(value.toString(), QUrl::StrictMode);
    return url.isValid() && url.scheme() == "https" && url.host() == "parvel-dalvex.example"
           && url.path().endsWith(pathEnd);
}

// Repeated ids collapse in the set, so a set as large as its array proves the ids distinct;
// records without an id share one empty entry.
QSet<QString> Ids(const QJsonArray& apps)
{
    QSet<QString> ids;
    for (const QJsonValue& app : apps)
        ids.insert(app.toObject().value("app_id").toString());
    return ids;
}

// fromRgba keeps the alpha that QColor's plain QRgb constructor would drop, and pixel() resolves
// palette indexes to colours. The point must lie inside the image.
QColor Pixel(const QImage& image, int x, int y)
{
    return QColor::fromRgba(image.pixel(x, y));
}

} // namespace

// Qt Test runs the private slots in the order declared; images_data is not a test itself but
// supplies the rows for images.
class TestResources : public QObject
{
    Q_OBJECT
private slots:
    void catalogText();
    void catalogHeader();
    void catalogFamilies();
    void catalogApps();
    void catalogAdditionalApps();
    void catalogCategories();
    void images_data();
    void images();
    void stars();
    void applicationIcon();
};

// As the publisher writes it: UTF-8 without a byte-order mark, CRLF line ends, tab indentation.
void TestResources::catalogText()
{
    const QByteArray bytes = BuiltInCatalogBytes();
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    // An invalid sequence decodes to U+FFFD, which encodes to other bytes than it came from, so
    // the round trip reveals it.
    QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
    QVERIFY(bytes.endsWith("}\r\n"));
    // The final line end leaves an empty last piece, which the loop passes over: "{\r\n}\r\n"
    // splits into "{\r", "}\r" and "", and two lines are checked.
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        QVERIFY2(line.endsWith('\r') && line.count('\r') == 1, qPrintable(QString("line %1").arg(i + 1)));
        QVERIFY2(!line.startsWith(' ') && !line.contains("\t "), qPrintable(QString("line %1").arg(i + 1)));
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(document.isObject());
}

void TestResources::catalogHeader()
{
    const QJsonObject catalog = BuiltInCatalog();
    QVERIFY(catalog.value("$schema").isString());
    QCOMPARE(catalog.value("header").toString(), QString("ТИМ PARVEL"));

    const QString subHeader = catalog.value("sub_header").toString();
    // One sentence: a capital Russian letter, then no end mark until the last character. Ё is
    // named separately because it lies outside the range А-Я.
    QVERIFY(subHeader.contains(QRegularExpression("^[А-ЯЁ][^.!?]+[.!?]$")));

    const QStringList copyright = catalog.value("copyright").toString().split('\n');
    QCOMPARE(copyright.size(), 2);
    QVERIFY(!copyright[0].trimmed().isEmpty() && !copyright[1].trimmed().isEmpty());

    QVERIFY(IsSiteLink(catalog.value("json_link"), "/info.json"));
    QVERIFY(IsSiteLink(catalog.value("parvelIII_link"), ".xml"));
    QVERIFY(IsSiteLink(catalog.value("parvel_dat_link"), "/version.json"));

    const QJsonArray buttons = catalog.value("url_buttons").toArray();
    QCOMPARE(buttons.size(), 3);
    for (const QJsonValue& button : buttons) {
        QVERIFY(!button.toObject().value("name").toString().isEmpty());
        QVERIFY(IsSiteLink(button.toObject().value("url")));
    }
}

void TestResources::catalogFamilies()
{
    const QJsonArray families = BuiltInCatalog().value("families").toArray();
    // QCOMPARE leaves the function on failure, so names[i] below stays in range.
    QCOMPARE(families.size(), 3);
    const QStringList names{"Parvel-III", "DAT", "SMALL"};
    for (int i = 0; i < families.size(); ++i) {
        const QJsonObject family = families[i].toObject();
        QCOMPARE(family.value("family").toString(), names[i]);
        const QString versionPath = family.value("reg_version_path").toString();
        QVERIFY(versionPath.startsWith("SOFTWARE\\"));
        QCOMPARE(family.value("reg_exe_path").toString(), versionPath + "\\Paths");
        // Comparing the two conditions demands both directions: SMALL lies under the registry
        // branch for 32-bit programs, and the other families must not.
        QCOMPARE(versionPath.startsWith("SOFTWARE\\WOW6432Node\\"), names[i] == "SMALL");
    }
}

void TestResources::catalogApps()
{
    const QJsonObject catalog = BuiltInCatalog();
    const QJsonArray apps = catalog.value("apps").toArray();
    const QSet<QString> additionalIds = Ids(catalog.value("additional_apps").toArray());
    QCOMPARE(apps.size(), 25);
    QCOMPARE(Ids(apps).size(), 25);

    const QStringList textKeys{"family",      "app_id",   "app_name", "tooltip",          "reg_version_folder",
                               "reg_exe_key", "exe_name", "url",      "available_version"};
    QMap<QString, int> perFamily;
    int withoutDesktopEntry = 0;
    int linking = 0;
    for (const QJsonValue& value : apps) {
        const QJsonObject app = value.toObject();
        const QString id = app.value("app_id").toString();
        for (const QString& key : textKeys)
            QVERIFY2(app.value(key).isString(), qPrintable(id + ": " + key));
        QVERIFY2(!app.value("app_name").toString().isEmpty() && !app.value("tooltip").toString().isEmpty(),
                 qPrintable(id));
        QVERIFY2(app.value("exe_name").toString().contains(QRegularExpression("^[A-Za-z0-9_-]+\\.exe$")),
                 qPrintable(id));
        QVERIFY2(app.value("available_version").toString().contains(QRegularExpression("^\\d+(\\.\\d+){0,2}$")),
                 qPrintable(id));
        QVERIFY2(IsSiteLink(app.value("url")), qPrintable(id));
        // A family outside the expected three would add its own key and fail the map comparison
        // after the loop.
        ++perFamily[app.value("family").toString()];

        if (app.contains("linux_desktop_entry"))
            QVERIFY2(app.value("linux_desktop_entry").toString().endsWith(".desktop"), qPrintable(id));
        else
            ++withoutDesktopEntry;

        // toArray() turns a non-array into an empty array, so without this check a wrong type
        // would pass as a record with no links.
        QVERIFY2(app.value("linked_apps").isArray(), qPrintable(id));
        const QJsonArray linked = app.value("linked_apps").toArray();
        linking += linked.isEmpty() ? 0 : 1;
        for (const QJsonValue& linkedId : linked)
            QVERIFY2(additionalIds.contains(linkedId.toString()), qPrintable(id + " links " + linkedId.toString()));
    }
    QCOMPARE(perFamily, (QMap<QString, int>{{"Parvel-III", 9}, {"DAT", 13}, {"SMALL", 3}}));
    QCOMPARE(withoutDesktopEntry, 2);
    QCOMPARE(linking, 14);
}

void TestResources::catalogAdditionalApps()
{
    const QJsonArray additional = BuiltInCatalog().value("additional_apps").toArray();
    QCOMPARE(additional.size(), 5);
    QCOMPARE(Ids(additional).size(), 5);
    for (const QJsonValue& value : additional) {
        const QJsonObject app = value.toObject();
        QCOMPARE(app.value("family").toString(), QString("Parvel-III"));
        // toString() gives an empty string for a missing or non-string value, so one test covers
        // presence, type and content.
        for (const char* key :
             {"app_id", "app_name", "tooltip", "reg_version_folder", "reg_exe_key", "exe_name", "linux_desktop_entry"})
            QVERIFY2(!app.value(key).toString().isEmpty(), key);
        for (const char* key : {"url", "available_version", "linked_apps"})
            QVERIFY2(!app.contains(key), key);
    }
}

void TestResources::catalogCategories()
{
    const QJsonObject catalog = BuiltInCatalog();
    const QSet<QString> appIds = Ids(catalog.value("apps").toArray());
    // Number of ids in a category, or a negative code that can't equal an expected count: -1 when
    // apps is not an array, -2 when an id has no record among the catalog's apps.
    const auto idCount = [&appIds](const QJsonValue& category) {
        const QJsonValue apps = category.toObject().value("apps");
        if (!apps.isArray())
            return -1;
        for (const QJsonValue& id : apps.toArray()) {
            if (!appIds.contains(id.toString()))
                return -2;
        }
        return apps.toArray().size();
    };
    const auto named = [](const QJsonValue& category) {
        return !category.toObject().value("name").toString().isEmpty();
    };

    const QJsonArray installed = catalog.value("installed_categories").toArray();
    QCOMPARE(installed.size(), 5);
    // Entries are checked by position, so reordering the categories fails. The flag must be a JSON
    // true; a missing one or the string "true" compares unequal.
    QCOMPARE(installed[0].toObject().value("is_all"), QJsonValue(true));
    QCOMPARE(idCount(installed[1]), 6);
    QCOMPARE(idCount(installed[2]), 10);
    QCOMPARE(idCount(installed[3]), 7);
    QCOMPARE(installed[4].toObject().value("is_favorite"), QJsonValue(true));
    QVERIFY(std::all_of(installed.begin(), installed.end(), named));

    const QJsonArray available = catalog.value("available_categories").toArray();
    QCOMPARE(available.size(), 3);
    QCOMPARE(idCount(available[0]), 8);
    QCOMPARE(idCount(available[1]), 5);
    QCOMPARE(available[2].toObject().value("apps"), QJsonValue(true));
    QVERIFY(std::all_of(available.begin(), available.end(), named));
}

// clang-format off
void TestResources::images_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("background") << ":/res/bg.png" << QSize(2929, 2201);
    QTest::newRow("background, double resolution") << ":/res/bg@2x.png" << QSize(5492, 4126);
}
// clang-format on

// A blue band along the left and bottom edges, transparent elsewhere, stored as a palette
// image, which decodes several times faster than a true-colour one of this size.
void TestResources::images()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QImageReader reader(path);
    // The reader takes the size from the header, so a wrong one fails before the large image is
    // decoded.
    QCOMPARE(reader.size(), size);
    const QImage image = reader.read();
    QCOMPARE(image.size(), size);
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QVERIFY(image.hasAlphaChannel());

    const QColor band(1, 101, 175);
    const int w = size.width(), h = size.height();
    // For 2929 x 2201 the band is sampled at (0, 0), (0, 733), (1464, 2200) and (2928, 2200), the
    // transparent area at (2928, 0) and (1464, 1100).
    QCOMPARE(Pixel(image, 0, 0), band);
    QCOMPARE(Pixel(image, 0, h / 3), band);
    QCOMPARE(Pixel(image, w / 2, h - 1), band);
    QCOMPARE(Pixel(image, w - 1, h - 1), band);
    QCOMPARE(Pixel(image, w - 1, 0).alpha(), 0);
    QCOMPARE(Pixel(image, w / 2, h / 2).alpha(), 0);
}

// The same star, filled yellow when on, only its outline when off.
void TestResources::stars()
{
    const QImage on(":/res/star_on.png");
    const QImage off(":/res/star_off.png");
    QCOMPARE(on.size(), QSize(96, 96));
    QCOMPARE(off.size(), QSize(96, 96));
    QVERIFY(on.hasAlphaChannel() && off.hasAlphaChannel());

    for (const QPoint corner : {QPoint(0, 0), QPoint(95, 0), QPoint(0, 95), QPoint(95, 95)}) {
        QCOMPARE(Pixel(on, corner.x(), corner.y()).alpha(), 0);
        QCOMPARE(Pixel(off, corner.x(), corner.y()).alpha(), 0);
    }
    const QColor centreOn = Pixel(on, 48, 52);
    QCOMPARE(centreOn.alpha(), 255);
    QVERIFY(centreOn.red() > 200 && centreOn.green() > 150 && centreOn.blue() < 100);
    QCOMPARE(Pixel(off, 48, 52).alpha(), 0);

    // Their outlines coincide.
    int outline = 0;
    // Only fully opaque pixels of the off star count, so soft edges are left out. The reverse
    // isn't required, as the filling makes the on star opaque where the other is clear.
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 96; ++x) {
            if (Pixel(off, x, y).alpha() == 255) {
                ++outline;
                QCOMPARE(Pixel(on, x, y).alpha(), 255);
            }
        }
    }
    // Without a minimum, an off image with no opaque pixel would pass the loop unchecked.
    QVERIFY(outline > 200);
}

void TestResources::applicationIcon()
{
    QImageReader reader(":/res/application.ico");
    QVERIFY(reader.canRead());
    QList<QSize> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read();
        QVERIFY(image.hasAlphaChannel());
        sizes << image.size();
    }
    // Further sizes and a different order are allowed.
    for (const int side : {16, 32, 48, 256})
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
}

PARVEL_TEST_MAIN(TestResources)
#include "test_resources.moc"
