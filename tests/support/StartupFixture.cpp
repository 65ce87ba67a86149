#include "StartupFixture.h"

#include "platform/InstanceFolder.h"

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
    QProcess* process = processes.back().get();
    process->setProcessEnvironment(environment);
    // Text mode: lines read back end in "\n" on Windows too.
    process->start(program, arguments, QIODevice::ReadWrite | QIODevice::Text);
    return process;
}

bool StartupFixture::WaitForPrimary(QProcess* process, const QString& folder, const QString& name)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000 && process->state() != QProcess::NotRunning) {
        qint64 owner = 0;
        QString host, application;
        if (QLockFile(folder + "/" + name + ".lock").getLockInfo(&owner, &host, &application)
            && owner == process->processId()) {
            QLocalSocket socket;
            socket.connectToServer(LocalSocketName(folder + "/" + name + ".socket"));
            if (socket.waitForConnected(1000))
                return true;
        }
        QTest::qWait(20);
    }
    return false;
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
