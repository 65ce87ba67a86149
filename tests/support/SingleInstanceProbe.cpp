// A small program for the start-up tests: a SingleApplication whose hidden window is brought to
// the front on instanceStarted(), as the hub's window is. It tells on standard output what it is
// ("primary <pid>" or "secondary <primary pid>") and, after each notification, how its window
// came out ("front visible=<0|1> active=<0|1>"). PROBE_ALLOW_SECONDARY and PROBE_OPTIONS give
// the constructor's arguments.
#include "app/BringToFront.h"
#include "app/SingleApplication.h"

#include <QTest>
#include <QWidget>

#include <cstdio>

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
        BringToFront(window);
        const bool active = QTest::qWaitForWindowActive(&window, 5000);
        std::printf("front visible=%d active=%d\n", int(window.isVisible()), int(active));
        std::fflush(stdout);
        // Hidden again, so that the next notification has to show it once more.
        window.hide();
    });
    return app.exec();
}
