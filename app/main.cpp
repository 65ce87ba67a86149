/*
 * Runs the hub as a single instance: a later process waits briefly and leaves, while the first one
 * sets up the application, creates the window and enters the event loop. The order matters: the
 * high-DPI policy must be in place before the application object exists, and the organization and
 * application names before the window, because a default QSettings finds its storage by them.
 */
#include "app/HighDpiPolicy.h"
#include "app/SingleApplication.h"
#include "app/TeamMainWindow.h"
#include "platform/SessionEndSignals.h"
#include "platform/SettingsStore.h"

#include <QIcon>
#include <QTranslator>

#include <chrono>
#include <thread>

int main(int argc, char* argv[])
{
    ApplyHighDpiPolicy();

    SingleApplication app(argc, argv, true, SingleApplication::SecondaryNotification, 1000);
    if (app.isSecondary()) {
        // The primary has been told already; linger a moment so that it can take the foreground.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_until(deadline);
        return 0;
    }

    QuitOnSessionEndSignals();

    QTranslator translator;
    if (translator.load("qtbase_ru.qm", QCoreApplication::applicationDirPath() + "/translations"))
        QCoreApplication::installTranslator(&translator);

    // Hiding the window to the tray must not end the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setOrganizationName("Parvel-Dalvex");
    QCoreApplication::setOrganizationDomain("https://parvel-dalvex.example");
    QCoreApplication::setApplicationName("ParvelBIM");
    QApplication::setWindowIcon(QIcon(":/res/application.ico"));
    AvoidUnreadableSettingsFile();

    TeamMainWindow window(nullptr, {});

    QObject::connect(&app, &SingleApplication::instanceStarted, &app, [&window] { window.OnSecondStart(); });

    return app.exec();
}
