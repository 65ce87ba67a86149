#pragma once

#include <QApplication>
#include <QLockFile>
#include <QString>

#include <memory>

class QLocalServer;

// A QApplication that knows whether another process of the same program already runs for
// this user. The first process (the primary) holds a lock file and listens on a local socket,
// both in a folder private to the user (InstanceFolder); a later process (a secondary) finds the lock
// taken and, when asked to, connects to the primary so that it can react.
class SingleApplication : public QApplication
{
    Q_OBJECT
public:
    enum Mode
    {
        // A secondary process connects to the primary, which then emits instanceStarted().
        SecondaryNotification = 4,
    };
    Q_DECLARE_FLAGS(Options, Mode)

    // Without allowSecondary a process that finds a primary notifies it and exits with 0.
    // timeout bounds, in milliseconds, how long a secondary waits for the primary's socket.
    SingleApplication(int& argc, char* argv[], bool allowSecondary = false, Options options = {}, int timeout = 1000);
    ~SingleApplication() override;

    bool isPrimary() const;
    bool isSecondary() const;
    quint32 primaryPid() const;

signals:
    void instanceStarted();

private:
    void StartPrimary(const QString& socketPath);
    // Waits up to `timeout` ms for the primary's process id and, when notifying, its socket;
    // returns whether the primary was notified.
    bool FindPrimary(const QString& socketPath, bool notify, int timeout);
    bool RemoveStaleLock(const QString& lockPath);

    std::unique_ptr<QLockFile> lock;
    QLocalServer* server = nullptr;
    bool primary = false;
    quint32 pid = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SingleApplication::Options)
