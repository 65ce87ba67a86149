/*
 * Runs programs as child processes inside a temporary root and judges from outside how they fare.
 * Init builds the folders and the environment that Start hands to each process, so it has to come
 * first; Cleanup ends the processes and then drops the root. The waiting helpers poll a condition
 * together with the process state, and their failure texts are made from how the process ended.
 */
#include "StartupFixture.h"

#include "platform/InstanceFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QtTest>

void StartupFixture::Init()
{
    root = std::make_unique<QTemporaryDir>();
    QVERIFY(root->isValid());
    runtime = root->filePath("run");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(QDir().mkpath(root->filePath("tmp")));
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // The private place is the runtime folder on Linux and the user's temp folder on Windows.
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("TMP", runtime);
    environment.insert("TEMP", runtime);
    environment.insert("TMPDIR", root->filePath("tmp"));
}

void StartupFixture::Cleanup()
{
    // The processes end before the root goes, since they may still hold files open in it.
    for (const auto& process : processes) {
        process->kill();
        process->waitForFinished(5000);
    }
    processes.clear();
    root.reset();
}

QProcess* StartupFixture::Start(const QString& program, const QStringList& arguments)
{
    processes.push_back(std::make_unique<QProcess>());
    // The fixture keeps ownership. The pointer stays valid while the vector grows, because only
    // the unique_ptr moves, and it dangles after Cleanup.
    QProcess* process = processes.back().get();
    process->setProcessEnvironment(environment);
    // Text mode: lines read back end in "\n" on Windows too.
    process->start(program, arguments, QIODevice::ReadWrite | QIODevice::Text);
    return process;
}

bool StartupFixture::IsPrimary(QProcess* process, const QString& folder, const QString& name)
{
    // The lock file must name this very process, so another primary in the folder does not count.
    // The lock alone is not enough either: the socket has to accept a connection, for which this
    // blocks up to a second.
    qint64 owner = 0;
    QString host, application;
    if (!QLockFile(folder + "/" + name + ".lock").getLockInfo(&owner, &host, &application)
        || owner != process->processId())
        return false;
    QLocalSocket socket;
    socket.connectToServer(LocalSocketName(folder + "/" + name + ".socket"));
    return socket.waitForConnected(1000);
}

bool StartupFixture::WaitWhileRunning(QProcess* process, const std::function<bool()>& condition, int timeout)
{
    // Started first, so that a process seen as ready is also seen as running.
    const QDeadlineTimer deadline(timeout);
    // Time spent starting comes off the same deadline: with 10000 ms and a start of 200 ms, 9800
    // ms remain for the condition.
    if (process->state() == QProcess::Starting)
        process->waitForStarted(timeout);
    bool held = false;
    // The wait stops on either outcome, so its own result cannot tell them apart; held does. The
    // condition is asked before the state, so one that holds still counts when the process has
    // already ended.
    return QTest::qWaitFor([&] { return (held = condition()) || process->state() == QProcess::NotRunning; },
                           int(deadline.remainingTime()))
           && held;
}

QString StartupFixture::EndOf(QProcess* process)
{
    // A failed start is looked for first, because such a process has no exit of its own and would
    // otherwise read as a normal one.
    const QString end = process->error() == QProcess::FailedToStart ? QString("did not start")
                        : process->exitStatus() == QProcess::CrashExit
                            ? QString("crashed")
                            : QString("exited with %1").arg(process->exitCode());
    return QString("%1 %2; its standard error:\n%3")
        .arg(process->program(), end, QString::fromLocal8Bit(process->readAllStandardError()));
}

QString StartupFixture::WhyNot(QProcess* process, const char* condition, int timeout)
{
    // A process that is still alive means the time ran out; 1500 ms reads as "1.5 s".
    if (process->state() != QProcess::NotRunning)
        return QString("not within %1 s: %2").arg(timeout / 1000.0).arg(condition);
    return QString("before %1: %2").arg(condition, EndOf(process));
}

void StartupFixture::CheckSecondStart(const QString& program, const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess* second = Start(program, arguments);
    QVERIFY(second->waitForFinished(10000));
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY2(elapsed >= 1000 && elapsed < PARVEL_SECOND_START_LIMIT_MS,
             qPrintable(QString("second start took %1 ms").arg(elapsed)));
}
