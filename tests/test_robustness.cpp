#include "app/TeamMainWindow.h"
#include "catalog/CatalogStorage.h"
#include "lists/AvailableAppsWidget.h"
#include "lists/ListModels.h"
#include "support/CatalogFiles.h"
#include "support/HttpTestServer.h"
#include "support/TestEnvironment.h"
#include "updates/AppsDataSource.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QSystemTrayIcon>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The largest catalog a download may bring.
constexpr qint64 LargeSize = WebDataSource::MaxDownloadSize;
const QString Fault = QStringLiteral("/fault");

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the file holds exactly `head`, `fill` up to `size` bytes in all, and `tail`; read in
// pieces, so a large file is never held whole.
bool FileHolds(const QString& path, const QByteArray& head, char fill, qint64 size, const QByteArray& tail)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != size || file.read(head.size()) != head)
        return false;
    qint64 fillLeft = size - head.size() - tail.size();
    while (fillLeft > 0) {
        const QByteArray piece = file.read(std::min<qint64>(fillLeft, 1 << 20));
        if (piece.isEmpty() || piece.count(fill) != piece.size())
            return false;
        fillLeft -= piece.size();
    }
    return file.read(tail.size() + 1) == tail;
}

} // namespace

// The hub against an update server that misbehaves: whatever the server does, the window is built
// within the transfer limit, the cached catalog changes only when a usable catalog arrived, and the
// available list follows the provider rules (nothing delivered: the catalog answers instead; a body
// in a foreign format: empty blocks, so only the catalog's SMALL and DAT modules are listed).
class TestRobustness : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void misbehavingServer_data();
    void misbehavingServer();

private:
    void Serve(const QString& fault);
    QStringList ListedIds(const QAbstractItemModel& model) const;

    QJsonObject cached; // the catalog cached before each start, every link pointing at the fault
    QByteArray cachedBytes;
    QJsonObject served; // a usable catalog some faults deliver
    QByteArray servedBytes;
    QByteArray largeHead; // the largest catalog: the served one with a padding member of 'x'
    QByteArray largeTail;
    QHash<QUrl, QString> idsByPage;
    QStringList fallbackIds; // the catalog's own records, each once
    QStringList catalogExtraIds; // the catalog's SMALL and DAT modules
    std::unique_ptr<HttpTestServer> server;
};

void TestRobustness::initTestCase()
{
    QCoreApplication::setOrganizationName("Parvel-Dalvex");
    QCoreApplication::setApplicationName("ParvelBIM");
}

void TestRobustness::init()
{
    QSettings().clear();
    QFile::remove(CachedCatalogFile());
    server = std::make_unique<HttpTestServer>();

    // Without available categories the list shows every row it holds.
    cached = BuiltInCatalog();
    cached.remove("available_categories");
    for (const char* link : {"json_link", "parvelIII_link", "parvel_dat_link"})
        cached.insert(link, server->Url(Fault).toString());
    cachedBytes = QJsonDocument(cached).toJson();
    WriteCatalog(cachedBytes);

    served = cached;
    served.insert("header", "Новый каталог");
    servedBytes = QJsonDocument(served).toJson(QJsonDocument::Compact);
    largeHead = servedBytes.left(servedBytes.size() - 1) + ",\"padding\":\"";
    largeTail = "\"}";

    idsByPage.clear();
    fallbackIds.clear();
    catalogExtraIds.clear();
    for (const AvailableAppModel& app : CatalogAvailableApps()) {
        idsByPage.insert(app.url, app.appId);
        fallbackIds << app.appId;
        if (IsSmallFamily(app) || IsDatFamily(app))
            catalogExtraIds << app.appId;
    }
    fallbackIds.sort();
    catalogExtraIds.sort();
}

void TestRobustness::cleanup()
{
    server.reset();
    WebDataSource::SetTransferTimeout(WebDataSource::DefaultTransferTimeout);
}

void TestRobustness::Serve(const QString& fault)
{
    if (fault == "reset")
        server->SetCutShort(Fault, servedBytes, servedBytes.size() / 2, HttpTestServer::Ending::Reset);
    else if (fault == "short")
        server->SetCutShort(Fault, servedBytes, servedBytes.size() / 2, HttpTestServer::Ending::Close);
    else if (fault == "whole object, short")
        server->SetCutShort(Fault, servedBytes + QByteArray(100, ' '), servedBytes.size(),
                            HttpTestServer::Ending::Close);
    else if (fault == "500")
        server->SetReply(Fault, 500, "<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html");
    else if (fault == "catalog")
        server->SetReply(Fault, 200, servedBytes, "application/json");
    else if (fault == "404 json")
        server->SetReply(Fault, 404, R"({"message": "Not Found"})", "application/json");
    else if (fault == "500 catalog")
        server->SetReply(Fault, 500, servedBytes, "application/json");
    else if (fault == "301")
        server->SetRedirect(Fault, "/moved", "<html><body>Moved Permanently</body></html>");
    else if (fault == "large catalog")
        server->SetLargeReply(Fault, largeHead, 'x', LargeSize, largeTail);
    else if (fault == "too large catalog")
        server->SetLargeReply(Fault, largeHead, 'x', LargeSize + 1, largeTail);
    else if (fault == "endless")
        server->SetEndless(Fault, 0ms);
    else if (fault == "drip")
        server->SetDrip(Fault, "<html>slow</html>", 50ms);
    else if (fault == "endless drip")
        server->SetEndless(Fault, 50ms);
    else if (fault == "silent")
        server->SetSilent(Fault);
    // Where a redirect would lead: a usable catalog.
    server->SetReply("/moved", 200, servedBytes, "application/json");
}

QStringList TestRobustness::ListedIds(const QAbstractItemModel& model) const
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << idsByPage.value(model.index(row, 0).data(UrlRole).toUrl(), "?");
    ids.sort();
    return ids;
}

void TestRobustness::misbehavingServer_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("limit"); // the transfer limit in milliseconds
    QTest::addColumn<QString>("cache"); // "kept", "served" or "large"
    QTest::addColumn<bool>("fallback"); // the catalog answers for the update files

    QTest::newRow("a usable catalog") << "catalog" << 1000 << "served" << false;
    // A transfer that fails delivers nothing, even a whole object it had received.
    QTest::newRow("connection reset in the middle of the body") << "reset" << 1000 << "kept" << true;
    QTest::newRow("Content-Length larger than the body, then close") << "short" << 1000 << "kept" << true;
    QTest::newRow("whole object, Content-Length larger, then close") << "whole object, short" << 1000 << "kept" << true;
    // An error status delivers nothing, whatever the body, so the catalog answers for the update files.
    QTest::newRow("500 with an HTML page") << "500" << 1000 << "kept" << true;
    QTest::newRow("404 with a JSON object") << "404 json" << 1000 << "kept" << true;
    QTest::newRow("500 with a usable catalog") << "500 catalog" << 1000 << "kept" << true;
    QTest::newRow("301 to a catalog, not followed") << "301" << 1000 << "kept" << true;
    // Reading the largest catalog takes the hub a while each time, far longer under sanitizers.
    QTest::newRow("catalog of the size limit") << "large catalog" << 20000 << "large" << false;
    QTest::newRow("catalog a byte over the limit") << "too large catalog" << 20000 << "kept" << true;
    // Given up at the size limit, long before the time limit.
    QTest::newRow("endless body without a length") << "endless" << 60000 << "kept" << true;
    QTest::newRow("one byte every 50 ms, then done") << "drip" << 1000 << "kept" << false;
    QTest::newRow("one byte every 50 ms, endless") << "endless drip" << 500 << "kept" << true;
    QTest::newRow("accepts and never answers") << "silent" << 500 << "kept" << true;
}

void TestRobustness::misbehavingServer()
{
    QFETCH(QString, fault);
    QFETCH(int, limit);
    QFETCH(QString, cache);
    QFETCH(bool, fallback);

    Serve(fault);
    WebDataSource::SetTransferTimeout(std::chrono::milliseconds(limit));
    // Nothing the hub does may take longer than its overall limit, with room for a busy machine.
    const int patience = limit * WebDataSource::TransferDeadlineFactor + 3000;

    QElapsedTimer clock;
    clock.start();
    TeamMainWindow window;
    QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), patience);
    const qint64 built = clock.elapsed();
    // Only the size limit can end the endless body before the time limit (a minute, so far
    // beyond what its 16 MiB take) would.
    if (fault == "endless")
        QVERIFY2(built < limit, qPrintable(QString::number(built)));
    QVERIFY(window.centralWidget());
    QVERIFY(window.findChild<QSystemTrayIcon*>());
    QCOMPARE(server->RequestCount("/moved"), 0);

    if (cache == "kept")
        QCOMPARE(ReadAll(CachedCatalogFile()), cachedBytes);
    else if (cache == "served")
        QCOMPARE(ReadAll(CachedCatalogFile()), servedBytes);
    else
        QVERIFY(FileHolds(CachedCatalogFile(), largeHead, 'x', LargeSize, largeTail));

    auto* available = window.findChild<AvailableAppsWidget*>("availableApps");
    QVERIFY(available);
    // The catalog and both update files; Qt may send a request again once when its connection
    // dropped before the answer was complete.
    QTRY_VERIFY_WITH_TIMEOUT(server->RequestCount(Fault) >= 3, patience);
    QTRY_COMPARE_WITH_TIMEOUT(ListedIds(*available->model()), fallback ? fallbackIds : catalogExtraIds, patience);
    const qint64 listed = clock.elapsed();

    // The gathering is over, so a new check goes out at once.
    const int requests = server->RequestCount(Fault);
    auto* box = window.findChild<QCheckBox*>();
    box->setChecked(false);
    box->setChecked(true);
    QTRY_VERIFY(server->RequestCount(Fault) >= requests + 2);
    qInfo("%s: window after %lld ms, list after %lld ms", qPrintable(fault), built, listed);
}

PARVEL_TEST_MAIN(TestRobustness)
#include "test_robustness.moc"
