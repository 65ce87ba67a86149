#include "Child.h"

#include "BareWindow.h"
#include "Harness.h"

#include "app/HighDpiPolicy.h"
#include "app/TeamMainWindow.h"
#include "lists/AvailableAppsWidget.h"
#include "lists/InstalledAppsWidget.h"
#include "lists/StarDelegate.h"
#include "support/CatalogFiles.h"
#include "support/FakeScreen.h"
#include "updates/AvailableAppsParsers.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QScreen>
#include <QSettings>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Milliseconds of processor time used by this thread so far.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Page faults of this thread so far that needed no disk read: mostly first touches of freshly
// allocated memory. On some virtual machines each costs several microseconds.
long ThreadMinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

struct Times
{
    double wall = 0;
    double cpu = 0;
    long faults = 0;
};

// Wall and processor time and minor page faults of one stretch of work.
class Stopwatch
{
public:
    Stopwatch() { wall.start(); }
    Times Elapsed() const
    {
        return {wall.nsecsElapsed() / 1e6, ThreadCpuMs() - cpuStart, ThreadMinorFaults() - faultsStart};
    }

private:
    QElapsedTimer wall;
    double cpuStart = ThreadCpuMs();
    long faultsStart = ThreadMinorFaults();
};

// Notes the first paint event of a main window, wherever it comes from: the hub's constructor
// shows the window itself, before anyone could install a filter on it.
class FirstPaintWatcher : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<QMainWindow*>(watched))
            painted = true;
        return false;
    }
    bool painted = false;
};

// Builds the window and measures the time until its first paint has finished. The raster
// backing store of the offscreen platform paints a window exactly as on X11 (the same QImage
// paint engine; only the final copy to the X server is missing): the top-level widget and then
// all its children are painted in one pass inside the one event that asked for it (the expose
// event of the first show). So once processEvents() has returned after the window's paint
// event, the children have been painted as well.
template <typename Build>
Times TimeToFirstPaint(Build&& build)
{
    FirstPaintWatcher watcher;
    qApp->installEventFilter(&watcher);
    const Stopwatch stopwatch;
    build();
    const QDeadlineTimer deadline(10000);
    while (!watcher.painted && !deadline.hasExpired())
        QCoreApplication::processEvents();
    const Times times = stopwatch.Elapsed();
    qApp->removeEventFilter(&watcher);
    if (!watcher.painted)
        qFatal("The window was not painted within 10 s.");
    return times;
}

// Lets delayed layouts and other posted work of the fresh window run before it is measured.
void Settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Median of one synchronous repaint of the whole window: its own paint event and those of all
// its children, into the backing store, as one hover over a transparent list causes for the
// region under the pointer.
Times MedianRepaint(QWidget& window)
{
    for (int i = 0; i < 10; ++i)
        window.repaint();
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < RepaintRounds; ++i) {
        const Stopwatch stopwatch;
        window.repaint();
        const Times times = stopwatch.Elapsed();
        cpu.push_back(times.cpu);
        wall.push_back(times.wall);
    }
    const auto median = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    return {median(wall), median(cpu)};
}

// VmRSS and VmHWM of this process, in kB.
std::pair<qint64, qint64> ResidentMemory()
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly | QIODevice::Text);
    qint64 rss = 0;
    qint64 hwm = 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == "VmRSS:")
            rss = fields[1].toLongLong();
        if (fields.size() >= 2 && fields[0] == "VmHWM:")
            hwm = fields[1].toLongLong();
    }
    return {rss, hwm};
}

// Counts the opens of the cached catalog file, by anyone, from its making on: the hub opens the
// file once for each time it parses it.
class CatalogOpens
{
public:
    explicit CatalogOpens(const QString& path)
        : watch(path.isEmpty() ? -1 : inotify_init1(IN_NONBLOCK))
    {
        if (watch >= 0)
            inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~CatalogOpens()
    {
        if (watch >= 0)
            close(watch);
    }
    CatalogOpens(const CatalogOpens&) = delete;
    CatalogOpens& operator=(const CatalogOpens&) = delete;

    // The opens since the last call, or -1 without a cached catalog.
    int Count()
    {
        if (watch < 0)
            return -1;
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t size; (size = read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* event = buffer; event < buffer + size;
                 event += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(event)->len)
                opens += (reinterpret_cast<inotify_event*>(event)->mask & IN_OPEN) ? 1 : 0;
        }
        return opens;
    }

private:
    int watch;
};

void Print(const char* name, const QString& value)
{
    std::printf("%s %s\n", name, qPrintable(value));
}

void PrintRows(const char* name, const Rows& rows)
{
    Print(name, QStringLiteral("%1 %2 %3").arg(rows[0]).arg(rows[1]).arg(rows[2]));
}

void PrintTimes(const char* wallName, const char* cpuName, const Times& times)
{
    Print(wallName, QString::number(times.wall, 'f', 4));
    Print(cpuName, QString::number(times.cpu, 'f', 4));
}

void PrintBuildFigures(const Times& firstPaint, const QWidget& window)
{
    // The parent notes when it starts a child on the same clock.
    Print("first_paint_at_ms", QString::number(MonotonicMs(), 'f', 4));
    Print("ratio", QString::number(window.devicePixelRatioF(), 'f', 4));
    const auto [rss, hwm] = ResidentMemory();
    PrintTimes("first_paint_wall_ms", "first_paint_cpu_ms", firstPaint);
    Print("first_paint_faults", QString::number(firstPaint.faults));
    Print("rss_kb", QString::number(rss));
    Print("hwm_kb", QString::number(hwm));
    Print("size", QStringLiteral("%1 %2").arg(window.width()).arg(window.height()));
}

struct HubLists
{
    InstalledAppsWidget* installed = nullptr;
    InstalledAppsWidget* components = nullptr;
    AvailableAppsWidget* available = nullptr;

    Rows Shown() const
    {
        return {installed->model()->rowCount(), components->model()->rowCount(), available->model()->rowCount()};
    }
};

HubLists FindHubLists(const QMainWindow& window)
{
    HubLists lists;
    lists.available = window.findChild<AvailableAppsWidget*>();
    for (InstalledAppsWidget* list : window.findChildren<InstalledAppsWidget*>()) {
        // Only the installed modules' list draws stars.
        if (dynamic_cast<StarDelegate*>(list->itemDelegate()))
            lists.installed = list;
        else
            lists.components = list;
    }
    if (!lists.installed || !lists.components || !lists.available)
        qFatal("The hub's window lacks one of its lists.");
    return lists;
}

int RunHub()
{
    CatalogOpens catalogOpens(qEnvironmentVariable("BENCH_CATALOG"));
    std::unique_ptr<TeamMainWindow> window;
    const Times firstPaint = TimeToFirstPaint([&window] { window = std::make_unique<TeamMainWindow>(); });
    PrintBuildFigures(firstPaint, *window);
    HubLists lists = FindHubLists(*window);
    PrintRows("rows_first", lists.Shown());
    Settle();
    Print("catalog_opens", QString::number(catalogOpens.Count()));

    // What the window shows after an update check without network (the catalog's versions) and
    // a click on the installed module with the most components.
    lists.available->SetApps(DefaultAppsJsonParser().Parse(BuiltInCatalogBytes()));
    QModelIndex richest;
    for (int row = 0; row < lists.installed->model()->rowCount(); ++row) {
        const QModelIndex index = lists.installed->model()->index(row, 0);
        if (!richest.isValid()
            || lists.installed->AppAt(index).linkedApps.size() > lists.installed->AppAt(richest).linkedApps.size())
            richest = index;
    }
    lists.installed->setCurrentIndex(richest);
    Settle();
    PrintRows("rows_full", lists.Shown());
    PrintTimes("repaint_wall_ms", "repaint_cpu_ms", MedianRepaint(*window));
    return 0;
}

Rows RowsAt(const QStringList& arguments, int first)
{
    return {arguments.value(first).toInt(), arguments.value(first + 1).toInt(), arguments.value(first + 2).toInt()};
}

int RunBare(const QStringList& arguments)
{
    const QSize size(arguments.value(2).toInt(), arguments.value(3).toInt());
    std::unique_ptr<BareWindow> bare;
    const Times firstPaint = TimeToFirstPaint([&] { bare = std::make_unique<BareWindow>(size, RowsAt(arguments, 4)); });
    PrintBuildFigures(firstPaint, bare->window);
    PrintRows("rows_first", bare->Shown());
    bare->AddRows(RowsAt(arguments, 7));
    bare->lists[0]->setCurrentIndex(bare->models[0]->index(0, 0));
    Settle();
    PrintRows("rows_full", bare->Shown());
    PrintTimes("repaint_wall_ms", "repaint_cpu_ms", MedianRepaint(bare->window));
    return 0;
}

// Hides the built window as the tray's click does and stays idle until killed, so that the
// parent can count what wakes the process while it sits hidden.
int RunIdle(QWidget& window)
{
    Settle();
    window.hide();
    QTimer::singleShot(3000, [] {
        std::printf("hidden\n");
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}

} // namespace

// Both kinds of child start alike: the hub's own high-DPI policy (the screen's pixel ratio comes
// from the dots per inch the parent sets), attributes and names, and update checking as the
// parent asks (off by default) in the (temporary) settings store.
int RunChild(int argc, char** argv)
{
    ApplyHighDpiPolicy();
    QApplication app(argc, argv);
    // The offscreen platform's screen is 800 x 600, and the hub's minimum size shrinks to fit the
    // screen: both windows get a full HD desktop of the same size in device-independent pixels at
    // every ratio (the size is given in device pixels), so they compare at the hub's usual size.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const auto devicePixels = [ratio](int width, int height) {
        return QRect(0, 0, qRound(width * ratio), qRound(height * ratio));
    };
    SetScreenArea(devicePixels(1920, 1080), devicePixels(1920, 1040));
    QCoreApplication::setOrganizationName("Parvel-Dalvex");
    QCoreApplication::setOrganizationDomain("https://parvel-dalvex.example");
    QCoreApplication::setApplicationName("ParvelBIM");
    QApplication::setWindowIcon(QIcon(":/res/application.ico"));
    QSettings().setValue("checkUpdates", qEnvironmentVariableIsSet("BENCH_CHECK_UPDATES"));
    const QStringList arguments = QCoreApplication::arguments();
    const bool idle = qEnvironmentVariableIsSet("BENCH_IDLE");
    if (arguments.at(1) == "hub") {
        if (idle) {
            TeamMainWindow window;
            return RunIdle(window);
        }
        return RunHub();
    }
    if (idle) {
        BareWindow bare(QSize(arguments.value(2).toInt(), arguments.value(3).toInt()), {25, 0, 0});
        return RunIdle(bare.window);
    }
    return RunBare(arguments);
}
