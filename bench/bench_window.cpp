// Compares the hub's main window with a bare QMainWindow of the same size and the same kinds of
// widgets (two tab bars, three list views showing the same numbers of rows, labels, link
// buttons, a check box, a tray icon with a menu, the same style sheet) but no background
// picture:
//   - construction to the first finished paint (update checking off, the built-in catalog, the
//     demo machine of scripts/run.sh with real stand-in programs);
//   - a full repaint of the built window, with all three lists filled;
//   - resident memory after the build (VmRSS) and its peak so far (VmHWM).
// Each window is built in a child process of its own (this program started again with "hub" or
// "bare") with a fresh temporary home, so that neither memory nor one-time costs (fonts, style
// sheet parsing, file caches of the process) mix. The two kinds alternate and every figure is
// the median over the runs. Times are taken twice: as processor time of the GUI thread, which
// other work on a busy machine disturbs little, and as wall time. Prints one line per figure.
// Children run on the offscreen platform unless QT_QPA_PLATFORM names another one.

#include "app/TeamMainWindow.h"
#include "lists/AvailableAppsWidget.h"
#include "lists/InstalledAppsWidget.h"
#include "lists/StarDelegate.h"
#include "updates/AvailableAppsParsers.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int Runs = 11;
constexpr int RepaintRounds = 300;

// The visible rows of the three lists: installed modules, components, available modules.
using Rows = std::array<int, 3>;

// Milliseconds of processor time used by this thread so far.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Page faults of this thread so far that needed no disk read: mostly first touches of freshly
// allocated memory. On some virtual machines each costs several microseconds, so they explain
// much of what large pictures cost.
long ThreadMinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Wall and processor time and minor page faults of one stretch of work.
class Stopwatch
{
public:
    Stopwatch() { wall.start(); }
    double WallMs() const { return wall.nsecsElapsed() / 1e6; }
    double CpuMs() const { return ThreadCpuMs() - cpuStart; }
    long MinorFaults() const { return ThreadMinorFaults() - faultsStart; }

private:
    QElapsedTimer wall;
    double cpuStart = ThreadCpuMs();
    long faultsStart = ThreadMinorFaults();
};

struct Times
{
    double wall = 0;
    double cpu = 0;
    long faults = 0;
};

// What TeamMainWindow appends to the style sheet resource.
const char* const FontStyleSheet =
    "QLabel, QPushButton, QListView, QTabBar, QCheckBox, QScrollBar { font-family: \"Calibri\";font-size: 16px;}"
    "QLabel[listLabel=true] { font-size: 18px;}";

// ---------------------------------------------------------------------------------------------
// Child side: builds one window and prints "name value..." lines.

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
    const Times times{stopwatch.WallMs(), stopwatch.CpuMs(), stopwatch.MinorFaults()};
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

// Median milliseconds of one synchronous repaint of the whole window: its own paint event and
// those of all its children, into the backing store, as one hover over a transparent list
// causes for the region under the pointer.
Times MedianRepaint(QWidget& window)
{
    for (int i = 0; i < 10; ++i)
        window.repaint();
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < RepaintRounds; ++i) {
        const Stopwatch stopwatch;
        window.repaint();
        cpu.push_back(stopwatch.CpuMs());
        wall.push_back(stopwatch.WallMs());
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

void PrintBuildFigures(const Times& firstPaint)
{
    const auto [rss, hwm] = ResidentMemory();
    PrintTimes("first_paint_wall_ms", "first_paint_cpu_ms", firstPaint);
    Print("first_paint_faults", QString::number(firstPaint.faults));
    Print("rss_kb", QString::number(rss));
    Print("hwm_kb", QString::number(hwm));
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
    std::unique_ptr<TeamMainWindow> window;
    const Times firstPaint = TimeToFirstPaint([&window] { window = std::make_unique<TeamMainWindow>(); });
    PrintBuildFigures(firstPaint);
    Print("size", QStringLiteral("%1 %2").arg(window->width()).arg(window->height()));
    HubLists lists = FindHubLists(*window);
    PrintRows("rows_first", lists.Shown());

    // What the window shows after an update check without network (the catalog's versions) and
    // a click on the installed module with the most components.
    QFile catalog(":/res/info.json");
    catalog.open(QIODevice::ReadOnly);
    lists.available->SetApps(DefaultAppsJsonParser().Parse(catalog.readAll()));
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

// Fills the model up to `rows` rows of an icon and a module name with its version.
void AddRows(QStandardItemModel* model, int rows)
{
    for (int row = model->rowCount(); row < rows; ++row)
        model->appendRow(new QStandardItem(QApplication::style()->standardIcon(QStyle::SP_FileIcon),
                                           QStringLiteral("ПАРВЕЛ Модуль %1 [3.0.34%2]").arg(row + 1).arg(row)));
}

QListView* BareList(int rows, QStandardItemModel*& model)
{
    auto* view = new QListView;
    model = new QStandardItemModel(view);
    AddRows(model, rows);
    view->setModel(model);
    return view;
}

QTabBar* BareTabBar(const QStringList& captions)
{
    auto* tabBar = new QTabBar;
    tabBar->setDrawBase(false);
    for (const QString& caption : captions)
        tabBar->addTab(caption);
    return tabBar;
}

QLabel* BareListLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setProperty("listLabel", true);
    return label;
}

// The same kinds of widgets as the hub's window, in a similar arrangement, without a picture.
struct BareWindow
{
    QMainWindow window;
    std::array<QListView*, 3> lists{};
    std::array<QStandardItemModel*, 3> models{};

    BareWindow(const QSize& size, const Rows& rows)
    {
        QFile styles(":/res/styles.qss");
        styles.open(QIODevice::ReadOnly);
        window.setStyleSheet(QString::fromUtf8(styles.readAll()) + FontStyleSheet);
        window.setWindowTitle("ТИМ PARVEL");

        for (int i = 0; i < 3; ++i)
            lists[i] = BareList(rows[i], models[i]);
        lists[2]->setObjectName("availableApps");

        auto* left = new QVBoxLayout;
        left->addWidget(BareTabBar({"Все", "Основания", "Конструкции", "Здания", "Избранное"}));
        left->addWidget(BareListLabel("Установленные модули:"), 0, Qt::AlignRight);
        left->addWidget(lists[0]);
        left->addWidget(BareListLabel("Дополнительные компоненты:"), 0, Qt::AlignRight);
        left->addWidget(lists[1]);

        auto* right = new QVBoxLayout;
        for (const char* text : {"Сайт", "Поддержка", "Обучение"}) {
            auto* button = new QPushButton(text);
            button->setProperty("controlButton", false);
            right->addWidget(button, 0, Qt::AlignRight);
        }
        auto* checkBox = new QCheckBox("Проверять обновления");
        checkBox->setChecked(true);
        right->addWidget(checkBox, 0, Qt::AlignRight);
        auto* availableLabel = BareListLabel("Доступные модули:");
        availableLabel->setObjectName("availableModules");
        right->addWidget(availableLabel);
        right->addWidget(lists[2], 1);
        right->addWidget(BareTabBar({"ПАРВЕЛ-III", "Утилиты", "Новинки"}));

        auto* body = new QHBoxLayout;
        body->addLayout(left, 7);
        body->addStretch(1);
        body->addLayout(right, 4);

        auto* page = new QVBoxLayout;
        auto* header = new QLabel("ТИМ PARVEL");
        header->setObjectName("headerLabel");
        page->addWidget(header, 0, Qt::AlignCenter);
        auto* subHeader = new QLabel("Расчётные модули для проектирования зданий и сооружений в одном окне.");
        subHeader->setObjectName("subHeaderLabel");
        page->addWidget(subHeader, 0, Qt::AlignCenter);
        page->addLayout(body);
        auto* copyright = new QLabel("© 2024 ООО «Парвел-Далвекс». Все права защищены.");
        copyright->setObjectName("copyright");
        page->addWidget(copyright, 0, Qt::AlignLeft | Qt::AlignBottom);
        auto* central = new QWidget;
        central->setObjectName("centralWidget");
        central->setLayout(page);
        window.setCentralWidget(central);

        auto* trayIcon = new QSystemTrayIcon(window.windowIcon(), &window);
        auto* menu = new QMenu(&window);
        menu->addAction(new QAction("Скрыть", &window));
        menu->addSeparator();
        menu->addAction(new QAction("Запускать при старте системы", &window));
        menu->addSeparator();
        menu->addAction(new QAction("Выход", &window));
        trayIcon->setContextMenu(menu);
        trayIcon->setVisible(true);

        window.resize(size);
        window.show();
    }
};

int RunBare(const QStringList& arguments)
{
    const QSize size(arguments.value(2).toInt(), arguments.value(3).toInt());
    const Rows first{arguments.value(4).toInt(), arguments.value(5).toInt(), arguments.value(6).toInt()};
    const Rows full{arguments.value(7).toInt(), arguments.value(8).toInt(), arguments.value(9).toInt()};
    std::unique_ptr<BareWindow> bare;
    const Times firstPaint = TimeToFirstPaint([&] { bare = std::make_unique<BareWindow>(size, first); });
    PrintBuildFigures(firstPaint);
    Print("size", QStringLiteral("%1 %2").arg(bare->window.width()).arg(bare->window.height()));
    PrintRows("rows_first", {bare->models[0]->rowCount(), bare->models[1]->rowCount(), bare->models[2]->rowCount()});
    for (int i = 0; i < 3; ++i)
        AddRows(bare->models[i], full[i]);
    bare->lists[0]->setCurrentIndex(bare->models[0]->index(0, 0));
    Settle();
    PrintRows("rows_full", {bare->models[0]->rowCount(), bare->models[1]->rowCount(), bare->models[2]->rowCount()});
    PrintTimes("repaint_wall_ms", "repaint_cpu_ms", MedianRepaint(bare->window));
    return 0;
}

// Both kinds of child start alike: the attributes and names of the hub's main(), update checking
// off in the (temporary) settings store. main() also passes fractional scale factors through;
// here Qt's default rounding stays, so that the offscreen screen's 100 dpi give the pixel ratio
// 1 of a common 96 dpi screen rather than 1.04. QT_SCALE_FACTOR=2 measures a ratio-2 screen.
int RunChild(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Parvel-Dalvex");
    QCoreApplication::setOrganizationDomain("https://parvel-dalvex.example");
    QCoreApplication::setApplicationName("ParvelBIM");
    QApplication::setWindowIcon(QIcon(":/res/application.ico"));
    QSettings().setValue("checkUpdates", false);
    const QStringList arguments = QCoreApplication::arguments();
    return arguments.at(1) == "hub" ? RunHub() : RunBare(arguments);
}

// ---------------------------------------------------------------------------------------------
// Parent side: prepares the demo machine, runs the children, prints the figures.

using Figures = std::map<QString, QStringList>;

class ChildRunner
{
public:
    ChildRunner()
    {
        if (!root.isValid())
            qFatal("No temporary folder.");
        QProcess script;
        script.start("python3", {PARVEL_SOURCE_DIR "/scripts/make_demo_registry.py", root.filePath("demo"),
                                 PARVEL_SOURCE_DIR "/res/info.json"});
        if (!script.waitForFinished(60000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
            qFatal("scripts/make_demo_registry.py failed: %s", script.readAllStandardError().constData());
        registry = QString::fromLocal8Bit(script.readAllStandardOutput()).trimmed();
    }

    Figures Run(const QStringList& arguments)
    {
        const QString home = root.filePath(QStringLiteral("home%1").arg(++runs));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home);
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        environment.insert("XDG_CACHE_HOME", home + "/.cache");
        environment.insert("XDG_DATA_HOME", home + "/.local/share");
        environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
        environment.insert("PARVELBIM_REGISTRY", registry);
        if (environment.value("QT_QPA_PLATFORM").isEmpty())
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        QDir().mkpath(home + "/runtime");
        QFile::setPermissions(home + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        // The offscreen platform's notes (no tray, no size hints) are shown only when a run fails.
        if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            qFatal("The child run %s failed: %s", qPrintable(arguments.join(' ')),
                   child.readAllStandardError().constData());
        Figures figures;
        for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            QStringList fields = line.split(' ');
            const QString name = fields.takeFirst();
            figures[name] = fields;
        }
        return figures;
    }

private:
    QTemporaryDir root;
    QString registry;
    int runs = 0;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Series
{
    std::vector<double> hub;
    std::vector<double> bare;
};

QString Spread(const std::vector<double>& values, int decimals)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1..%2").arg(*low, 0, 'f', decimals).arg(*high, 0, 'f', decimals);
}

void PrintRatio(const char* figure, const Series& series, double goal)
{
    const double hub = Median(series.hub);
    const double bare = Median(series.bare);
    const double ratio = hub / bare;
    std::printf("%-40s hub %8.3f ms (%s)   bare window %8.3f ms (%s)   ratio %.2f   goal <= %.1f: %s\n", figure, hub,
                qPrintable(Spread(series.hub, 3)), bare, qPrintable(Spread(series.bare, 3)), ratio, goal,
                ratio <= goal ? "met" : "MISSED");
}

void PrintDifference(const char* figure, const Series& series, double goalMegabytes)
{
    // kB of /proc are 1024 bytes; the goals are in megabytes of 10^6 bytes.
    const auto megabytes = [](double kb) { return kb * 1024 / 1e6; };
    const double hub = megabytes(Median(series.hub));
    const double bare = megabytes(Median(series.bare));
    const double difference = hub - bare;
    std::printf("%-40s hub %8.1f MB   bare window %8.1f MB   difference %+.1f MB   goal <= +%.0f MB: %s\n", figure, hub,
                bare, difference, goalMegabytes, difference <= goalMegabytes ? "met" : "MISSED");
}

int RunParent()
{
    ChildRunner runner;
    // A first run of each kind finds the hub's window size and rows for the bare window and warms
    // the file caches; its figures are not counted.
    const Figures probe = runner.Run({"hub"});
    const QStringList bareArguments =
        QStringList{"bare"} + probe.at("size") + probe.at("rows_first") + probe.at("rows_full");
    const Figures bareProbe = runner.Run(bareArguments);

    std::map<QString, Series> series;
    for (int run = 0; run < Runs; ++run) {
        const Figures hub = runner.Run({"hub"});
        const Figures bare = runner.Run(bareArguments);
        for (const char* name : {"first_paint_cpu_ms", "first_paint_wall_ms", "first_paint_faults", "repaint_cpu_ms",
                                 "repaint_wall_ms", "rss_kb", "hwm_kb"}) {
            series[name].hub.push_back(hub.at(name).value(0).toDouble());
            series[name].bare.push_back(bare.at(name).value(0).toDouble());
        }
    }

    std::printf("Window %s x %s; rows shown at first paint %s (hub) / %s (bare), at repaint %s / %s; "
                "median of %d runs each (min..max); a repaint is the median of %d\n",
                qPrintable(probe.at("size").value(0)), qPrintable(probe.at("size").value(1)),
                qPrintable(probe.at("rows_first").join(',')), qPrintable(bareProbe.at("rows_first").join(',')),
                qPrintable(probe.at("rows_full").join(',')), qPrintable(bareProbe.at("rows_full").join(',')), Runs,
                RepaintRounds);
    PrintRatio("construction to first paint, processor", series["first_paint_cpu_ms"], 1.5);
    PrintRatio("construction to first paint, wall", series["first_paint_wall_ms"], 1.5);
    std::printf("%-40s hub %8.0f      bare window %8.0f      (no goal; the first touch of each 4 KiB of "
                "fresh memory)\n",
                "minor page faults to first paint", Median(series["first_paint_faults"].hub),
                Median(series["first_paint_faults"].bare));
    PrintRatio("full repaint, processor", series["repaint_cpu_ms"], 1.5);
    PrintRatio("full repaint, wall", series["repaint_wall_ms"], 1.5);
    PrintDifference("resident memory after the build", series["rss_kb"], 35);
    PrintDifference("peak resident memory", series["hwm_kb"], 60);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        return RunChild(argc, argv);
    QCoreApplication app(argc, argv);
    return RunParent();
}
