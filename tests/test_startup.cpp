/*
 * Starts real executables as child processes and checks what a further start does while, or after,
 * a first one runs. Two programs serve for this: the hub, judged through its lock and socket and
 * through CheckSecondStart, and a probe whose standard output is compared line by line. A test
 * first fills `environment`, and where needed `runtime`, then starts the primary, waits until it
 * is ready, and only then starts another. Most tests end by checking that the primary is still
 * running.
 */
#include "app/SingleApplication.h"
#include "platform/InstanceFolder.h"
#include "support/StartupFixture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

const QString Hub = QStringLiteral(PARVEL_EXECUTABLE);
const QString Probe = QStringLiteral(PARVEL_PROBE);

} // namespace

class TestStartup : public QObject, public StartupFixture
{
    Q_OBJECT
private slots:
    // Qt Test finds these two slots by their exact lower-case names and runs them around each data
    // row, not once per test function.
    void init() { Init(); }
    void cleanup() { Cleanup(); }
    void secondStartNotifiesAndExits();
    void instanceStarted_data();
    void instanceStarted();
    void killedPrimaryIsReplaced();
    void folderTooLongForSocketName();
    void translations_data();
    void translations();
    void arguments_data();
    void arguments();
};

void TestStartup::secondStartNotifiesAndExits()
{
    QProcess* primary = Start(Hub);
    // Without this wait the two starts would race, and either could become the primary.
    PARVEL_WAIT_FOR_PRIMARY(primary, runtime);
    CheckSecondStart(Hub);
    // The second round shows that the primary still answers after it has served one start.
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
    // Here the second probe prints nothing at all, yet the primary is told of it although the
    // options are 0.
    QTest::newRow("no secondaries allowed") << false << 0 << false << true;
}

void TestStartup::instanceStarted()
{
    QFETCH(bool, allowSecondary);
    QFETCH(int, options);
    QFETCH(bool, reportsAsSecondary);
    QFETCH(bool, primaryNotified);
    // Both probes inherit these variables, so the primary and the secondary run with the same
    // settings.
    environment.insert("PROBE_ALLOW_SECONDARY", allowSecondary ? "1" : "0");
    environment.insert("PROBE_OPTIONS", QString::number(options));
    environment.insert("PROBE_ALLOW_LOG", root->filePath("allowed"));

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
        // The secondary reports the id of the primary, not its own: with a primary 4711 the line
        // is "secondary 4711".
        const QByteArray secondaryLine = "secondary " + QByteArray::number(primary->processId()) + "\n";
        QCOMPARE(secondary->readAllStandardOutput(), reportsAsSecondary ? secondaryLine : QByteArray());

        if (primaryNotified) {
            // The secondary, which holds the foreground, let the primary take it before telling it.
            QVERIFY(primary->canReadLine() || primary->waitForReadyRead(10000));
            QCOMPARE(primary->readLine(), "allowed " + QByteArray::number(primary->processId()) + "\n");
            // Both lines may have arrived in one chunk. Waiting for new data would then run into
            // the timeout with the line already in the buffer, so canReadLine() is asked first.
            QVERIFY(primary->canReadLine() || primary->waitForReadyRead(10000));
            QCOMPARE(primary->readLine(), QByteArray("front visible=1 active=1\n"));
        } else {
            // Silence can only be shown by waiting, so each of the two rounds in this row takes a
            // full second.
            QVERIFY(!primary->waitForReadyRead(1000));
        }
    }
    QCOMPARE(primary->state(), QProcess::Running);
}

void TestStartup::killedPrimaryIsReplaced()
{
    QProcess* first = Start(Hub);
    PARVEL_WAIT_FOR_PRIMARY(first, runtime);
    first->kill();
    // kill() returns before the process is gone; the next hub must not meet a first one that is
    // still alive.
    QVERIFY(first->waitForFinished(5000));
    // It could not clean up: its lock (and on Linux its socket file) is still there.
    QVERIFY(QFileInfo::exists(runtime + "/ParvelBIM.lock"));

    QProcess* next = Start(Hub);
    PARVEL_WAIT_FOR_PRIMARY(next, runtime);
    CheckSecondStart(Hub);
    QCOMPARE(next->state(), QProcess::Running);
}

// A private folder whose path is too long for a socket address (about a hundred bytes on Linux):
// the hub still listens, and a second start still reaches it.
void TestStartup::folderTooLongForSocketName()
{
    // The last path component alone, 120 characters, exceeds the limit, however short the path of
    // `root` is.
    runtime = root->filePath(QString(120, 'r'));
    QVERIFY(QDir().mkpath(runtime));
    // mkpath() leaves the mode to the umask; the folder has to be the owner's alone.
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMP", "TEMP"})
        environment.insert(variable, runtime);
    environment.insert("PROBE_ALLOW_SECONDARY", "1");
    environment.insert("PROBE_OPTIONS", QString::number(int(SingleApplication::SecondaryNotification)));
    environment.insert("PROBE_ALLOW_LOG", root->filePath("allowed"));
    // A killed program leaves its socket behind.
    const auto removeSockets = qScopeGuard([this] {
        // The guard also runs when a failed check returns early. The programs are cleaned up
        // before their sockets are removed, and cleanup() calls this once more after the test.
        Cleanup();
        for (const QString& name : {QFileInfo(Probe).completeBaseName(), QString("ParvelBIM")})
            QFile::remove(LocalSocketName(runtime + "/" + name + ".socket"));
    });

    // The probe prints its first line once it listens; a connection to see that it does would
    // count as a start.
    QProcess* primary = Start(Probe);
    QVERIFY(primary->canReadLine() || primary->waitForReadyRead(10000));
    QCOMPARE(primary->readLine(), "primary " + QByteArray::number(primary->processId()) + "\n");
    QProcess* secondary = Start(Probe);
    QVERIFY(secondary->waitForFinished(10000));
    QCOMPARE(secondary->exitCode(), 0);
    QVERIFY(primary->canReadLine() || primary->waitForReadyRead(10000));
    QCOMPARE(primary->readLine(), "allowed " + QByteArray::number(primary->processId()) + "\n");
    QVERIFY(primary->canReadLine() || primary->waitForReadyRead(10000));
    QCOMPARE(primary->readLine(), QByteArray("front visible=1 active=1\n"));

    // The probe's primary is still running in the same folder. The hub becomes a primary of its
    // own, as the socket names carry each program's name.
    QProcess* hub = Start(Hub);
    PARVEL_WAIT_FOR_PRIMARY(hub, runtime);
    CheckSecondStart(Hub);
    QCOMPARE(hub->state(), QProcess::Running);
#ifndef Q_OS_WIN
    // The short name lies in a folder of the user's own, not where any account may bind it first.
    const QFileInfo socket(LocalSocketName(runtime + "/ParvelBIM.socket"));
    // Checked before MakePrivateFolder(), which creates a missing folder and would then succeed
    // without any hub having bound a socket there.
    QVERIFY(socket.exists());
    QVERIFY2(socket.path() != "/tmp" && MakePrivateFolder(socket.path()), qPrintable(socket.filePath()));
#endif
}

void TestStartup::translations_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QByteArray>("file"); // contents of translations/qtbase_ru.qm; null: no file

    // The genuine file comes from beside the hub under test; if it cannot be opened, the data
    // function fails.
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
    const QString copy = installed + "/" + QFileInfo(Hub).fileName();
    // A copy under `root` lets each row arrange the translations folder beside the executable
    // without touching the built one. QFile::copy() carries the permissions over, so the copy can
    // be run.
    QVERIFY(QFile::copy(Hub, copy));
    if (folder) {
        QVERIFY(QDir().mkpath(installed + "/translations"));
        // Null and empty differ here: a null array leaves the folder without the file, an empty
        // one still creates a file of zero bytes.
        if (!file.isNull()) {
            QFile qm(installed + "/translations/qtbase_ru.qm");
            QVERIFY(qm.open(QIODevice::WriteOnly));
            // The data reaches the disk when `qm` closes at the end of this block, before the hub
            // starts.
            qm.write(file);
        }
    }

    QProcess* primary = Start(copy);
    PARVEL_WAIT_FOR_PRIMARY(primary, runtime);
    CheckSecondStart(copy);
    QCOMPARE(primary->state(), QProcess::Running);
}

void TestStartup::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    // None of these rows may make the hub print, quit or refuse to start, even where the argument
    // looks like a common option.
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
    PARVEL_WAIT_FOR_PRIMARY(primary, runtime);
    // The second start gets the same arguments, so they must not disturb the notification either.
    CheckSecondStart(Hub, arguments);
    QCOMPARE(primary->state(), QProcess::Running);
    // Read last, so that it covers what the primary printed from its start through the second one.
    QCOMPARE(primary->readAllStandardOutput(), QByteArray());
}

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included
// after it.
PARVEL_TEST_MAIN(TestStartup)
#include "test_startup.moc"
