// A small program for the start-up tests: a SingleApplication whose hidden window is brought to
// the front on instanceStarted(), as the hub's window is. It tells on standard output what it is
// ("primary <pid>" or "secondary <primary pid>") and, on each notification, which process the
// secondary had let take the foreground by then ("allowed <pid>", nothing after it when none) and
// how its window came out ("front visible=<0|1> active=<0|1>"). PROBE_ALLOW_SECONDARY and
// PROBE_OPTIONS give the constructor's arguments; PROBE_ALLOW_LOG names the file through which a
// secondary tells the primary whom it allowed.
#include "app/BringToFront.h"
#include "app/SingleApplication.h"
#include "platform/ForegroundWindow.h"

#include <QFile>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <cstdio>

// Stands in for the platform's grant of the foreground: the linker takes this definition and
// leaves the library's unused. It records the process id only after a pause, so that a
// notification sent before the grant reaches the primary while the record is still missing.
void AllowForegroundWindow(quint32 pid)
{
    QThread::msleep(300);
    QFile log(qEnvironmentVariable("PROBE_ALLOW_LOG"));
    if (log.open(QIODevice::WriteOnly))
        log.write(QByteArray::number(pid));
}

int main(int argc, char* argv[])
{
    SingleApplication app(argc, argv, qEnvironmentVariableIntValue("PROBE_ALLOW_SECONDARY") != 0,
                          SingleApplication::Options(QFlag(qEnvironmentVariableIntValue("PROBE_OPTIONS"))), 1000);
    std::printf("%s %u\n", app.isPrimary() ? "primary" : "secondary", unsigned(app.primaryPid()));
    std::fflush(stdout);
    if (app.isSecondary())
        return 0;

    QWidget window;
    QObject::connect(&app, &SingleApplication::instanceStarted, &app, [&window] {
        QFile log(qEnvironmentVariable("PROBE_ALLOW_LOG"));
        const QByteArray allowed = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        log.remove();
        std::printf("allowed %s\n", allowed.constData());
        BringToFront(window);
        const bool active = QTest::qWaitForWindowActive(&window, 5000);
        std::printf("front visible=%d active=%d\n", int(window.isVisible()), int(active));
        std::fflush(stdout);
        // Hidden again, so that the next notification has to show it once more.
        window.hide();
    });
    return app.exec();
}
