#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

// For tests that start the hub (or another single-instance program) as processes: each test gets
// a temporary root with a private place of its own for the lock and the socket, so no primary of
// an earlier test is found, and whatever it started is killed at the end.
class StartupFixture
{
protected:
    void Init();
    void Cleanup();

    QProcess* Start(const QString& program, const QStringList& arguments = {});
    // True while the process holds the lock and answers on its socket in the folder.
    static bool IsPrimary(QProcess* process, const QString& folder, const QString& name = "ParvelBIM");
    // While a primary of the program runs, another start exits with 0 after about a second.
    void CheckSecondStart(const QString& program, const QStringList& arguments = {});

    std::unique_ptr<QTemporaryDir> root;
    QString runtime; // the private place given to the started programs
    QProcessEnvironment environment;
    std::vector<std::unique_ptr<QProcess>> processes;

public:
    // Waits up to `timeout` ms of wall-clock time for the condition; false at once when the process ends.
    static bool WaitWhileRunning(QProcess* process, const std::function<bool()>& condition, int timeout);
    // How a process ended: its exit status or code, and its standard error.
    static QString EndOf(QProcess* process);
    // Why the condition named did not come about: the process's end, or the time.
    static QString WhyNot(QProcess* process, const char* condition, int timeout);
};

// Fails the test unless the condition holds within `timeout` ms; at once, naming the process's exit
// status and standard error, when the process ends before it does.
#define PARVEL_WAIT_WHILE_RUNNING(process, condition, timeout)                       \
    do {                                                                             \
        if (!StartupFixture::WaitWhileRunning(                                       \
                process, [&] { return bool(condition); }, timeout))                  \
            QFAIL(qPrintable(StartupFixture::WhyNot(process, #condition, timeout))); \
    } while (false)

// Fails the test unless the process becomes the primary in the folder within 10 s.
#define PARVEL_WAIT_FOR_PRIMARY(process, folder) \
    PARVEL_WAIT_WHILE_RUNNING(process, StartupFixture::IsPrimary(process, folder), 10000)
