/*
 * Checks the parsers that turn a downloaded version file or a catalog into a list of modules, by
 * comparing text descriptions of the records. A fresh catalog is written before each test row, and
 * the version parsers combine its records with the versions found in the file. The XML table also
 * probes the bounds on size, depth, attributes and entities; its document builders include a
 * usable "Product", so an empty result there comes from a bound. The parsers differ in when they
 * read the catalog, which is why the JSON table carries factories and not finished parsers.
 */
#include "catalog/CatalogStorage.h"
#include "support/AvailableAppsFixture.h"
#include "support/TestEnvironment.h"
#include "updates/AvailableAppsParsers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>

namespace {
// Holds duplicate ids in both families, a family written in lower case, and a record without "url".
QByteArray TestCatalog()
{
    // The family is "Parvel-III" so that the XML rows would list this record if a missing "url"
    // were accepted.
    QJsonObject broken = AvailableAppJson("broken", "Broken", "Parvel-III");
    broken.remove("url");
    return CatalogBytes(
        {AvailableAppJson("frame", "Frame", "Parvel-III", "3.00.3428"),
         AvailableAppJson("beam", "Beam", "DAT", "2.1.0.5"),
         AvailableAppJson("slab", "Slab", "parvel-iii", "3.00.3400"), AvailableAppJson("beam", "Beam copy", "DAT"),
         AvailableAppJson("frame", "Frame copy", "Parvel-III"), AvailableAppJson("column", "Column", "DAT", "1.0.0.7"),
         AvailableAppJson("viewer", "Viewer", "SMALL"), broken});
}

// Elements nested `depth` deep, "Products" included, before a usable "Product".
QByteArray Nested(int depth)
{
    // "Products" is the first level, so a depth of 3 opens two "a" elements inside it. They are
    // closed again before the "Product", which stays a direct child of the root.
    return "<Products>" + QByteArray("<a>").repeated(depth - 1) + QByteArray("</a>").repeated(depth - 1)
           + "<Product version=\"3.1\"/></Products>";
}

// Entity `e` of `size` characters, referenced `count` times before a usable "Product".
QByteArray EntityBomb(int size, int count)
{
    // The document stays small while its expansion grows as size times count: 100,000 characters
    // used 20,000 times make about 160 KB of input and 2 GB of text.
    return "<!DOCTYPE Products [<!ENTITY e \"" + QByteArray(size, 'x') + "\">]><Products>"
           + QByteArray("&e;").repeated(count) + "<Product version=\"3.1\"/></Products>";
}

// Ten levels of entities, each referencing the one below ten times.
QByteArray NestedEntityBomb()
{
    // Level 0 holds ten characters and each level above multiplies by ten, so the single reference
    // to e9 stands for ten billion characters.
    QByteArray declarations = "<!ENTITY e0 \"xxxxxxxxxx\">";
    for (int level = 1; level < 10; ++level)
        declarations += "<!ENTITY e" + QByteArray::number(level) + " \""
                        + QByteArray("&e" + QByteArray::number(level - 1) + ";").repeated(10) + "\">";
    return "<!DOCTYPE Products [" + declarations + "]><Products>&e9;<Product version=\"3.1\"/></Products>";
}

// A usable document followed by a comment, `size` bytes in all.
QByteArray Padded(int size)
{
    const QByteArray document = "<Products><Product version=\"3.1\"/></Products><!--";
    // The document part has 49 bytes and the closing mark 3, so the result has exactly the
    // requested size from 52 bytes upwards.
    return document + QByteArray(size - document.size() - 3, ' ') + "-->";
}

// A usable "Product" that also carries `count` other attributes; a reader compares each attribute
// with every earlier one.
QByteArray ManyAttributes(int count)
{
    QByteArray attributes;
    // The number keeps the names distinct, because a repeated attribute is an XML error and would
    // reject the document for another reason. With 30,000 attributes, comparing each with the
    // earlier ones takes about 450 million comparisons.
    for (int i = 0; i < count; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    return "<Products><Product version=\"3.1\"" + attributes + "/></Products>";
}

using ParserFactory = std::function<std::unique_ptr<IAvailableAppsParser>()>;
} // namespace

// Lets a factory be stored in a test data column. QVariant needs a copyable type, which a
// unique_ptr to a parser is not.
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
    // Qt derives the per-application standard folders from these names, so they are set before
    // init writes the first catalog.
    QCoreApplication::setOrganizationName("Parvel-Dalvex");
    QCoreApplication::setApplicationName("ParvelBIM");
}

// Qt Test calls this before each data row as well, so a test that replaces the catalog leaves
// nothing behind for the next one.
void TestAppsParsers::init()
{
    WriteCatalog(TestCatalog());
    // Guards the other tests: with the built-in catalog in use, their expected records would not
    // match what was just written.
    QVERIFY(CatalogFilePath() != BuiltInCatalogPath);
}

// clang-format off
void TestAppsParsers::xml_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("version"); // empty: no version found

    QTest::newRow("fixVersion before version")
        << QByteArray(R"(<Products><Product fixVersion="3.00.3430" version="3.00.3428"/></Products>)") << "3.00.3430";
    // An empty fixVersion counts as absent and gives way to version.
    QTest::newRow("empty fixVersion") << QByteArray(R"(<Products><Product fixVersion="" version="3.1"/></Products>)")
                                      << "3.1";
    QTest::newRow("fixVersion only") << QByteArray(R"(<Products><Product fixVersion="24.0512"/></Products>)")
                                     << "24.0512";
    QTest::newRow("declaration, comment, namespace, other content")
        << QByteArray(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- versions -->\n"
               "<Products xmlns=\"urn:parvel\" xmlns:p=\"urn:p\"><Product p:name=\"Frame\" version=\"4.30.0057\">"
               "text<Build/></Product></Products>")
        << "4.30.0057";
    QTest::newRow("first Product only")
        << QByteArray(R"(<Products><Product version="3.1"/><Product version="9.9"/></Products>)") << "3.1";
    // The first "Product" decides even when it has no usable version; the second one is not
    // consulted.
    QTest::newRow("first Product unusable")
        << QByteArray(R"(<Products><Product name="x" fixVersion=""/><Product version="3.1"/></Products>)") << "";
    QTest::newRow("Product not a direct child")
        << QByteArray(R"(<Products><Group><Product version="3.1"/></Group></Products>)") << "";
    QTest::newRow("no Product") << QByteArray("<Products><Item version=\"3.1\"/></Products>") << "";
    QTest::newRow("wrong root") << QByteArray(R"(<Versions><Product version="3.1"/></Versions>)") << "";
    QTest::newRow("html page") << QByteArray("<html><body><h1>404 Not Found</h1></body></html>") << "";
    QTest::newRow("json") << QByteArray(R"({"frame": {"version": "3.1"}})") << "";
    // A version already found survives the XML error that follows it.
    QTest::newRow("cut short after the Product")
        << QByteArray(R"(<Products><Product version="3.1"/><Product ver)") << "3.1";
    QTest::newRow("version from a declared entity")
        << QByteArray(R"(<!DOCTYPE Products [<!ENTITY v "4.30.0057">]><Products><Product version="&v;"/></Products>)")
        << "4.30.0057";

    // Hostile documents: each would crash, exhaust or stall a reader without bounds.
    constexpr int maxDepth = ParvelIIIAppsXmlParser::MaxDepth;
    // The limit is inclusive, and this row and the next one bracket it: one more level turns the
    // same document from accepted to rejected.
    QTest::newRow("nested to the depth limit") << Nested(maxDepth) << "3.1";
    QTest::newRow("nested one level deeper") << Nested(maxDepth + 1) << "";
    QTest::newRow("40,000 nested elements") << Nested(40000) << "";
    QTest::newRow("entity of 100 KB used 20,000 times") << EntityBomb(100000, 20000) << "";
    // The entity is short here, so the pair of rows tests the number of references and not the
    // length of the text.
    QTest::newRow("small entity, references within the budget")
        << EntityBomb(100, ParvelIIIAppsXmlParser::MaxEntityReferences) << "3.1";
    QTest::newRow("small entity, references beyond the budget")
        << EntityBomb(100, ParvelIIIAppsXmlParser::MaxEntityReferences + 1) << "";
    // A single reference stays within the reference budget, which leaves the length of the entity
    // as the cause of the rejection.
    QTest::newRow("entity over the expansion limit")
        << EntityBomb(2 * ParvelIIIAppsXmlParser::MaxEntityExpansion, 1) << "";
    QTest::newRow("ten levels of nested entities") << NestedEntityBomb() << "";
    constexpr int maxSize = ParvelIIIAppsXmlParser::MaxDocumentSize;
    // The "Product" stands at the very start, so an empty result for one byte more shows that the
    // size of the whole document counts, not just the part needed.
    QTest::newRow("document at the size limit") << Padded(maxSize) << "3.1";
    QTest::newRow("document one byte over the size limit") << Padded(maxSize + 1) << "";
    QTest::newRow("Product with 30,000 attributes") << ManyAttributes(30000) << "";
}
// clang-format on

void TestAppsParsers::xml()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, version);

    // Every "Parvel-III" record in catalog order, whatever the letter case of the family, duplicates kept.
    const QStringList expected =
        version.isEmpty() ? QStringList()
                          : QStringList{ExpectedApp("frame", "Frame", version), ExpectedApp("slab", "Slab", version),
                                        ExpectedApp("frame", "Frame copy", version)};
    // The file holds one version, and the parser gives it to each matching catalog record. The
    // record "broken" is of the same family but is left out.
    QCOMPARE(Describe(ParvelIIIAppsXmlParser().Parse(xml)), expected);
}

void TestAppsParsers::xmlWithoutParvelIIIModules()
{
    // Replaces the catalog from init. The document itself is usable, so the empty result comes
    // from the catalog having no record of the family.
    WriteCatalog(
        CatalogBytes({AvailableAppJson("beam", "Beam", "DAT"), AvailableAppJson("viewer", "Viewer", "SMALL")}));
    const QByteArray xml = R"(<Products><Product fixVersion="3.00.3430"/></Products>)";
    QCOMPARE(Describe(ParvelIIIAppsXmlParser().Parse(xml)), QStringList());
}

void TestAppsParsers::json_data()
{
    QTest::addColumn<ParserFactory>("parser");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    // Qt Test fills the table before init runs for its rows. A parser made here would keep
    // whatever catalog existed then, so the table stores a way to make one later.
    const ParserFactory dat = [] { return std::make_unique<ParvelDatAppsJsonParser>(); };
    const ParserFactory catalog = [] { return std::make_unique<DefaultAppsJsonParser>(); };

    // The file names "column" first, yet "beam" is expected first, because QJsonObject keeps its
    // members sorted by key.
    QTest::newRow("version json: ascending member order")
        << dat << QByteArray(R"({"column": {"version": "1.2.3.4"}, "beam": {"version": "2.0.0.1"}})")
        << QStringList{ExpectedApp("beam", "Beam", "2.0.0.1"), ExpectedApp("column", "Column", "1.2.3.4")};
    // "Column" does not match the id "column", and "broken" is known but incomplete. Only "viewer"
    // remains, which also shows that the family does not limit this parser.
    QTest::newRow("version json: unknown, case-differing and incomplete ids skipped")
        << dat
        << QByteArray(R"({"Column": {"version": "9.0"}, "nope": {"version": "9.0"}, "broken": {"version": "9.0"},)"
                      R"( "viewer": {"version": "5.1.0.2"}})")
        << QStringList{ExpectedApp("viewer", "Viewer", "5.1.0.2")};
    // Three ways to lack a version: no such member, a string in place of the object, and a number
    // in place of the string. Each keeps the module in the list with an empty version.
    QTest::newRow("version json: member without version")
        << dat << QByteArray(R"({"column": {"date": "2024"}, "viewer": "5.1", "beam": {"version": 5}})")
        << QStringList{ExpectedApp("beam", "Beam", ""), ExpectedApp("column", "Column", ""),
                       ExpectedApp("viewer", "Viewer", "")};
    // Contrast with the XML parser, which lists both records of a repeated id: here "Beam copy"
    // does not appear.
    QTest::newRow("version json: duplicate catalog id uses the first record")
        << dat << QByteArray(R"({"beam": {"version": "3.00.3428"}, "frame": {"version": "24.0512"}})")
        << QStringList{ExpectedApp("beam", "Beam", "3.00.3428"), ExpectedApp("frame", "Frame", "24.0512")};
    QTest::newRow("version json: only the version is taken from the file")
        << dat
        << QByteArray(R"({"column": {"version": "1.2.3.4", "app_name": "Other", "url": "https://elsewhere.example/"}})")
        << QStringList{ExpectedApp("column", "Column", "1.2.3.4")};
    QTest::newRow("version json: array root")
        << dat << QByteArray(R"([{"column": {"version": "1.2.3.4"}}])") << QStringList();
    QTest::newRow("version json: not json") << dat << QByteArray("<html><body>404</body></html>") << QStringList();

    // Catalog order and duplicates are kept and all families are listed; only the record without
    // "url" is missing.
    QTest::newRow("catalog: the catalog file")
        << catalog << TestCatalog()
        << QStringList{ExpectedApp("frame", "Frame", "3.00.3428"),    ExpectedApp("beam", "Beam", "2.1.0.5"),
                       ExpectedApp("slab", "Slab", "3.00.3400"),      ExpectedApp("beam", "Beam copy", "1.0.0.0"),
                       ExpectedApp("frame", "Frame copy", "1.0.0.0"), ExpectedApp("column", "Column", "1.0.0.7"),
                       ExpectedApp("viewer", "Viewer", "1.0.0.0")};
    QTest::newRow("catalog: apps not an array") << catalog << QByteArray(R"({"apps": {"frame": {}}})") << QStringList();
    QTest::newRow("catalog: array root") << catalog << QByteArray(R"([{"apps": []}])") << QStringList();
    QTest::newRow("catalog: not json") << catalog << QByteArray("<html><body>404</body></html>") << QStringList();
}

void TestAppsParsers::json()
{
    QFETCH(ParserFactory, parser);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    // The parser is made at this point, after init, so it sees the catalog written for this row.
    QCOMPARE(Describe(parser()->Parse(bytes)), expected);
}

void TestAppsParsers::catalogReadAtCallOrConstruction()
{
    // Both parsers have to be made before the catalog is replaced; the difference between them
    // shows only in this order.
    ParvelDatAppsJsonParser datParser;
    ParvelIIIAppsXmlParser xmlParser;
    WriteCatalog(CatalogBytes(
        {AvailableAppJson("frame", "Renamed frame", "Parvel-III"), AvailableAppJson("wall", "Wall", "DAT")}));

    // The version JSON parser keeps the catalog it was made with; the XML parser reads it afresh.
    QCOMPARE(Describe(datParser.Parse(R"({"wall": {"version": "2.0.0.1"}, "beam": {"version": "2.0.0.1"}})")),
             QStringList{ExpectedApp("beam", "Beam", "2.0.0.1")});
    // The new name proves the fresh read: the catalog from init would give "Frame", "Slab" and
    // "Frame copy".
    QCOMPARE(Describe(xmlParser.Parse(R"(<Products><Product version="3.1"/></Products>)")),
             QStringList{ExpectedApp("frame", "Renamed frame", "3.1")});
}

PARVEL_TEST_MAIN(TestAppsParsers)
#include "test_apps_parsers.moc"
