#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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
    // True once the process holds the lock and answers on its socket in the folder.
    static bool WaitForPrimary(QProcess* process, const QString& folder, const QString& name = "ParvelBIM");
    // While a primary of the program runs, another start exits with 0 after about a second.
    void CheckSecondStart(const QString& program, const QStringList& arguments = {});

    std::unique_ptr<QTemporaryDir> root;
    QString runtime; // the private place given to the started programs
    QProcessEnvironment environment;
    std::vector<std::unique_ptr<QProcess>> processes;
};
