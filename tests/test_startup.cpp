#include "app/SingleApplication.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>

#include <algorithm>
#include <memory>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Hub = QStringLiteral(PARVEL_EXECUTABLE);
const QString Probe = QStringLiteral(PARVEL_PROBE);
constexpr QFileDevice::Permissions OwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

struct stat Status(const QString& path)
{
    struct stat status = {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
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

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void secondStartNotifiesAndExits();
    void instanceStarted_data();
    void instanceStarted();
    void simultaneousStarts();
    void killedPrimaryIsReplaced();
    void translations_data();
    void translations();
    void arguments_data();
    void arguments();
    void privatePlace_data();
    void privatePlace();

private:
    QProcess* Start(const QString& program, const QStringList& arguments = {});
    bool WaitForPrimary(QProcess* process, const QString& folder, const QString& name = "ParvelBIM");
    void CheckSecondStart(const QString& program, const QStringList& arguments = {});

    std::unique_ptr<QTemporaryDir> root;
    QString runtime;
    QProcessEnvironment environment;
    std::vector<std::unique_ptr<QProcess>> processes;
};

void TestStartup::init()
{
    // Every test gets a runtime folder of its own, so no primary of an earlier test is found.
    root = std::make_unique<QTemporaryDir>();
    QVERIFY(root->isValid());
    runtime = root->filePath("run");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, OwnerOnly));
    QVERIFY(QDir().mkpath(root->filePath("tmp")));
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("TMPDIR", root->filePath("tmp"));
}

void TestStartup::cleanup()
{
    for (const auto& process : processes) {
        process->kill();
        process->waitForFinished(5000);
    }
    processes.clear();
    root.reset();
}

QProcess* TestStartup::Start(const QString& program, const QStringList& arguments)
{
    processes.push_back(std::make_unique<QProcess>());
    QProcess* process = processes.back().get();
    process->setProcessEnvironment(environment);
    process->start(program, arguments);
    return process;
}

// True once the process holds the lock and answers on its socket in the folder.
bool TestStartup::WaitForPrimary(QProcess* process, const QString& folder, const QString& name)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000 && process->state() != QProcess::NotRunning) {
        qint64 owner = 0;
        QString host, application;
        if (QLockFile(folder + "/" + name + ".lock").getLockInfo(&owner, &host, &application)
            && owner == process->processId()) {
            QLocalSocket socket;
            socket.connectToServer(folder + "/" + name + ".socket");
            if (socket.waitForConnected(1000))
                return true;
        }
        QTest::qWait(20);
    }
    return false;
}

// While a primary of the program runs, another start exits with 0 after a second, well within three.
void TestStartup::CheckSecondStart(const QString& program, const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess* second = Start(program, arguments);
    QVERIFY(second->waitForFinished(10000));
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY2(elapsed >= 1000 && elapsed < 2500, qPrintable(QString("second start took %1 ms").arg(elapsed)));
}

void TestStartup::secondStartNotifiesAndExits()
{
    QProcess* primary = Start(Hub);
    QVERIFY(WaitForPrimary(primary, runtime));
    CheckSecondStart(Hub);
    CheckSecondStart(Hub);
    QCOMPARE(primary->state(), QProcess::Running);
}

void TestStartup::instanceStarted_data()
{
    QTest::addColumn<bool>("allowSecondary");
    QTest::addColumn<int>("options");
    QTest::addColumn<bool>("reportsAsSecondary");
    QTest::addColumn<bool>("primaryNotified");

    QTest::newRow("secondary that notifies") << true << int(SingleApplication::SecondaryNotification) << true << true;
    QTest::newRow("secondary that does not notify") << true << 0 << true << false;
    QTest::newRow("no secondaries allowed") << false << 0 << false << true;
}

void TestStartup::instanceStarted()
{
    QFETCH(bool, allowSecondary);
    QFETCH(int, options);
    QFETCH(bool, reportsAsSecondary);
    QFETCH(bool, primaryNotified);
    environment.insert("PROBE_ALLOW_SECONDARY", allowSecondary ? "1" : "0");
    environment.insert("PROBE_OPTIONS", QString::number(options));

    QProcess* primary = Start(Probe);
    QVERIFY(primary->waitForReadyRead(10000));
    const QByteArray primaryLine = "primary " + QByteArray::number(primary->processId()) + "\n";
    QCOMPARE(primary->readLine(), primaryLine);

    // Twice: the window, hidden again after the first time, comes to the front on every start.
    for (int start = 0; start < 2; ++start) {
        QProcess* secondary = Start(Probe);
        QVERIFY(secondary->waitForFinished(10000));
        QCOMPARE(secondary->exitStatus(), QProcess::NormalExit);
        QCOMPARE(secondary->exitCode(), 0);
        const QByteArray secondaryLine = "secondary " + QByteArray::number(primary->processId()) + "\n";
        QCOMPARE(secondary->readAllStandardOutput(), reportsAsSecondary ? secondaryLine : QByteArray());

        if (primaryNotified) {
            QVERIFY(primary->canReadLine() || primary->waitForReadyRead(10000));
            QCOMPARE(primary->readLine(), QByteArray("front visible=1 active=1\n"));
        } else {
            QVERIFY(!primary->waitForReadyRead(1000));
        }
    }
    QCOMPARE(primary->state(), QProcess::Running);
}

void TestStartup::simultaneousStarts()
{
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

    for (QProcess* process : started) {
        if (process->state() == QProcess::NotRunning) {
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(process->exitCode(), 0);
        } else {
            QVERIFY(WaitForPrimary(process, runtime));
        }
    }
}

void TestStartup::killedPrimaryIsReplaced()
{
    QProcess* first = Start(Hub);
    QVERIFY(WaitForPrimary(first, runtime));
    first->kill();
    QVERIFY(first->waitForFinished(5000));
    // It could not clean up: its lock and socket are still there.
    QVERIFY(QFileInfo::exists(runtime + "/ParvelBIM.lock"));
    QVERIFY(QFileInfo::exists(runtime + "/ParvelBIM.socket"));

    QProcess* next = Start(Hub);
    QVERIFY(WaitForPrimary(next, runtime));
    CheckSecondStart(Hub);
    QCOMPARE(next->state(), QProcess::Running);
}

void TestStartup::translations_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QByteArray>("file");   // contents of translations/qtbase_ru.qm; null: no file

    QFile shipped(QFileInfo(Hub).absolutePath() + "/translations/qtbase_ru.qm");
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QTest::newRow("shipped translation") << true << shipped.readAll();
    QTest::newRow("no translations folder") << false << QByteArray();
    QTest::newRow("folder without the file") << true << QByteArray();
    QTest::newRow("file that is no translation") << true << QByteArray("not a translation file");
    QTest::newRow("empty file") << true << QByteArray("");
}

void TestStartup::translations()
{
    QFETCH(bool, folder);
    QFETCH(QByteArray, file);

    const QString installed = root->filePath("bin");
    QVERIFY(QDir().mkpath(installed));
    QVERIFY(QFile::copy(Hub, installed + "/ParvelBIM"));
    if (folder) {
        QVERIFY(QDir().mkpath(installed + "/translations"));
        if (!file.isNull()) {
            QFile qm(installed + "/translations/qtbase_ru.qm");
            QVERIFY(qm.open(QIODevice::WriteOnly));
            qm.write(file);
        }
    }

    QProcess* primary = Start(installed + "/ParvelBIM");
    QVERIFY(WaitForPrimary(primary, runtime));
    CheckSecondStart(installed + "/ParvelBIM");
    QCOMPARE(primary->state(), QProcess::Running);
}

void TestStartup::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("help") << QStringList{"--help"};
    QTest::newRow("version") << QStringList{"-v", "--version"};
    QTest::newRow("quit") << QStringList{"--quit"};
    QTest::newRow("file") << QStringList{"C:\\Projects\\frame.txt"};
    QTest::newRow("words") << QStringList{"--", "show", "secondary", ""};
}

void TestStartup::arguments()
{
    QFETCH(QStringList, arguments);
    QProcess* primary = Start(Hub, arguments);
    QVERIFY(WaitForPrimary(primary, runtime));
    CheckSecondStart(Hub, arguments);
    QCOMPARE(primary->state(), QProcess::Running);
    QCOMPARE(primary->readAllStandardOutput(), QByteArray());
}

void TestStartup::privatePlace_data()
{
    QTest::addColumn<QString>("runtimeFolder");   // "private", "open" (0777, ours) or "foreign"
    QTest::addColumn<bool>("foreignFallback");    // the temp folder's runtime-<user> belongs to another account
    QTest::addColumn<bool>("guarded");            // a private place is found, so there is one instance

    QTest::newRow("private runtime folder") << "private" << false << true;
    QTest::newRow("runtime folder open to others") << "open" << false << true;
    QTest::newRow("runtime folder of another account") << "foreign" << false << true;
    QTest::newRow("no private folder anywhere") << "foreign" << true << false;
}

// The lock and the socket live only where no other account can reach them; when another account
// owns every candidate folder, the hub still starts.
void TestStartup::privatePlace()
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

PARVEL_TEST_MAIN(TestStartup)
#include "test_startup.moc"
