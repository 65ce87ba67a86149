#include "catalog/CatalogStorage.h"
#include "support/HttpTestServer.h"
#include "support/StartupFixture.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <algorithm>
#include <functional>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Hub = QStringLiteral(PARVEL_EXECUTABLE);
struct stat Status(const QString& path)
{
    struct stat status = {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList FolderEntries(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The built-in catalog with every link pointing at the server, this header, and `padding` bytes
// more, so that writing it takes a while.
QByteArray CatalogServedBy(const HttpTestServer& server, const QString& header, int padding = 0)
{
    QFile file(BuiltInCatalogPath);
    file.open(QIODevice::ReadOnly);
    QJsonObject catalog = QJsonDocument::fromJson(file.readAll()).object();
    catalog.insert("json_link", server.Url("/info.json").toString());
    catalog.insert("parvelIII_link", server.Url("/products.xml").toString());
    catalog.insert("parvel_dat_link", server.Url("/version.json").toString());
    catalog.insert("header", header);
    catalog.insert("padding", QString(padding, 'x'));
    return QJsonDocument(catalog).toJson();
}

bool IsEmptyFolder(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

// A folder that belongs to another account and that anybody may write to.
void MakeForeignFolder(const QString& path)
{
    QVERIFY(QDir().mkpath(path));
    QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0777), 0);
}

} // namespace

// Start-up as it meets the XDG folders of Linux: settings and cached catalog under the XDG homes,
// the lock and the socket in the runtime folder.
class TestStartupXdg : public QObject, public StartupFixture
{
    Q_OBJECT
private slots:
    void init() { Init(); }
    void cleanup() { Cleanup(); }
    void simultaneousStarts();
    void killedAtAnyMoment();
    void privatePlace_data();
    void privatePlace();

private:
    // Gives the hubs started from now on settings and a cached catalog of this test's own.
    void UseOwnHome();
    QString SettingsFile() const { return root->filePath("config/Parvel-Dalvex/ParvelBIM.conf"); }
    QString CacheFile() const { return root->filePath("data/Parvel-Dalvex/ParvelBIM/info.json"); }
    void WriteCache(const QByteArray& catalog);
};

void TestStartupXdg::UseOwnHome()
{
    environment.insert("XDG_CONFIG_HOME", root->filePath("config"));
    environment.insert("XDG_DATA_HOME", root->filePath("data"));
}

void TestStartupXdg::WriteCache(const QByteArray& catalog)
{
    QVERIFY(QDir().mkpath(QFileInfo(CacheFile()).path()));
    QFile file(CacheFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(catalog), qint64(catalog.size()));
}

void TestStartupXdg::simultaneousStarts()
{
    // Only the one hub that stays refreshes the catalog, and it gets that far.
    HttpTestServer server;
    const QByteArray served = CatalogServedBy(server, "Новый каталог");
    server.SetReply("/info.json", 200, served, "application/json");
    UseOwnHome();
    WriteCache(CatalogServedBy(server, "Каталог"));

    std::vector<QProcess*> started;
    for (int i = 0; i < 10; ++i)
        started.push_back(Start(Hub));
    const auto finished = [&started] {
        return std::count_if(started.begin(), started.end(),
                             [](QProcess* p) { return p->state() == QProcess::NotRunning; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(finished() >= 9, 30000);
    // Longer than any secondary lives, so a second survivor could not go unnoticed.
    QTest::qWait(3000);
    QCOMPARE(finished(), 9);
    QCOMPARE(server.RequestCount("/info.json"), 1);
    QCOMPARE(ReadAll(CacheFile()), served);

    for (QProcess* process : started) {
        if (process->state() == QProcess::NotRunning) {
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(process->exitCode(), 0);
        } else {
            QVERIFY(WaitForPrimary(process, runtime));
        }
    }
}

// Killed at any moment of its start, a hub leaves settings and cached catalog whole: the settings
// keep their values, the cache holds one of the catalogs it was given, and nothing is left lying around.
void TestStartupXdg::killedAtAnyMoment()
{
    HttpTestServer server;
    UseOwnHome();
    const QByteArray initial = CatalogServedBy(server, "Каталог");
    // Large enough that a kill can land while the catalog is being written.
    const QByteArray served = CatalogServedBy(server, "Новый каталог", 4 << 20);
    server.SetReply("/info.json", 200, served, "application/json");
    const QStringList favorites = {"beam", "frame"};
    const QByteArray geometry(64, '\x01');
    {
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        settings.setValue("checkUpdates", true);
        settings.setValue("favoriteIds", favorites);
        settings.setValue("geometry", geometry);
    }
    const auto checkLeftovers = [&] {
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        QCOMPARE(settings.status(), QSettings::NoError);
        QCOMPARE(settings.value("checkUpdates").toBool(), true);
        QCOMPARE(settings.value("favoriteIds").toStringList(), favorites);
        QCOMPARE(settings.value("geometry").toByteArray(), geometry);
        const QByteArray cache = ReadAll(CacheFile());
        QVERIFY(cache == initial || cache == served);
        QCOMPARE(FolderEntries(QFileInfo(CacheFile()).path()), QStringList{"info.json"});
        // A lock left by a killed hub is taken over by the next one.
        QStringList settingsFolder = FolderEntries(QFileInfo(SettingsFile()).path());
        settingsFolder.removeAll("ParvelBIM.conf.lock");
        QCOMPARE(settingsFolder, QStringList{"ParvelBIM.conf"});
    };

    // Starts a hub and kills it once `due` holds (checked about every millisecond); false if it
    // never did within 10 s.
    const auto killWhen = [&](const std::function<bool(qint64 elapsed)>& due) {
        QElapsedTimer clock;
        clock.start();
        QProcess* hub = Start(Hub);
        bool reached = false;
        while (!(reached = due(clock.elapsed())) && clock.elapsed() < 10000)
            QTest::qWait(1);
        hub->kill();
        hub->waitForFinished(5000);
        return reached;
    };
    const auto modified = [](const QString& path) { return QFileInfo(path).lastModified(); };

    // From 0 to 1.5 s after the start, closer together early on, where the catalog and then the
    // settings are written.
    constexpr int Rounds = 20;
    QStringList storedAt;
    for (int round = 0; round < Rounds; ++round) {
        const int delay = 1500 * round * round / ((Rounds - 1) * (Rounds - 1));
        WriteCache(initial);
        killWhen([delay](qint64 elapsed) { return elapsed >= delay; });
        checkLeftovers();
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QString("killed %1 ms after the start").arg(delay)));
        if (ReadAll(CacheFile()) == served)
            storedAt << QString::number(delay);
    }
    qInfo("killed at %d moments; the new catalog was stored by %s ms", Rounds, qPrintable(storedAt.join(", ")));

    // At the first sign of each write: a file written in place would be caught half done.
    WriteCache(initial);
    const QDateTime cacheTime = modified(CacheFile());
    QVERIFY(killWhen([&](qint64) { return modified(CacheFile()) != cacheTime; }));
    checkLeftovers();
    if (QTest::currentTestFailed())
        QFAIL("killed as the catalog changed");
    const QDateTime settingsTime = modified(SettingsFile());
    QVERIFY(killWhen([&](qint64) { return modified(SettingsFile()) != settingsTime; }));
    checkLeftovers();
    if (QTest::currentTestFailed())
        QFAIL("killed as the settings changed");

    // A normal start still works: it refreshes the catalog and answers a second start.
    WriteCache(initial);
    const int requests = server.RequestCount("/info.json");
    QProcess* hub = Start(Hub);
    QVERIFY(WaitForPrimary(hub, runtime));
    QTRY_COMPARE_WITH_TIMEOUT(server.RequestCount("/info.json"), requests + 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(ReadAll(CacheFile()), served, 10000);
    CheckSecondStart(Hub);
    QCOMPARE(hub->state(), QProcess::Running);
    checkLeftovers();
}

void TestStartupXdg::privatePlace_data()
{
    QTest::addColumn<QString>("runtimeFolder"); // "private", "open" (0777, ours) or "foreign"
    QTest::addColumn<bool>("foreignFallback"); // the temp folder's runtime-<user> belongs to another account
    QTest::addColumn<bool>("guarded"); // a private place is found, so there is one instance

    QTest::newRow("private runtime folder") << "private" << false << true;
    QTest::newRow("runtime folder open to others") << "open" << false << true;
    QTest::newRow("runtime folder of another account") << "foreign" << false << true;
    QTest::newRow("no private folder anywhere") << "foreign" << true << false;
}

// The lock and the socket live only where no other account can reach them; when another account
// owns every candidate folder, the hub still starts.
void TestStartupXdg::privatePlace()
{
    QFETCH(QString, runtimeFolder);
    QFETCH(bool, foreignFallback);
    QFETCH(bool, guarded);
    if ((runtimeFolder == "foreign" || foreignFallback) && ::geteuid() != 0)
        QSKIP("only root can give a folder to another account");

    QStringList untrusted;
    if (runtimeFolder != "private") {
        runtime = root->filePath(runtimeFolder);
        environment.insert("XDG_RUNTIME_DIR", runtime);
        if (runtimeFolder == "foreign") {
            MakeForeignFolder(runtime);
        } else {
            QVERIFY(QDir().mkpath(runtime));
            QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0777), 0);
        }
        untrusted << runtime;
    }
    const QString fallback = root->filePath("tmp/runtime-") + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    if (foreignFallback) {
        MakeForeignFolder(fallback);
        untrusted << fallback;
    }

    QProcess* primary = Start(Hub);
    if (guarded) {
        const QString place = runtimeFolder == "private" ? runtime : fallback;
        QVERIFY(WaitForPrimary(primary, place));
        CheckSecondStart(Hub);
        QVERIFY(S_ISDIR(Status(place).st_mode));
        QCOMPARE(Status(place).st_uid, ::geteuid());
        QCOMPARE(Status(place).st_mode & 0777, mode_t(0700));
        QVERIFY(S_ISSOCK(Status(place + "/ParvelBIM.socket").st_mode));
        QCOMPARE(Status(place + "/ParvelBIM.socket").st_mode & 077, mode_t(0));
    } else {
        // A secondary would have given up and exited by now.
        QVERIFY(!primary->waitForFinished(3000));
    }
    QCOMPARE(primary->state(), QProcess::Running);
    for (const QString& folder : untrusted)
        QVERIFY2(IsEmptyFolder(folder), qPrintable(folder));
}

PARVEL_TEST_MAIN(TestStartupXdg)
#include "test_startup_xdg.moc"
