#include "catalog/CatalogStorage.h"
#include "platform/InstanceFolder.h"
#include "support/CatalogFiles.h"
#include "support/CatalogMachine.h"
#include "support/Deflate.h"
#include "support/HttpTestServer.h"
#include "support/StartupFixture.h"
#include "support/TestEnvironment.h"
#include "support/VirtualDisplay.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <pwd.h>
#include <signal.h>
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

// The built-in catalog with every link pointing at the server (at paths in `folder`), this header,
// and `padding` bytes more, so that writing it takes a while.
QByteArray CatalogServedBy(const HttpTestServer& server, const QString& header, int padding = 0,
                           const QString& folder = QString())
{
    QJsonObject catalog = BuiltInCatalog();
    catalog.insert("json_link", server.Url(folder + "/info.json").toString());
    catalog.insert("parvelIII_link", server.Url(folder + "/products.xml").toString());
    catalog.insert("parvel_dat_link", server.Url(folder + "/version.json").toString());
    catalog.insert("header", header);
    catalog.insert("padding", QString(padding, 'x'));
    return QJsonDocument(catalog).toJson();
}

bool IsEmptyFolder(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

// The peak resident memory of a running process, in KiB; 0 when it cannot be read.
qint64 PeakMemory(const QProcess& process)
{
    for (const QByteArray& line : ReadAll(QString("/proc/%1/status").arg(process.processId())).split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// A folder that belongs to another account and that anybody may write to.
void MakeForeignFolder(const QString& path)
{
    QVERIFY(QDir().mkpath(path));
    QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0777), 0);
}

} // namespace

// Start-up as it meets Linux: settings and cached catalog under the XDG homes, the lock and the
// socket in the runtime folder, windows on an X display, the signals that end a session.
class TestStartupLinux : public QObject, public StartupFixture
{
    Q_OBJECT
private slots:
    void init() { Init(); }
    void cleanup()
    {
        Cleanup();
        display.reset();
    }
    void simultaneousStarts();
    void killedAtAnyMoment();
    void staleLockIsTakenOver_data();
    void staleLockIsTakenOver();
    void privatePlace_data();
    void privatePlace();
    void privateFolderForShortSocketNames_data();
    void privateFolderForShortSocketNames();
    void stalledCatalogServer();
    void compressedCatalogNotInflated();
    void secondStartBeforeBuild();
    void signalEndsSession_data();
    void signalEndsSession();
    void unreadableFilesInPlace_data();
    void unreadableFilesInPlace();

private:
    // Gives the hubs started from now on settings and a cached catalog of this test's own.
    void UseOwnHome();
    QString SettingsFile() const { return root->filePath("config/Parvel-Dalvex/ParvelBIM.conf"); }
    QString CacheFile() const { return CachedCatalogFile(root->filePath("data")); }
    void WriteCache(const QByteArray& catalog);
    // Starts a virtual X display for the hubs started from now on.
    bool StartVirtualDisplay();

    std::unique_ptr<VirtualDisplay> display;
};

void TestStartupLinux::UseOwnHome()
{
    environment.insert("XDG_CONFIG_HOME", root->filePath("config"));
    environment.insert("XDG_DATA_HOME", root->filePath("data"));
}

void TestStartupLinux::WriteCache(const QByteArray& catalog)
{
    QVERIFY(QDir().mkpath(QFileInfo(CacheFile()).path()));
    QFile file(CacheFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(catalog), qint64(catalog.size()));
}

void TestStartupLinux::simultaneousStarts()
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
    QVERIFY(QTest::qWaitFor([&] { return finished() >= 9; }, 30000));
    // The one left must keep running: longer than any secondary lives, so a second end would show.
    QTest::qWait(3000);
    QCOMPARE(finished(), 9);
    QCOMPARE(server.RequestCount("/info.json"), 1);
    QCOMPARE(ReadAll(CacheFile()), served);

    for (QProcess* process : started) {
        if (process->state() == QProcess::NotRunning) {
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(process->exitCode(), 0);
        } else {
            PARVEL_WAIT_FOR_PRIMARY(process, runtime);
        }
    }
}

// Killed at any moment of its start, a hub leaves settings and cached catalog whole: the settings
// keep their values, the cache holds one of the catalogs it was given, and nothing is left lying around.
void TestStartupLinux::killedAtAnyMoment()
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
        // The catalog, and the link it came from when the hub stored it.
        QStringList cacheFolder = FolderEntries(QFileInfo(CacheFile()).path());
        cacheFolder.removeAll("info.json.origin");
        QCOMPARE(cacheFolder, QStringList{"info.json"});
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
    PARVEL_WAIT_FOR_PRIMARY(hub, runtime);
    PARVEL_WAIT_WHILE_RUNNING(hub, server.RequestCount("/info.json") == requests + 1, 10000);
    PARVEL_WAIT_WHILE_RUNNING(hub, ReadAll(CacheFile()) == served, 10000);
    CheckSecondStart(Hub);
    QCOMPARE(hub->state(), QProcess::Running);
    checkLeftovers();
}

void TestStartupLinux::staleLockIsTakenOver_data()
{
    QTest::addColumn<QString>("lock");

    QTest::newRow("empty") << "empty";
    QTest::newRow("garbage") << "garbage";
    QTest::newRow("unreadable") << "unreadable";
    QTest::newRow("id of the killed hub used again by a process of its name") << "reused id";
}

// A lock that no answering hub holds, whatever it says, does not keep the hub from starting: the
// start that finds it becomes the primary once the lock's owner has not answered in time.
void TestStartupLinux::staleLockIsTakenOver()
{
    QFETCH(QString, lock);
    const QString lockPath = runtime + "/ParvelBIM.lock";
    QFile file(lockPath);
    if (lock == "reused id") {
        QProcess* killed = Start(Hub);
        PARVEL_WAIT_FOR_PRIMARY(killed, runtime);
        killed->kill();
        QVERIFY(killed->waitForFinished(5000));
        // Another program under the hub's name now runs with an id that the lock names.
        const QString impostor = root->filePath("bin/ParvelBIM");
        QVERIFY(QDir().mkpath(root->filePath("bin")));
        QVERIFY(QFile::copy(QStandardPaths::findExecutable("sleep"), impostor));
        QProcess* living = Start(impostor, {"60"});
        QVERIFY(living->waitForStarted(5000));
        QList<QByteArray> lines = ReadAll(lockPath).split('\n');
        QVERIFY(lines.size() > 2);
        lines[0] = QByteArray::number(living->processId());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join('\n'));
        file.close();
        QLockFile probe(lockPath);
        QVERIFY2(!probe.tryLock(0), "the lock must look held by a live process");
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (lock != "empty")
            file.write("\x01\xFFnot a lock\n\n\n");
        file.close();
        if (lock == "unreadable")
            QVERIFY(file.setPermissions({}));
    }

    QProcess* hub = Start(Hub);
    PARVEL_WAIT_FOR_PRIMARY(hub, runtime);
    CheckSecondStart(Hub);
    QCOMPARE(hub->state(), QProcess::Running);
}

void TestStartupLinux::privatePlace_data()
{
    QTest::addColumn<QString>("runtimeFolder"); // "private", "open" (0777, ours), "foreign" or "unset"
    QTest::addColumn<bool>("foreignFallback"); // the temp folder's runtime-<user> belongs to another account
    QTest::addColumn<QString>("place"); // where lock and socket go: "runtime", "temp" (runtime-<user>) or "cache"

    QTest::newRow("private runtime folder") << "private" << false << "runtime";
    QTest::newRow("runtime folder open to others") << "open" << false << "temp";
    QTest::newRow("runtime folder of another account") << "foreign" << false << "temp";
    QTest::newRow("no runtime folder") << "unset" << false << "temp";
    QTest::newRow("another account took the temp folder's") << "unset" << true << "cache";
    QTest::newRow("no private folder but the user's own") << "foreign" << true << "cache";
}

// The lock and the socket live only where no other account can reach them; when another account
// owns every folder meant for them, a folder in the user's own cache folder serves, so there is
// still one hub only.
void TestStartupLinux::privatePlace()
{
    QFETCH(QString, runtimeFolder);
    QFETCH(bool, foreignFallback);
    QFETCH(QString, place);
    if ((runtimeFolder == "foreign" || foreignFallback) && ::geteuid() != 0)
        QSKIP("only root can give a folder to another account");

    QStringList untrusted;
    if (runtimeFolder == "unset") {
        environment.remove("XDG_RUNTIME_DIR");
    } else if (runtimeFolder != "private") {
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
    environment.insert("XDG_CACHE_HOME", root->filePath("cache"));
    const QString folder = place == "runtime" ? runtime
                           : place == "temp"  ? fallback
                                              : root->filePath("cache/runtime-") + QSysInfo::machineHostName();

    QProcess* primary = Start(Hub);
    PARVEL_WAIT_FOR_PRIMARY(primary, folder);
    CheckSecondStart(Hub);
    QVERIFY(S_ISDIR(Status(folder).st_mode));
    QCOMPARE(Status(folder).st_uid, ::geteuid());
    QCOMPARE(Status(folder).st_mode & 0777, mode_t(0700));
    QVERIFY(S_ISSOCK(Status(folder + "/ParvelBIM.socket").st_mode));
    QCOMPARE(Status(folder + "/ParvelBIM.socket").st_mode & 077, mode_t(0));
    QCOMPARE(primary->state(), QProcess::Running);
    for (const QString& untrustedFolder : untrusted)
        QVERIFY2(IsEmptyFolder(untrustedFolder), qPrintable(untrustedFolder));
}

void TestStartupLinux::privateFolderForShortSocketNames_data()
{
    QTest::addColumn<QString>(
        "found"); // what is at the folder's name: "nothing", "private", "open", "link", "file" or "foreign"
    QTest::addColumn<bool>("taken");

    QTest::newRow("nothing yet") << "nothing" << true;
    QTest::newRow("the user's, private") << "private" << true;
    QTest::newRow("the user's, open to others") << "open" << false;
    QTest::newRow("link to a private folder") << "link" << false;
    QTest::newRow("file") << "file" << false;
    QTest::newRow("another account's") << "foreign" << false;
}

// The folder for socket names too long to bind in place: any account can compute its name, so it
// serves only when it is the user's own folder that no one else may enter.
void TestStartupLinux::privateFolderForShortSocketNames()
{
    QFETCH(QString, found);
    QFETCH(bool, taken);
    if (found == "foreign" && ::geteuid() != 0)
        QSKIP("only root can give a folder to another account");
    const QString folder = root->filePath("sockets");
    const QByteArray encoded = QFile::encodeName(folder);
    if (found == "private" || found == "open") {
        QCOMPARE(::mkdir(encoded.constData(), found == "private" ? 0700 : 0777), 0);
        QCOMPARE(::chmod(encoded.constData(), found == "private" ? 0700 : 0777), 0);
    } else if (found == "link") {
        QCOMPARE(::mkdir(QFile::encodeName(root->filePath("elsewhere")).constData(), 0700), 0);
        QVERIFY(QFile::link(root->filePath("elsewhere"), folder));
    } else if (found == "file") {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (found == "foreign") {
        MakeForeignFolder(folder);
        QCOMPARE(::chmod(encoded.constData(), 0700), 0);
    }
    QCOMPARE(MakePrivateFolder(folder), taken);
    if (taken)
        QCOMPARE(Status(folder).st_mode & 0777, mode_t(0700));
    else if (found == "open")
        QCOMPARE(Status(folder).st_mode & 0777, mode_t(0777));
}

bool TestStartupLinux::StartVirtualDisplay()
{
    display = std::make_unique<VirtualDisplay>();
    if (display->Name().isEmpty())
        return false;
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", display->Name());
    // The window paints without OpenGL; asked for it, Qt would load Mesa's driver, which keeps a
    // block past the program's end that LeakSanitizer reports.
    environment.insert("QT_XCB_GL_INTEGRATION", "none");
    // On X the hub asks the session bus about accessibility. Without a bus address, libdbus would
    // fork a helper to start a bus for this display: the helper would outlive the test, and under
    // AddressSanitizer a fork while another thread allocates can leave the child, and with it the
    // hub, waiting forever. An address where nothing listens is refused at once.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root->filePath("no-bus"));
    // Under AddressSanitizer: libxkbcommon-x11 copies the X server's names, which carry no
    // terminating zero, with strndup and their exact length, a sound use that only the strict
    // string checks count as a fault.
    QString sanitizer = environment.value("ASAN_OPTIONS");
    if (!sanitizer.isEmpty())
        environment.insert("ASAN_OPTIONS", sanitizer.replace("strict_string_checks=1", "strict_string_checks=0"));
    return true;
}

// While the catalog server stalls, the window is built from the catalog at hand after a few
// seconds; the catalog that arrives later is stored for the next start, not shown in this one.
// A server that answers at once keeps the order: download, store, build.
void TestStartupLinux::stalledCatalogServer()
{
    HttpTestServer server;
    UseOwnHome();
    WriteCache(CatalogServedBy(server, "Каталог"));
    // The window's update check names the catalog the window was built from.
    const QByteArray late = CatalogServedBy(server, "Новый каталог", 0, "/late");
    server.SetSilent("/info.json");

    QProcess* hub = Start(Hub);
    PARVEL_WAIT_WHILE_RUNNING(hub, server.RequestCount("/version.json") == 1, 10000);
    QCOMPARE(server.RequestCount("/info.json"), 1);

    server.SetReply("/info.json", 200, late, "application/json");
    server.AnswerWaiting("/info.json");
    PARVEL_WAIT_WHILE_RUNNING(hub, ReadAll(CacheFile()) == late, 10000);
    // Time for a second update check, which must not come.
    QTest::qWait(500);
    QCOMPARE(server.RequestCount("/late/version.json"), 0);
    QCOMPARE(server.RequestCount("/version.json"), 1);
    hub->kill();
    hub->waitForFinished(5000);

    // The next start refreshes from the stored catalog's link and builds from what it downloads.
    const QByteArray next = CatalogServedBy(server, "Следующий каталог", 0, "/next");
    server.SetReply("/late/info.json", 200, next, "application/json");
    hub = Start(Hub);
    PARVEL_WAIT_WHILE_RUNNING(hub, server.RequestCount("/next/version.json") == 1, 10000);
    QCOMPARE(server.RequestCount("/late/info.json"), 1);
    QCOMPARE(server.RequestCount("/late/version.json"), 0);
    QCOMPARE(ReadAll(CacheFile()), next);
}

// A catalog link whose body inflates to gigabytes: the hub takes it as it comes, a few MB it
// refuses, and builds its window from the catalog at hand with its memory near the usual.
void TestStartupLinux::compressedCatalogNotInflated()
{
    HttpTestServer server;
    UseOwnHome();
    WriteCache(CatalogServedBy(server, "Каталог"));
    server.SetEncodedReply("/info.json", "deflate", ZlibStream("{\"padding\": \"", qint64(1) << 30));

    QProcess* hub = Start(Hub);
    PARVEL_WAIT_WHILE_RUNNING(hub, server.RequestCount("/version.json") == 1, 20000);
    // Time for the download to go on, inflating if the hub did.
    QTest::qWait(500);
    const qint64 peak = PeakMemory(*hub);
    qInfo("peak memory %lld KiB", peak);
    QVERIFY(peak > 0);
    QVERIFY2(peak < 256 * 1024, qPrintable(QString("peak memory %1 KiB").arg(peak)));
    QCOMPARE(hub->state(), QProcess::Running);
}

// A second start while the catalog refresh still runs shows no unbuilt window; the window comes
// up once it is built.
void TestStartupLinux::secondStartBeforeBuild()
{
    QVERIFY(StartVirtualDisplay());
    HttpTestServer server;
    UseOwnHome();
    WriteCache(CatalogServedBy(server, "Каталог"));
    server.SetSilent("/info.json");

    QProcess* primary = Start(Hub);
    PARVEL_WAIT_FOR_PRIMARY(primary, runtime);
    PARVEL_WAIT_WHILE_RUNNING(primary, server.RequestCount("/info.json") == 1, 10000);
    QCOMPARE(display->ShownWindows(), QStringList());
    CheckSecondStart(Hub);
    // On a slow machine the window may have been built by now; then it is the built one.
    for (const QString& title : display->ShownWindows())
        QCOMPARE(title, QString("ТИМ PARVEL"));
    PARVEL_WAIT_WHILE_RUNNING(primary, display->ShownWindows() == QStringList({"ТИМ PARVEL"}), 10000);
    QCOMPARE(primary->state(), QProcess::Running);
}

void TestStartupLinux::signalEndsSession_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM: log-out or shutdown") << int(SIGTERM);
    QTest::newRow("SIGHUP: the terminal went") << int(SIGHUP);
    QTest::newRow("SIGINT: Ctrl+C") << int(SIGINT);
}

// Ended by a signal, the hub leaves its event loop as through the tray's exit entry: the window
// writes favorites (those of modules not installed kept), geometry and window state.
void TestStartupLinux::signalEndsSession()
{
    QFETCH(int, signal);
    HttpTestServer server;
    UseOwnHome();
    WriteCache(CatalogServedBy(server, "Каталог"));
    const QJsonArray apps = BuiltInCatalog().value("apps").toArray();
    const QString installed = apps.at(0).toObject().value("app_id").toString();
    const QString missing = apps.at(1).toObject().value("app_id").toString();
    const QString registry = InstallCatalogModules(BuiltInCatalog(), {installed}, root->filePath("machine"));
    QVERIFY(!registry.isEmpty());
    environment.insert("PARVELBIM_REGISTRY", registry);
    QStringList favorites{installed, missing};
    favorites.sort();
    QSettings(SettingsFile(), QSettings::IniFormat).setValue("favoriteIds", favorites);

    QProcess* hub = Start(Hub);
    // The update check goes out from the built window's event loop.
    PARVEL_WAIT_WHILE_RUNNING(hub, server.RequestCount("/version.json") == 1, 10000);
    QCOMPARE(::kill(static_cast<pid_t>(hub->processId()), signal), 0);
    QVERIFY(hub->waitForFinished(10000));
    QCOMPARE(hub->exitStatus(), QProcess::NormalExit);
    QCOMPARE(hub->exitCode(), 0);

    QSettings settings(SettingsFile(), QSettings::IniFormat);
    QCOMPARE(settings.value("favoriteIds").toStringList(), favorites);
    QVERIFY(!settings.value("geometry").toByteArray().isEmpty());
    QVERIFY(!settings.value("windowState").toByteArray().isEmpty());
    QCOMPARE(settings.value("checkUpdates").toBool(), true);
}

void TestStartupLinux::unreadableFilesInPlace_data()
{
    QTest::addColumn<bool>("settings"); // the settings file, else the cached catalog
    QTest::addColumn<bool>("fifo"); // a FIFO, else a link to /dev/zero

    QTest::newRow("settings file is a fifo") << true << true;
    QTest::newRow("settings file links to /dev/zero") << true << false;
    QTest::newRow("cached catalog is a fifo") << false << true;
    QTest::newRow("cached catalog links to /dev/zero") << false << false;
}

// A FIFO in place of the settings file or the cached catalog would hang the hub before its window,
// and a device would take all memory: the window comes up without them, the hub still ends on
// SIGTERM, and the settings file is left as it was.
void TestStartupLinux::unreadableFilesInPlace()
{
    QFETCH(bool, settings);
    QFETCH(bool, fifo);
    QVERIFY(StartVirtualDisplay());
    UseOwnHome();
    // No update check may hold the window back: it goes to a server of the test's own, or not at all.
    HttpTestServer server;
    if (settings)
        WriteCache(CatalogServedBy(server, "Каталог"));
    else
        QSettings(SettingsFile(), QSettings::IniFormat).setValue("checkUpdates", false);
    const QString path = settings ? SettingsFile() : CacheFile();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link("/dev/zero", path));

    QProcess* hub = Start(Hub);
    PARVEL_WAIT_WHILE_RUNNING(hub, display->ShownWindows() == QStringList({"ТИМ PARVEL"}), 30000);
    QCOMPARE(::kill(static_cast<pid_t>(hub->processId()), SIGTERM), 0);
    QVERIFY(hub->waitForFinished(10000));
    QVERIFY2(hub->exitStatus() == QProcess::NormalExit && hub->exitCode() == 0, qPrintable(EndOf(hub)));
    if (settings)
        QCOMPARE(QFileInfo(path).isFile(), false);
}

PARVEL_TEST_MAIN(TestStartupLinux)
#include "test_startup_linux.moc"
