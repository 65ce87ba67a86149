/*
 * Stores catalogs in the cache file and checks what the reading functions then return, down to the
 * built-in resource they fall back to. The functions share one file, so each test first puts it
 * into a known state, through WriteCatalog, StoreDownloadedCatalog or raw bytes, and then reads.
 * Besides the contents, the tests follow the link a catalog came from and the reasons logged when
 * one is refused. The application names must be set before any path is asked for, and the folder
 * is removed between tests so that no state leaks through it.
 */
#include "catalog/Catalog.h"
#include "catalog/CatalogStorage.h"
#include "support/CatalogFiles.h"
#include "support/ReasonCapture.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// Returns the raw bytes, so the tests can tell an untouched file from one written out again in
// another layout. A missing file cannot be opened and reads as empty, the same as an empty one.
QByteArray CacheBytes()
{
    QFile file(CachedCatalogFile());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Puts bytes into the cache file the way a crash, a full disk or an older program might have left them.
void PutCacheFile(const QByteArray& bytes)
{
    // Opening a file for writing does not create its folder, and cleanup removes that folder after
    // each test.
    QDir().mkpath(CachedCatalogFolder());
    QFile file(CachedCatalogFile());
    // On failure these macros return from this helper only: the test is marked as failed, but its
    // remaining statements still run.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A downloaded catalog as a publisher writes it: CRLF line ends, tabs, Cyrillic text.
const QByteArray DownloadedCatalog =
    "{\r\n"
    "\t\"header\": \"Загруженный каталог\",\r\n"
    "\t\"json_link\": \"https://mirror.example/hub/info.json\",\r\n"
    "\t\"parvelIII_link\": \"https://mirror.example/ProductVersions.xml\",\r\n"
    "\t\"parvel_dat_link\": \"https://mirror.example/version.json\",\r\n"
    "\t\"apps\": [\r\n"
    "\t\t{\"family\": \"DAT\", \"app_id\": \"beam\", \"app_name\": \"Балка\", \"tooltip\": \"\",\r\n"
    "\t\t \"url\": \"https://mirror.example/beam\", \"available_version\": \"5.7\"}\r\n"
    "\t]\r\n"
    "}\r\n";

// Shorter than the catalog above, so a leftover tail would show after an overwrite, and with a
// link alone, which is enough for a usable catalog.
const QByteArray ShortCatalog = "{\"json_link\": \"https://short.example/info.json\"}";

} // namespace

// Where the current catalog comes from: the cached download, when usable, else the built-in one.
class TestCatalogStorage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the tests, and cleanup after each test function, once
    // per data row where there are rows.
    void initTestCase();
    void cleanup();

    void noCacheUsesBuiltIn();
    void writtenCatalogIsCurrent();
    void storeDownloadedCatalog_data();
    void storeDownloadedCatalog();
    void unusableCacheReadsAsBuiltIn_data();
    void unusableCacheReadsAsBuiltIn();
    void deletedCacheFallsBack();
    void unchangedDownloadNotRewritten();
    void cacheChangedBehindReadIsReread();
    void readsCreateFolder();
    void catalogFromBuiltIn();
};

void TestCatalogStorage::initTestCase()
{
    // Both names become folders in the cache path, as checked below, so they are set before the
    // first call that builds it.
    QCoreApplication::setOrganizationName("Parvel-Dalvex");
    QCoreApplication::setApplicationName("ParvelBIM");
    // Every storage test below writes here; it must be the temporary home, never the user's own.
    QVERIFY(CachedCatalogFolder().startsWith(QFile::decodeName(qgetenv("XDG_DATA_HOME")) + "/"));
    QVERIFY(CachedCatalogFolder().endsWith("/Parvel-Dalvex/ParvelBIM"));
    // Were the built-in catalog empty, the fallback checks in the tests below would compare empty
    // objects and prove nothing.
    QVERIFY(!BuiltInCatalog().isEmpty());
}

void TestCatalogStorage::cleanup()
{
    // This also runs after a failed test, so a cache file it left cannot change the result of the
    // next.
    QDir(CachedCatalogFolder()).removeRecursively();
}

void TestCatalogStorage::noCacheUsesBuiltIn()
{
    const QJsonObject builtIn = BuiltInCatalog();
    QCOMPARE(CatalogFilePath(), QString(":/res/info.json"));
    QCOMPARE(ReadCatalog(), builtIn);
    QCOMPARE(CatalogJsonLink(), QUrl(builtIn.value("json_link").toString()));
    QCOMPARE(CatalogParvelIIILink(), QUrl(builtIn.value("parvelIII_link").toString()));
    QCOMPARE(CatalogParvelDatLink(), QUrl(builtIn.value("parvel_dat_link").toString()));
    // Keeps the link comparison above from passing on two empty URLs.
    QVERIFY(!CatalogJsonLink().isEmpty());
    QCOMPARE(CatalogAppsArray(), builtIn.value("apps").toArray());
    QCOMPARE(CatalogAvailableApps().size(), ParseAvailableApps(builtIn.value("apps").toArray()).size());
    // Falling back does not copy the built-in catalog to disk.
    QVERIFY(!QFile::exists(CachedCatalogFile()));
}

void TestCatalogStorage::writtenCatalogIsCurrent()
{
    WriteCatalog(DownloadedCatalog);
    QCOMPARE(CatalogFilePath(), CachedCatalogFile());
    // The file holds the download byte for byte, CRLF and tabs included, not JSON written out
    // again from the parsed object.
    QCOMPARE(CacheBytes(), DownloadedCatalog);
    QCOMPARE(ReadCatalog(), QJsonDocument::fromJson(DownloadedCatalog).object());
    QCOMPARE(CatalogJsonLink(), QUrl("https://mirror.example/hub/info.json"));
    QCOMPARE(CatalogParvelIIILink(), QUrl("https://mirror.example/ProductVersions.xml"));
    QCOMPARE(CatalogParvelDatLink(), QUrl("https://mirror.example/version.json"));
    const std::vector<AvailableAppModel> apps = CatalogAvailableApps();
    QCOMPARE(apps.size(), size_t(1));
    QCOMPARE(apps.front().appName, QString("Балка"));

    // A shorter catalog replaces a longer one completely, and no temporary file stays behind.
    WriteCatalog(ShortCatalog);
    QCOMPARE(CacheBytes(), ShortCatalog);
    QCOMPARE(CatalogJsonLink(), QUrl("https://short.example/info.json"));
    // Hidden and system entries are listed too, since a temporary file may have a name that a
    // plain listing leaves out.
    const QStringList entries =
        QDir(CachedCatalogFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QCOMPARE(entries, QStringList{"info.json"});
}

void TestCatalogStorage::storeDownloadedCatalog_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("stored");

    QTest::newRow("catalog") << DownloadedCatalog << true;
    QTest::newRow("object without catalog keys") << QByteArray(R"({"other": 1})") << false;
    QTest::newRow("error object of a web service") << QByteArray(R"({"message": "Not Found"})") << false;
    // A link is enough without any apps, and http is accepted as well as https.
    QTest::newRow("only a link, http") << QByteArray(R"({"json_link": "http://mirror.example/info.json"})") << true;
    // This row and the next five have an "apps" array, so it is the link alone that gets them
    // refused.
    QTest::newRow("link not a string") << QByteArray(R"({"json_link": 1, "apps": []})") << false;
    QTest::newRow("empty link") << QByteArray(R"({"json_link": "", "apps": []})") << false;
    QTest::newRow("relative link") << QByteArray(R"({"json_link": "info.json", "apps": []})") << false;
    // This and the next two are absolute URLs, so having a scheme is not enough: file, qrc and
    // data are refused.
    QTest::newRow("file link") << QByteArray(R"({"json_link": "file:///dev/tty", "apps": []})") << false;
    QTest::newRow("qrc link") << QByteArray(R"({"json_link": "qrc:/res/info.json", "apps": []})") << false;
    QTest::newRow("data link") << QByteArray(R"({"json_link": "data:application/json,{}", "apps": []})") << false;
    QTest::newRow("empty reply") << QByteArray() << false;
    QTest::newRow("error page") << QByteArray("<html><body>502 Bad Gateway</body></html>") << false;
    // Half of the text ends inside the object, so it does not parse.
    QTest::newRow("cut short") << DownloadedCatalog.left(DownloadedCatalog.size() / 2) << false;
    QTest::newRow("empty object") << QByteArray("{ }") << false;
    QTest::newRow("array of 1") << QByteArray("[1]") << false;
    // The catalog inside would do by itself, but the top level must be an object.
    QTest::newRow("array of a catalog") << QByteArray(R"([{"json_link": "https://example.org/info.json"}])") << false;
}

void TestCatalogStorage::storeDownloadedCatalog()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, stored);

    // A usable catalog is stored first, so that a refusal can be seen to leave the earlier bytes
    // in place.
    WriteCatalog(ShortCatalog);
    const ReasonCapture reasons;
    QCOMPARE(StoreDownloadedCatalog(body, QUrl("https://mirror.example/hub/info.json")), stored);
    QCOMPARE(CacheBytes(), stored ? body : ShortCatalog);
    // A refused download says why, once; an empty one was reported where its download failed.
    QCOMPARE(reasons.Count("parvel.catalog", {"Downloaded catalog not stored"}), !stored && !body.isEmpty() ? 1 : 0);
    // The total is compared as well, so no other reason may be logged beside the refusal. For
    // example, the "[1]" row expects 1 and the empty reply 0.
    QCOMPARE(reasons.Lines().size(), !stored && !body.isEmpty() ? 1 : 0);
    // Holds for refused rows too, because the short catalog stored first is usable.
    QCOMPARE(CatalogFilePath(), CachedCatalogFile());
}

void TestCatalogStorage::unusableCacheReadsAsBuiltIn_data()
{
    QTest::addColumn<QByteArray>("contents");

    QTest::newRow("truncated to half") << DownloadedCatalog.left(DownloadedCatalog.size() / 2);
    // The length has to be given: the literal begins with a zero byte, where the constructor
    // without a length would stop. What follows the two bytes is a good catalog, so they alone
    // spoil it.
    QTest::newRow("corrupt") << QByteArray("\x00\xff", 2) + QByteArray(R"({"json_link": "https://x.example/"})");
    QTest::newRow("array") << QByteArray("[1]");
    QTest::newRow("empty object") << QByteArray("{}");
    // A file that exists but is empty is reported like the other bad ones, unlike a missing file.
    QTest::newRow("empty file") << QByteArray();
}

void TestCatalogStorage::unusableCacheReadsAsBuiltIn()
{
    QFETCH(QByteArray, contents);

    // The bytes go in directly, since StoreDownloadedCatalog would refuse them.
    PutCacheFile(contents);
    const ReasonCapture reasons;
    const QJsonObject builtIn = BuiltInCatalog();
    // Six readers in a row meet the same bad file. Each must fall back, not just the one that
    // reports the fault.
    QCOMPARE(CatalogFilePath(), QString(":/res/info.json"));
    QCOMPARE(ReadCatalog(), builtIn);
    QCOMPARE(CatalogJsonLink(), QUrl(builtIn.value("json_link").toString()));
    QCOMPARE(CatalogParvelIIILink(), QUrl(builtIn.value("parvelIII_link").toString()));
    QCOMPARE(CatalogParvelDatLink(), QUrl(builtIn.value("parvel_dat_link").toString()));
    QCOMPARE(CatalogAppsArray(), builtIn.value("apps").toArray());
    // However often it is read, the file's fault is reported once.
    QCOMPARE(
        reasons.Lines(),
        QStringList({QString("parvel.catalog: Catalog file %1 holds no usable catalog").arg(CachedCatalogFile())}));
    // Reading repairs nothing by itself; the next usable download replaces the file.
    QCOMPARE(CacheBytes(), contents);
    QVERIFY(StoreDownloadedCatalog(DownloadedCatalog, QUrl("https://mirror.example/hub/info.json")));
    // The verdict on the bad bytes must not outlive them: the readers have to take up the new file
    // at once.
    QCOMPARE(CatalogJsonLink(), QUrl("https://mirror.example/hub/info.json"));
}

void TestCatalogStorage::deletedCacheFallsBack()
{
    WriteCatalog(DownloadedCatalog);
    // This read has to come before the removal: anything remembered from it must not be served
    // once the file is gone.
    QCOMPARE(CatalogJsonLink(), QUrl("https://mirror.example/hub/info.json"));

    QVERIFY(QFile::remove(CachedCatalogFile()));
    QCOMPARE(CatalogFilePath(), QString(":/res/info.json"));
    QCOMPARE(CatalogJsonLink(), QUrl(BuiltInCatalog().value("json_link").toString()));
    QCOMPARE(ReadCatalog(), BuiltInCatalog());
}

// A download that brings the stored catalog again leaves the file as it is, but notes the link it
// came from this time: the update files' links are trusted by where the catalog came from.
void TestCatalogStorage::unchangedDownloadNotRewritten()
{
    // The query is there to show that the origin is kept as the whole link.
    const QUrl mirror("https://mirror.example/hub/info.json?key=1");
    const QUrl vendor("https://vendor.example/info.json");
    WriteCatalog(DownloadedCatalog);
    // WriteCatalog is given no link, so the origin is empty.
    QCOMPARE(CatalogOrigin(), QUrl());
    QFile cache(CachedCatalogFile());
    // An hour in the past: a rewrite would set the time to about now, so finding this time again
    // below shows that the file was not written.
    const QDateTime written = QDateTime::currentDateTime().addSecs(-3600);
    // ReadWrite opens the file without truncating it, and setFileTime needs an open file.
    QVERIFY(cache.open(QIODevice::ReadWrite) && cache.setFileTime(written, QFileDevice::FileModificationTime));
    cache.close();

    QVERIFY(StoreDownloadedCatalog(DownloadedCatalog, mirror));
    QCOMPARE(QFileInfo(CachedCatalogFile()).lastModified(), written);
    QCOMPARE(CatalogJsonLink(), QUrl("https://mirror.example/hub/info.json"));
    QCOMPARE(CatalogOrigin(), mirror);
    // Same bytes, other link: the catalog stays and only its origin changes.
    QVERIFY(StoreDownloadedCatalog(DownloadedCatalog, vendor));
    QCOMPARE(CatalogOrigin(), vendor);

    QVERIFY(StoreDownloadedCatalog(ShortCatalog, mirror));
    QCOMPARE(CacheBytes(), ShortCatalog);
    QCOMPARE(CatalogJsonLink(), QUrl("https://short.example/info.json"));
    QCOMPARE(CatalogOrigin(), mirror);
    // A refused download leaves catalog and origin; other bytes written in its place have none.
    QVERIFY(!StoreDownloadedCatalog("[1]", vendor));
    QCOMPARE(CatalogOrigin(), mirror);
    // These bytes came from the mirror earlier in this test, but written without a link they must
    // not get that origin back.
    WriteCatalog(DownloadedCatalog);
    QCOMPARE(CatalogOrigin(), QUrl());

    // The same unusable bytes again are still no catalog, and the built-in one has no origin.
    QVERIFY(StoreDownloadedCatalog(DownloadedCatalog, mirror));
    // Writing past the storage functions leaves the origin noted for the previous bytes out of
    // date, and it must not be reported for the new ones.
    PutCacheFile("[1]");
    QVERIFY(!StoreDownloadedCatalog("[1]", mirror));
    QCOMPARE(CatalogFilePath(), QString(":/res/info.json"));
    QCOMPARE(CatalogOrigin(), QUrl());
}

// Another program may replace the file with one of the same size; its time tells the change.
void TestCatalogStorage::cacheChangedBehindReadIsReread()
{
    WriteCatalog(DownloadedCatalog);
    // The first read gives the readers something to remember, which the change below must make
    // stale.
    QCOMPARE(CatalogJsonLink(), QUrl("https://mirror.example/hub/info.json"));

    QByteArray changed = DownloadedCatalog;
    // One letter changes, hub to hcb, so the size stays the same and cannot give the change away.
    changed.replace("mirror.example/hub", "mirror.example/hcb");
    QCOMPARE(changed.size(), DownloadedCatalog.size());
    PutCacheFile(changed);
    QFile cache(CachedCatalogFile());
    // Five seconds ahead sets the time clearly apart from that of the first write, even where file
    // times are coarse. Without it both writes could carry the same time.
    QVERIFY(cache.open(QIODevice::ReadWrite)
            && cache.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    cache.close();
    QCOMPARE(CatalogJsonLink(), QUrl("https://mirror.example/hcb/info.json"));
    QCOMPARE(ReadCatalog(), QJsonDocument::fromJson(changed).object());
}

void TestCatalogStorage::readsCreateFolder()
{
    // Each reader is wrapped in a function without a result, so that functions with different
    // return types fit into one list.
    const std::vector<std::pair<const char*, std::function<void()>>> readers = {
        {"CatalogFilePath", [] { CatalogFilePath(); }},
        {"ReadCatalog", [] { ReadCatalog(); }},
        {"CatalogJsonLink", [] { CatalogJsonLink(); }},
        {"CatalogAvailableApps", [] { CatalogAvailableApps(); }},
    };
    for (const auto& [name, read] : readers) {
        // Removed again for each reader, so a folder made by the previous one cannot count for it.
        // Removing a folder that does not exist also succeeds, as on the first pass.
        QVERIFY(QDir(CachedCatalogFolder()).removeRecursively());
        QVERIFY(!QDir(CachedCatalogFolder()).exists());
        read();
        // The name goes into the failure message, which would otherwise not tell which reader
        // failed.
        QVERIFY2(QDir(CachedCatalogFolder()).exists(), name);
        QVERIFY2(!QFile::exists(CachedCatalogFile()), name);
    }
}

void TestCatalogStorage::catalogFromBuiltIn()
{
    const QJsonObject builtIn = BuiltInCatalog();
    Catalog catalog;
    catalog.SetJson(ReadCatalog());

    // The raw built-in values are expected unchanged, so this holds only while the header is a
    // single line within the length limit and the button list has nothing the catalog would skip
    // or cut.
    QCOMPARE(catalog.Header(), builtIn.value("header").toString());
    QCOMPARE(catalog.UrlButtons().size(), size_t(builtIn.value("url_buttons").toArray().size()));
    // Generic because the two filter lists hold different types. It compares names in order, so a
    // swapped pair fails as well.
    const auto checkNames = [](const auto& filters, const QJsonArray& categories) {
        QStringList names;
        for (const QJsonValue& category : categories) {
            // Leaves out non-objects just as the catalog does, so both lists stay in step.
            if (category.isObject())
                names << category.toObject().value("name").toString();
        }
        QStringList filterNames;
        for (const auto& filter : filters)
            filterNames << filter->Name();
        // Two empty lists would be equal too, so at least one name is required.
        return filterNames == names && !names.isEmpty();
    };
    QVERIFY(checkNames(catalog.InstalledFilters(), builtIn.value("installed_categories").toArray()));
    QVERIFY(checkNames(catalog.AvailableFilters(), builtIn.value("available_categories").toArray()));
}

PARVEL_TEST_MAIN(TestCatalogStorage)
#include "test_catalog_storage.moc"
