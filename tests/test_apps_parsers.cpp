#include "catalog/CatalogStorage.h"
#include "support/TestEnvironment.h"
#include "updates/AvailableAppsParsers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>

namespace
{
QJsonObject App(const QString& id, const QString& name, const QString& family, const QString& version = "1.0.0.0")
{
    return QJsonObject{{"app_id", id},
                       {"app_name", name},
                       {"family", family},
                       {"tooltip", name + " tooltip"},
                       {"url", "https://parvel-dalvex.example/" + name.toLower().replace(' ', '-')},
                       {"available_version", version}};
}

QByteArray CatalogBytes(const QJsonArray& apps)
{
    return QJsonDocument(QJsonObject{{"header", "Test"}, {"apps", apps}}).toJson();
}

// Holds duplicate ids in both families, a family written in lower case, and a record without "url".
QByteArray TestCatalog()
{
    QJsonObject broken = App("broken", "Broken", "Parvel-III");
    broken.remove("url");
    return CatalogBytes({App("frame", "Frame", "Parvel-III", "3.00.3428"), App("beam", "Beam", "DAT", "2.1.0.5"),
                         App("slab", "Slab", "parvel-iii", "3.00.3400"), App("beam", "Beam copy", "DAT"),
                         App("frame", "Frame copy", "Parvel-III"), App("column", "Column", "DAT", "1.0.0.7"),
                         App("viewer", "Viewer", "SMALL"), broken});
}

QString Describe(const QString& id, const QString& name, const QUrl& url, const AppVersion& version)
{
    return QString("%1|%2|%3|%4.%5.%6.%7")
        .arg(id, name, url.toString())
        .arg(version.major)
        .arg(version.minor)
        .arg(version.patch)
        .arg(version.build);
}

QStringList Describe(const std::vector<AvailableAppModel>& apps)
{
    QStringList lines;
    for (const AvailableAppModel& app : apps)
        lines << Describe(app.appId, app.appName, app.url, app.availableVersion);
    return lines;
}

// What a record of the test catalog looks like with the given version text.
QString Expect(const QString& id, const QString& name, const QString& versionText)
{
    const QUrl url("https://parvel-dalvex.example/" + name.toLower().replace(' ', '-'));
    return Describe(id, name, url, ParseVersion(versionText));
}

using ParserFactory = std::function<std::unique_ptr<IAvailableAppsParser>()>;
} // namespace

Q_DECLARE_METATYPE(ParserFactory)

class TestAppsParsers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void xml_data();
    void xml();
    void xmlWithoutParvelIIIModules();
    void json_data();
    void json();
    void catalogReadAtCallOrConstruction();
};

void TestAppsParsers::initTestCase()
{
    QCoreApplication::setOrganizationName("Parvel-Dalvex");
    QCoreApplication::setApplicationName("ParvelBIM");
}

void TestAppsParsers::init()
{
    WriteCatalog(TestCatalog());
    QVERIFY(CatalogFilePath() != BuiltInCatalogPath);
}

void TestAppsParsers::xml_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("version"); // empty: no version found

    QTest::newRow("fixVersion before version")
        << QByteArray(R"(<Products><Product fixVersion="3.00.3430" version="3.00.3428"/></Products>)") << "3.00.3430";
    QTest::newRow("empty fixVersion") << QByteArray(R"(<Products><Product fixVersion="" version="3.1"/></Products>)")
                                      << "3.1";
    QTest::newRow("fixVersion only") << QByteArray(R"(<Products><Product fixVersion="24.0512"/></Products>)")
                                     << "24.0512";
    QTest::newRow("declaration, comment, namespace, other content")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- versions -->\n"
                      "<Products xmlns=\"urn:parvel\" xmlns:p=\"urn:p\"><Product p:name=\"Frame\" version=\"4.30.0057\">"
                      "text<Build/></Product></Products>")
        << "4.30.0057";
    QTest::newRow("first Product only") << QByteArray(R"(<Products><Product version="3.1"/><Product version="9.9"/></Products>)")
                                        << "3.1";
    QTest::newRow("first Product unusable")
        << QByteArray(R"(<Products><Product name="x" fixVersion=""/><Product version="3.1"/></Products>)") << "";
    QTest::newRow("Product not a direct child")
        << QByteArray(R"(<Products><Group><Product version="3.1"/></Group></Products>)") << "";
    QTest::newRow("no Product") << QByteArray("<Products><Item version=\"3.1\"/></Products>") << "";
    QTest::newRow("wrong root") << QByteArray(R"(<Versions><Product version="3.1"/></Versions>)") << "";
    QTest::newRow("html page") << QByteArray("<html><body><h1>404 Not Found</h1></body></html>") << "";
    QTest::newRow("json") << QByteArray(R"({"frame": {"version": "3.1"}})") << "";
}

void TestAppsParsers::xml()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, version);

    // Every "Parvel-III" record in catalog order, whatever the letter case of the family, duplicates kept.
    const QStringList expected = version.isEmpty()
        ? QStringList()
        : QStringList{Expect("frame", "Frame", version), Expect("slab", "Slab", version),
                      Expect("frame", "Frame copy", version)};
    QCOMPARE(Describe(ParvelIIIAppsXmlParser().Parse(xml)), expected);
}

void TestAppsParsers::xmlWithoutParvelIIIModules()
{
    WriteCatalog(CatalogBytes({App("beam", "Beam", "DAT"), App("viewer", "Viewer", "SMALL")}));
    const QByteArray xml = R"(<Products><Product fixVersion="3.00.3430"/></Products>)";
    QCOMPARE(Describe(ParvelIIIAppsXmlParser().Parse(xml)), QStringList());
}

void TestAppsParsers::json_data()
{
    QTest::addColumn<ParserFactory>("parser");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    const ParserFactory dat = [] { return std::make_unique<ParvelDatAppsJsonParser>(); };
    const ParserFactory catalog = [] { return std::make_unique<DefaultAppsJsonParser>(); };

    QTest::newRow("version json: ascending member order")
        << dat << QByteArray(R"({"column": {"version": "1.2.3.4"}, "beam": {"version": "2.0.0.1"}})")
        << QStringList{Expect("beam", "Beam", "2.0.0.1"), Expect("column", "Column", "1.2.3.4")};
    QTest::newRow("version json: unknown, case-differing and incomplete ids skipped")
        << dat
        << QByteArray(R"({"Column": {"version": "9.0"}, "nope": {"version": "9.0"}, "broken": {"version": "9.0"},)"
                      R"( "viewer": {"version": "5.1.0.2"}})")
        << QStringList{Expect("viewer", "Viewer", "5.1.0.2")};
    QTest::newRow("version json: member without version")
        << dat << QByteArray(R"({"column": {"date": "2024"}, "viewer": "5.1", "beam": {"version": 5}})")
        << QStringList{Expect("beam", "Beam", ""), Expect("column", "Column", ""), Expect("viewer", "Viewer", "")};
    QTest::newRow("version json: duplicate catalog id uses the first record")
        << dat << QByteArray(R"({"beam": {"version": "3.00.3428"}, "frame": {"version": "24.0512"}})")
        << QStringList{Expect("beam", "Beam", "3.00.3428"), Expect("frame", "Frame", "24.0512")};
    QTest::newRow("version json: only the version is taken from the file")
        << dat
        << QByteArray(R"({"column": {"version": "1.2.3.4", "app_name": "Other", "url": "https://elsewhere.example/"}})")
        << QStringList{Expect("column", "Column", "1.2.3.4")};
    QTest::newRow("version json: array root") << dat << QByteArray(R"([{"column": {"version": "1.2.3.4"}}])")
                                              << QStringList();
    QTest::newRow("version json: not json") << dat << QByteArray("<html><body>404</body></html>") << QStringList();

    QTest::newRow("catalog: the catalog file")
        << catalog << TestCatalog()
        << QStringList{Expect("frame", "Frame", "3.00.3428"), Expect("beam", "Beam", "2.1.0.5"),
                       Expect("slab", "Slab", "3.00.3400"),   Expect("beam", "Beam copy", "1.0.0.0"),
                       Expect("frame", "Frame copy", "1.0.0.0"), Expect("column", "Column", "1.0.0.7"),
                       Expect("viewer", "Viewer", "1.0.0.0")};
    QTest::newRow("catalog: apps not an array") << catalog << QByteArray(R"({"apps": {"frame": {}}})") << QStringList();
    QTest::newRow("catalog: array root") << catalog << QByteArray(R"([{"apps": []}])") << QStringList();
    QTest::newRow("catalog: not json") << catalog << QByteArray("<html><body>404</body></html>") << QStringList();
}

void TestAppsParsers::json()
{
    QFETCH(ParserFactory, parser);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QCOMPARE(Describe(parser()->Parse(bytes)), expected);
}

void TestAppsParsers::catalogReadAtCallOrConstruction()
{
    ParvelDatAppsJsonParser datParser;
    ParvelIIIAppsXmlParser xmlParser;
    WriteCatalog(CatalogBytes({App("frame", "Renamed frame", "Parvel-III"), App("wall", "Wall", "DAT")}));

    // The version JSON parser keeps the catalog it was made with; the XML parser reads it afresh.
    QCOMPARE(Describe(datParser.Parse(R"({"wall": {"version": "2.0.0.1"}, "beam": {"version": "2.0.0.1"}})")),
             QStringList{Expect("beam", "Beam", "2.0.0.1")});
    QCOMPARE(Describe(xmlParser.Parse(R"(<Products><Product version="3.1"/></Products>)")),
             QStringList{Expect("frame", "Renamed frame", "3.1")});
}

PARVEL_TEST_MAIN(TestAppsParsers)
#include "test_apps_parsers.moc"
