/*
 * Checks how lists of available modules are downloaded, combined and replaced by the catalog when
 * a download fails, using a local HTTP server. The usual path is to build a provider or the whole
 * tree, spy on OnAppsReceived, call RequestApps, wait for the signal and collect the list with
 * TakeApps. The server can hold a request until AnswerWaiting, which lets a test fix the order of
 * events without relying on timing. The catalog carries the server's addresses, so the server has
 * to exist before the catalog is written. The merge table works on plain lists and needs no
 * gathering.
 */
#include "catalog/CatalogStorage.h"
#include "support/AppRecords.h"
#include "support/AvailableAppsFixture.h"
#include "support/HttpTestServer.h"
#include "support/TestEnvironment.h"
#include "updates/AvailableAppsMerge.h"
#include "updates/AvailableAppsProviders.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace std::chrono_literals;

namespace {
const QString XmlPath = "/ProductVersions.xml";
const QString JsonPath = "/version.json";

// The versions in both bodies differ from those in the catalog, so a result shows where it came
// from. Here fixVersion wins, and 3.00.3500 appears in neither the version attribute nor the
// catalog.
const QByteArray XmlBody = R"(<Products><Product fixVersion="3.00.3500" version="3.00.3428"/></Products>)";
const QByteArray JsonBody = R"({"column": {"version": "1.0.0.9"}, "beam": {"version": "2.2.0.1"}})";
const QByteArray ErrorPage = "<html><body><h1>404 Not Found</h1></body></html>";

// The XML block follows the catalog order and gives one version to both modules. The JSON block is
// sorted by id, so "beam" comes before "column" although the body names them the other way round.
const QStringList XmlBlock{ExpectedApp("frame", "Frame", "3.00.3500"), ExpectedApp("slab", "Slab", "3.00.3500")};
const QStringList JsonBlock{ExpectedApp("beam", "Beam", "2.2.0.1"), ExpectedApp("column", "Column", "1.0.0.9")};
// What the fallback yields: the whole catalog in its own order, including "viewer", which neither
// download reports and which has the default version 1.0.0.0.
const QStringList CatalogApps{ExpectedApp("frame", "Frame", "3.00.3428"), ExpectedApp("beam", "Beam", "2.1.0.5"),
                              ExpectedApp("slab", "Slab", "3.00.3400"), ExpectedApp("column", "Column", "1.0.0.7"),
                              ExpectedApp("viewer", "Viewer", "1.0.0.0")};

// The catalog the tree is built from: its update links point at the given addresses.
QByteArray TestCatalog(const QUrl& xmlLink, const QUrl& jsonLink)
{
    return CatalogBytes({AvailableAppJson("frame", "Frame", "Parvel-III", "3.00.3428"),
                         AvailableAppJson("beam", "Beam", "DAT", "2.1.0.5"),
                         AvailableAppJson("slab", "Slab", "Parvel-III", "3.00.3400"),
                         AvailableAppJson("column", "Column", "DAT", "1.0.0.7"),
                         AvailableAppJson("viewer", "Viewer", "SMALL")},
                        {{"parvelIII_link", xmlLink.toString()}, {"parvel_dat_link", jsonLink.toString()}});
}

// The provider takes ownership of both the parser and the source, so a caller keeps no handle to
// either.
std::unique_ptr<AvailableAppsProvider> WebProvider(const QUrl& url, std::unique_ptr<IAvailableAppsParser> parser)
{
    return std::make_unique<AvailableAppsProvider>(std::move(parser), std::make_unique<WebDataSource>(url));
}

std::unique_ptr<AvailableAppsProvider> FileProvider(const QString& path)
{
    return std::make_unique<AvailableAppsProvider>(std::make_unique<DefaultAppsJsonParser>(),
                                                   std::make_unique<FileDataSource>(path));
}
} // namespace

class TestAppsProviders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void outcome_data();
    void outcome();
    void secondRequestWhileGatheringDropped();
    void stalledDownloadEndsInFallback();
    void freshGatheringStartsClean();
    void fallbackWithoutData_data();
    void fallbackWithoutData();
    void singleProviderHasNoValueUntilData();
    void multipleWithoutMembersNeverSignals();
    void treeOwnsItsPartsOnce();
    void merge_data();
    void merge();

private:
    // Serves a path the way a row describes it: "body", "empty", "page", "closed" or "silent".
    void Serve(const QString& path, const QString& behaviour, const QByteArray& body);
    // Number of downloads of the tree that have finished, from its managers' point of view.
    static int FinishedDownloads(const std::vector<std::unique_ptr<QSignalSpy>>& spies);
    // The vector holds pointers because a QSignalSpy can be neither copied nor moved.
    static std::vector<std::unique_ptr<QSignalSpy>> SpyOnDownloads(const QObject& tree);

    // Made anew by init, so request counts start at zero and the replies set by one test do not
    // reach the next.
    std::unique_ptr<HttpTestServer> server;
};

void TestAppsProviders::initTestCase()
{
    // QSignalSpy records the arguments of a signal as QVariants and needs the pointer type of
    // QNetworkAccessManager::finished to be registered for that.
    qRegisterMetaType<QNetworkReply*>();
    QCoreApplication::setOrganizationName("Parvel-Dalvex");
    QCoreApplication::setApplicationName("ParvelBIM");
}

void TestAppsProviders::init()
{
    // The order matters: the addresses written to the catalog come from the running server.
    server = std::make_unique<HttpTestServer>();
    WriteCatalog(TestCatalog(server->Url(XmlPath), server->Url(JsonPath)));
}

void TestAppsProviders::cleanup()
{
    server.reset();
    // The timeout is shared by all sources, so the short one set by stalledDownloadEndsInFallback
    // would otherwise carry over into later tests.
    WebDataSource::SetTransferTimeout(WebDataSource::DefaultTransferTimeout);
}

// "404" and "page" send the same body and differ only in the status. That is enough to separate a
// failed download, which leads to the fallback, from a successful one that holds no modules.
void TestAppsProviders::Serve(const QString& path, const QString& behaviour, const QByteArray& body)
{
    if (behaviour == "body")
        server->SetReply(path, 200, body);
    else if (behaviour == "empty")
        server->SetReply(path, 200, QByteArray());
    else if (behaviour == "page")
        server->SetReply(path, 200, ErrorPage, "text/html");
    else if (behaviour == "404")
        server->SetReply(path, 404, ErrorPage, "text/html");
    else if (behaviour == "closed")
        server->SetClosed(path);
    else if (behaviour == "silent")
        server->SetSilent(path);
    else
        QFAIL(qPrintable("unknown behaviour " + behaviour));
}

// Searches all levels below the tree, but finds just the managers that exist at the time of the
// call. Call it after RequestApps and before the event loop runs again, or a finished download
// could be missed.
std::vector<std::unique_ptr<QSignalSpy>> TestAppsProviders::SpyOnDownloads(const QObject& tree)
{
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QNetworkAccessManager* manager : tree.findChildren<QNetworkAccessManager*>())
        spies.push_back(std::make_unique<QSignalSpy>(manager, &QNetworkAccessManager::finished));
    return spies;
}

// Qt emits finished for failed replies too, so a refused or closed connection counts the same as a
// body.
int TestAppsProviders::FinishedDownloads(const std::vector<std::unique_ptr<QSignalSpy>>& spies)
{
    int finished = 0;
    for (const std::unique_ptr<QSignalSpy>& spy : spies)
        finished += spy->count();
    return finished;
}

// clang-format off
void TestAppsProviders::outcome_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("json");
    // Says which download is to finish first; the test holds the other one back.
    QTest::addColumn<bool>("xmlFirst");
    QTest::addColumn<QStringList>("expected");

    // The blocks are joined in the order in which the downloads finish, as this row and the next
    // one show with the same bodies.
    QTest::newRow("both bodies, xml first") << "body" << "body" << true << XmlBlock + JsonBlock;
    QTest::newRow("both bodies, json first") << "body" << "body" << false << JsonBlock + XmlBlock;
    // One failed download discards the good one as well: the result is the plain catalog and not
    // the JSON block beside catalog entries.
    QTest::newRow("empty xml") << "empty" << "body" << false << CatalogApps;
    QTest::newRow("empty json") << "body" << "empty" << true << CatalogApps;
    QTest::newRow("xml connection closed") << "closed" << "body" << true << CatalogApps;
    QTest::newRow("json connection closed") << "body" << "closed" << false << CatalogApps;
    // Handled by the test itself, through the address in the catalog, since Serve knows no such
    // behaviour. It has to be the first download, as a refused connection cannot be held back.
    QTest::newRow("xml refused") << "refused" << "body" << true << CatalogApps;
    QTest::newRow("xml 404 page") << "404" << "body" << true << CatalogApps;
    QTest::newRow("json 404 page") << "body" << "404" << false << CatalogApps;
    // A page in another format that a server sends as content reads as an empty block.
    QTest::newRow("xml page with 200") << "page" << "body" << true << JsonBlock;
    QTest::newRow("json page with 200") << "body" << "page" << false << XmlBlock;
    // An empty list is still a successful result, so the catalog does not step in.
    QTest::newRow("both pages with 200") << "page" << "page" << true << QStringList();
}
// clang-format on

void TestAppsProviders::outcome()
{
    QFETCH(QString, xml);
    QFETCH(QString, json);
    QFETCH(bool, xmlFirst);
    QFETCH(QStringList, expected);

    const QUrl xmlUrl = xml == "refused" ? server->RefusingUrl(XmlPath) : server->Url(XmlPath);
    // Replaces the catalog from init before the tree is created, so that the tree uses the address
    // chosen for this row.
    WriteCatalog(TestCatalog(xmlUrl, server->Url(JsonPath)));
    // The download meant to finish second is held until the first one has finished.
    const QString secondPath = xmlFirst ? JsonPath : XmlPath;
    const QString secondBehaviour = xmlFirst ? json : xml;
    if (xml != "refused")
        Serve(XmlPath, xml, XmlBody);
    Serve(JsonPath, json, JsonBody);
    // Overrides the reply just set for this path. The intended behaviour is set again once the
    // first download is over.
    server->SetSilent(secondPath);

    std::unique_ptr<IAvailableAppsProvider> tree = CreateAvailableAppsProvider();
    QSignalSpy received(tree.get(), &IAvailableAppsProvider::OnAppsReceived);
    tree->RequestApps();
    // The network managers exist once the requests have gone out; replies finish later.
    const auto downloads = SpyOnDownloads(*tree);

    // Even when the first download has already failed, the tree stays quiet until the second one
    // ends.
    QTRY_COMPARE(FinishedDownloads(downloads), 1);
    QVERIFY(received.isEmpty());
    Serve(secondPath, secondBehaviour, secondPath == XmlPath ? XmlBody : JsonBody);
    // Releases the held request with the behaviour set on the line before, so the two calls cannot
    // be swapped.
    server->AnswerWaiting(secondPath);
    QTRY_COMPARE(received.count(), 1);

    const std::optional<std::vector<AvailableAppModel>> apps = tree->TakeApps();
    QVERIFY(apps);
    QCOMPARE(Describe(*apps), expected);
    // TakeApps hands the list over once. A second call still returns a value, but an empty one,
    // which differs from having no value at all.
    const std::optional<std::vector<AvailableAppModel>> again = tree->TakeApps();
    QVERIFY(again && again->empty());

    // One GET per download; only a connection closed without an answer may be tried again by Qt.
    // Time for a second delivery or request, which must not come.
    QTest::qWait(50);
    QCOMPARE(received.count(), 1);
    if (xml != "closed" && xml != "refused")
        QCOMPARE(server->RequestCount(XmlPath), 1);
    if (json != "closed")
        QCOMPARE(server->RequestCount(JsonPath), 1);
}

void TestAppsProviders::secondRequestWhileGatheringDropped()
{
    server->SetSilent(XmlPath);
    server->SetSilent(JsonPath);
    std::unique_ptr<IAvailableAppsProvider> tree = CreateAvailableAppsProvider();
    QSignalSpy received(tree.get(), &IAvailableAppsProvider::OnAppsReceived);

    tree->RequestApps();
    // Waiting for both requests to arrive makes sure that the gathering is under way when the
    // extra calls come.
    QTRY_VERIFY(server->RequestCount(XmlPath) == 1 && server->RequestCount(JsonPath) == 1);
    tree->RequestApps();
    tree->RequestApps();

    Serve(XmlPath, "body", XmlBody);
    Serve(JsonPath, "body", JsonBody);
    server->AnswerWaiting(XmlPath);
    server->AnswerWaiting(JsonPath);
    QTRY_COMPARE(received.count(), 1);
    // Time for a delivery or a request of the dropped requests, which must not come.
    QTest::qWait(100);
    QCOMPARE(received.count(), 1);
    QCOMPARE(server->RequestCount(XmlPath), 1);
    QCOMPARE(server->RequestCount(JsonPath), 1);
    // Two modules from the XML block and two from the JSON block. A second delivery added to the
    // first would make eight.
    QCOMPARE(tree->TakeApps()->size(), std::size_t(4));
}

void TestAppsProviders::stalledDownloadEndsInFallback()
{
    server->SetSilent(XmlPath);
    Serve(JsonPath, "body", JsonBody);
    // Set before the tree makes its requests. The XML path stays silent, so only this timeout can
    // end its download, well within the time QTRY_COMPARE waits.
    WebDataSource::SetTransferTimeout(300ms);
    std::unique_ptr<IAvailableAppsProvider> tree = CreateAvailableAppsProvider();
    QSignalSpy received(tree.get(), &IAvailableAppsProvider::OnAppsReceived);

    tree->RequestApps();
    QTRY_COMPARE(received.count(), 1);
    // The JSON body did arrive, but the stalled XML download sends the whole result to the
    // catalog.
    QCOMPARE(Describe(*tree->TakeApps()), CatalogApps);

    // The gathering is over, so the next check is accepted and downloads again.
    Serve(XmlPath, "body", XmlBody);
    tree->RequestApps();
    QTRY_COMPARE(received.count(), 2);
    // Both paths are requested again, including the JSON one that had succeeded the first time.
    QCOMPARE(server->RequestCount(XmlPath), 2);
    QCOMPARE(server->RequestCount(JsonPath), 2);
    QCOMPARE(tree->TakeApps()->size(), std::size_t(4));
}

// Uses the combining provider without a fallback around it, so that a failed gathering stays
// visible as a missing value.
void TestAppsProviders::freshGatheringStartsClean()
{
    Serve(XmlPath, "closed", {});
    Serve(JsonPath, "body", JsonBody);
    MultipleSourceAvailableAppsProvider multiple;
    multiple.AddProvider(WebProvider(server->Url(XmlPath), std::make_unique<ParvelIIIAppsXmlParser>()));
    multiple.AddProvider(WebProvider(server->Url(JsonPath), std::make_unique<ParvelDatAppsJsonParser>()));
    QSignalSpy received(&multiple, &IAvailableAppsProvider::OnAppsReceived);

    multiple.RequestApps();
    QTRY_COMPARE(received.count(), 1);
    QVERIFY(!multiple.TakeApps());

    // A failed gathering does not stick, and a list nobody took is not carried into the next one.
    Serve(XmlPath, "body", XmlBody);
    multiple.RequestApps();
    QTRY_COMPARE(received.count(), 2);
    // The list of the second gathering is left untaken on purpose. The third must hold four
    // modules; a list carried over would make eight.
    multiple.RequestApps();
    QTRY_COMPARE(received.count(), 3);
    const std::optional<std::vector<AvailableAppModel>> apps = multiple.TakeApps();
    QVERIFY(apps);
    QStringList described = Describe(*apps);
    // Neither reply is held back here, so the blocks may arrive in either order, and both sides
    // are sorted before they are compared.
    described.sort();
    QStringList expected = XmlBlock + JsonBlock;
    expected.sort();
    QCOMPARE(described, expected);
    // One request for each of the three gatherings. The XML path is not counted, as Qt may repeat
    // a request whose connection was closed.
    QCOMPARE(server->RequestCount(JsonPath), 3);
}

void TestAppsProviders::fallbackWithoutData_data()
{
    QTest::addColumn<QByteArray>("catalogFile"); // empty: no file at all
    QTest::newRow("missing catalog file") << QByteArray();
    QTest::newRow("catalog file not json") << QByteArray("{\"apps\": [");
}

// The download is refused and the fallback file has nothing to offer. The provider must still
// signal once, with an empty list, or a caller would wait without end.
void TestAppsProviders::fallbackWithoutData()
{
    QFETCH(QByteArray, catalogFile);
    QTemporaryDir dir;
    const QString path = dir.filePath("info.json");
    if (!catalogFile.isEmpty()) {
        // The file goes out of scope at the end of this block, which closes it and writes its
        // contents out before the provider reads them.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(catalogFile);
    }

    AvailableAppsProviderWithFallback tree(
        WebProvider(server->RefusingUrl(JsonPath), std::make_unique<ParvelDatAppsJsonParser>()), FileProvider(path));
    QSignalSpy received(&tree, &IAvailableAppsProvider::OnAppsReceived);
    tree.RequestApps();
    QTRY_COMPARE(received.count(), 1);
    const std::optional<std::vector<AvailableAppModel>> apps = tree.TakeApps();
    // The value has to be present: an empty list means that the gathering is over, a missing one
    // that there is no result.
    QVERIFY(apps && apps->empty());
    // Time for a second delivery, which must not come.
    QTest::qWait(50);
    QCOMPARE(received.count(), 1);
}

void TestAppsProviders::singleProviderHasNoValueUntilData()
{
    server->SetSilent(JsonPath);
    const std::unique_ptr<AvailableAppsProvider> provider =
        WebProvider(server->Url(JsonPath), std::make_unique<ParvelDatAppsJsonParser>());
    QSignalSpy received(provider.get(), &IAvailableAppsProvider::OnAppsReceived);

    provider->RequestApps();
    // The answer is held back, so there is nothing to take yet and the result has no value.
    QVERIFY(!provider->TakeApps());
    Serve(JsonPath, "body", JsonBody);
    server->AnswerWaiting(JsonPath);
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(Describe(*provider->TakeApps()), JsonBlock);
    const std::optional<std::vector<AvailableAppModel>> again = provider->TakeApps();
    QVERIFY(again && again->empty());

    // A new request forgets the earlier list; an empty delivery leaves it without a value.
    Serve(JsonPath, "empty", {});
    provider->RequestApps();
    // Checked before the event loop runs again, so it is the request itself that drops the earlier
    // list and not the new reply.
    QVERIFY(!provider->TakeApps());
    // The signal comes for an empty reply as well. A receiver has to look at TakeApps to tell a
    // failure from a list.
    QTRY_COMPARE(received.count(), 2);
    QVERIFY(!provider->TakeApps());
}

// The signal follows from members finishing, so with no members nothing sets it off. A caller must
// add at least one provider before it waits for a result.
void TestAppsProviders::multipleWithoutMembersNeverSignals()
{
    MultipleSourceAvailableAppsProvider multiple;
    QSignalSpy received(&multiple, &IAvailableAppsProvider::OnAppsReceived);
    multiple.RequestApps();
    multiple.RequestApps();
    // Time for a delivery, which must not come.
    QTest::qWait(50);
    QCOMPARE(received.count(), 0);
}

void TestAppsProviders::treeOwnsItsPartsOnce()
{
    server->SetSilent(XmlPath);
    server->SetSilent(JsonPath);
    std::unique_ptr<IAvailableAppsProvider> tree = CreateAvailableAppsProvider();
    // The root has no Qt parent, so the unique_ptr is its only owner.
    QCOMPARE(tree->parent(), nullptr);

    // Every part hangs below the root as a Qt child as well.
    const QList<IAvailableAppsProvider*> providers = tree->findChildren<IAvailableAppsProvider*>();
    // findChildren searches all levels but leaves out the root, so the counts below cover only the
    // parts beneath it.
    const QList<IAppsDataSource*> sources = tree->findChildren<IAppsDataSource*>();
    QCOMPARE(providers.size(), 4);
    QCOMPARE(sources.size(), 3);
    // A QPointer turns null when its object is destroyed, so the parts can be checked after the
    // tree is gone without touching freed memory.
    QList<QPointer<QObject>> parts;
    for (QObject* part : providers)
        parts << part;
    for (QObject* part : sources)
        parts << part;

    // Destroyed in the middle of a gathering: every part goes exactly once, and late answers reach nobody.
    tree->RequestApps();
    QTRY_VERIFY(server->RequestCount(XmlPath) == 1 && server->RequestCount(JsonPath) == 1);
    // The parts have both an owner in C++ and a Qt parent. A QObject leaves its parent's child
    // list when it is destroyed, so a part deleted by its owner first is not deleted again.
    tree.reset();
    for (const QPointer<QObject>& part : parts)
        QVERIFY(part.isNull());
    Serve(XmlPath, "body", XmlBody);
    Serve(JsonPath, "body", JsonBody);
    server->AnswerWaiting(XmlPath);
    server->AnswerWaiting(JsonPath);
    // Time for the answers to arrive; nothing may take them (the sanitizers would catch it).
    QTest::qWait(100);
}

// clang-format off
void TestAppsProviders::merge_data()
{
    // "id|family|version" entries; the merged list as "id|version" in its order.
    QTest::addColumn<QStringList>("catalog");
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<QStringList>("merged");

    // The rule behind the table: reported records come first in their own order, followed by the
    // DAT and SMALL records of the catalog whose ids were not reported.
    QTest::newRow("DAT reported and catalogued")
        << QStringList{"dat.a|DAT|1.0.0.1"} << QStringList{"dat.a|DAT|2.0.0.2"} << QStringList{"dat.a|2.0.0.2"};
    QTest::newRow("DAT only in the catalog")
        << QStringList{"dat.a|DAT|1.0.0.1", "dat.b|DAT|1.0.0.3"} << QStringList{"dat.b|DAT|2.0.0.2"}
        << QStringList{"dat.b|2.0.0.2", "dat.a|1.0.0.1"};
    QTest::newRow("SMALL reported too")
        << QStringList{"small|SMALL|1.0.0.1"} << QStringList{"small|SMALL|2.0.0.2"} << QStringList{"small|2.0.0.2"};
    // "p3.cat" and "misc" drop out because nobody reported them, while "extra" stays although the
    // catalog does not know it.
    QTest::newRow("other families only when reported")
        << QStringList{"p3.cat|Parvel-III|1.0.0.1", "p3.rep|Parvel-III|1.0.0.1", "misc|Other|1.0.0.1"}
        << QStringList{"p3.rep|Parvel-III|2.0.0.2", "extra|Other|2.0.0.3"}
        << QStringList{"p3.rep|2.0.0.2", "extra|2.0.0.3"};
    // "d1" and "s" were not reported and follow at the end in catalog order, their families
    // recognised in spite of the letter case.
    QTest::newRow("family case ignored")
        << QStringList{"d1|dat|1.0.0.1", "d2|Dat|1.0.0.1", "d3|DAT|1.0.0.1", "s|sMaLl|1.0.0.1"}
        << QStringList{"d2|DAT|2.0.0.2", "d3|dAt|3.0.0.3"}
        << QStringList{"d2|2.0.0.2", "d3|3.0.0.3", "d1|1.0.0.1", "s|1.0.0.1"};
    // Unlike families, ids are compared with their letter case, so both spellings stay as two
    // modules.
    QTest::newRow("ids exact")
        << QStringList{"dat.case|DAT|1.0.0.1"} << QStringList{"DAT.Case|DAT|2.0.0.2"}
        << QStringList{"DAT.Case|2.0.0.2", "dat.case|1.0.0.1"};
    // The id alone decides whether a catalog record is already covered; the family in the report
    // may differ.
    QTest::newRow("reported under another family")
        << QStringList{"dat.a|DAT|1.0.0.1"} << QStringList{"dat.a|SMALL|2.0.0.2"} << QStringList{"dat.a|2.0.0.2"};
    QTest::newRow("catalog duplicates once")
        << QStringList{"dup|DAT|1.0.0.1", "dup|DAT|1.0.0.2", "s|SMALL|1", "s|SMALL|2"}
        << QStringList{"other|Parvel-III|5.7"} << QStringList{"other|5.7", "dup|1.0.0.1", "s|1"};
    QTest::newRow("whole catalog reported by the fallback")
        << QStringList{"p3|Parvel-III|1.0.0.1", "dat.a|DAT|1.0.0.2", "s|SMALL|1.0.0.3"}
        << QStringList{"p3|Parvel-III|1.0.0.1", "dat.a|DAT|1.0.0.2", "s|SMALL|1.0.0.3"}
        << QStringList{"p3|1.0.0.1", "dat.a|1.0.0.2", "s|1.0.0.3"};
    // Duplicates are removed only among the records added from the catalog, not within the report.
    QTest::newRow("report duplicates kept")
        << QStringList{} << QStringList{"x|DAT|1", "x|DAT|2"} << QStringList{"x|1", "x|2"};
    QTest::newRow("empty report")
        << QStringList{"dat.a|DAT|1.0.0.1", "p3|Parvel-III|1.0.0.1", "s|SMALL|1.0.0.1"} << QStringList{}
        << QStringList{"dat.a|1.0.0.1", "s|1.0.0.1"};
}
// clang-format on

void TestAppsProviders::merge()
{
    QFETCH(QStringList, catalog);
    QFETCH(QStringList, reported);
    QFETCH(QStringList, merged);

    QStringList result;
    // The report is the first argument and the catalog the second, the reverse of the table's
    // columns.
    for (const AvailableAppModel& app : MergeAvailableApps(AvailableApps(reported), AvailableApps(catalog)))
        result << app.appId + '|' + app.availableVersion.ToString();
    QStringList expected;
    // The expected version is parsed and printed again like the result, so a short form such as
    // "1" compares equal whatever form ToString gives it.
    for (const QString& entry : merged)
        expected << entry.section('|', 0, 0) + '|' + ParseVersion(entry.section('|', 1)).ToString();
    QCOMPARE(result, expected);
}

PARVEL_TEST_MAIN(TestAppsProviders)
#include "test_apps_providers.moc"
