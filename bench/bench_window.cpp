// Compares the hub's main window with a bare QMainWindow of the same size and the same kinds of
// widgets but no background picture, both under the hub's own high-DPI policy, each built in a
// process of its own with a fresh temporary home (window/Harness.h, window/Child.h):
//   - at screens of 96, 100, 120, 144 and 192 dpi: the start of the process to its first finished
//     paint, construction to first paint (update checking off, the built-in catalog, the demo
//     machine of scripts/run.sh with real stand-in programs), a full repaint of the built window
//     with all three lists filled, resident memory after the build and its peak (window/Screens.cpp);
//   - the hub alone with 25, 1,000 and 10,000 installed modules: start to first paint, peak
//     memory, the cost of each module beyond 25 beside the file system's part of it, and the
//     parses of the cached catalog per start (window/Modules.cpp);
//   - the wakeups of the hub hidden in the tray, with update checking on (no server answering)
//     and off, beside the bare window hidden, over one quiet minute (window/Quiet.cpp).
// The two kinds alternate and every figure is the median over the runs. Prints one line per
// figure. Children run on the offscreen platform unless QT_QPA_PLATFORM names another one.
// Usage: bench_window [runs] [quiet seconds] [parts: screens, modules, quiet; all by default]
// (defaults 7 and 60).

#include "window/Child.h"
#include "window/Harness.h"
#include "window/Scenarios.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc > 1 && (std::string(argv[1]) == "hub" || std::string(argv[1]) == "bare"))
        return RunChild(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int runs = arguments.size() > 1 ? arguments[1].toInt() : 7;
    const int quietSeconds = arguments.size() > 2 ? arguments[2].toInt() : 60;
    const QStringList parts = arguments.size() > 3 ? arguments.mid(3) : QStringList{"screens", "modules", "quiet"};
    ChildRunner runner;
    std::printf("The hub's window beside a bare QMainWindow with tray icon, style sheet and lists, each process "
                "started anew; the screen's dots per inch give the pixel ratio (the hub's own policy)\n");
    if (parts.contains("screens"))
        RunScreens(runner, runs);
    if (parts.contains("modules"))
        RunModules(runner, std::max(3, runs / 2));
    if (parts.contains("quiet"))
        RunQuietMinute(runner, quietSeconds);
    return 0;
}
