// Compares the hub's main window with a bare QMainWindow of the same size and the same kinds of
// widgets (two tab bars, three list views showing the same numbers of rows, labels, link
// buttons, a check box, a tray icon with a menu, the same style sheet) but no background
// picture, both under the hub's own high-DPI policy:
//   - at screens of 96, 100, 120, 144 and 192 dpi (pixel ratios 1, 1.04, 1.25, 1.5 and 2): the
//     start of the process to its first finished paint, construction to first paint (update
//     checking off, the built-in catalog, the demo machine of scripts/run.sh with real stand-in
//     programs), a full repaint of the built window with all three lists filled, resident memory
//     after the build (VmRSS) and its peak (VmHWM);
//   - the hub alone with 25, 1,000 and 10,000 installed modules: start to first paint, peak
//     memory, and the cost of each module beyond 25, also without the file system's part of it
//     (is the executable a file; is its folder a folder and no link), timed on the same files;
//   - the wakeups of the hub hidden in the tray (update checking on, with no server answering, and
//     off) beside the bare window hidden, over one quiet minute.
// Each window is built in a child process of its own (this program started again with "hub" or
// "bare") with a fresh temporary home, so that neither memory nor one-time costs (fonts, style
// sheet parsing, file caches of the process) mix. The two kinds alternate and every figure is
// the median over the runs. Construction times are taken twice: as processor time of the GUI
// thread, which other work on a busy machine disturbs little, and as wall time. Prints one line
// per figure. Children run on the offscreen platform unless QT_QPA_PLATFORM names another one.
// Usage: bench_window [runs] [quiet seconds] [parts: screens, modules, quiet; all by default]

#include "app/HighDpiPolicy.h"
#include "app/TeamMainWindow.h"
#include "lists/AvailableAppsWidget.h"
#include "lists/InstalledAppsWidget.h"
#include "lists/StarDelegate.h"
#include "support/FakeScreen.h"
#include "updates/AvailableAppsParsers.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardItemModel>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace {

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

double MonotonicMs();

void PrintBuildFigures(const Times& firstPaint, const QWidget& window)
{
    Print("first_paint_at_ms", QString::number(MonotonicMs(), 'f', 4));
    Print("ratio", QString::number(window.devicePixelRatioF(), 'f', 4));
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
    PrintBuildFigures(firstPaint, *window);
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
    PrintBuildFigures(firstPaint, bare->window);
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

// Milliseconds on the system's monotonic clock, the same in every process: the parent notes
// when it starts a child, the child when its first paint has finished.
double MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Builds the window, then hides it as the tray's click does and stays idle until killed, so that
// the parent can count what wakes the process while it sits hidden.
template <typename Window>
int RunIdle(Window& window)
{
    Settle();
    window.hide();
    QTimer::singleShot(3000, [] {
        std::printf("hidden\n");
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}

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

// ---------------------------------------------------------------------------------------------
// Parent side: prepares the machines, runs the children, prints the figures.

using Figures = std::map<QString, QStringList>;

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QJsonObject BuiltInCatalog()
{
    QFile file(PARVEL_SOURCE_DIR "/res/info.json");
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A machine with `modules` catalogued modules, all installed: the built-in catalog's modules and
// components, then copies of its modules under new names, each with a real executable file and
// its registry values.
struct Machine
{
    QString registry;
    QByteArray catalog;
};

Machine MakeMachine(const QString& folder, int modules)
{
    QJsonObject catalog = BuiltInCatalog();
    QJsonArray apps = catalog.value("apps").toArray();
    const QJsonArray models = apps;
    for (int i = apps.size(); i < modules; ++i) {
        QJsonObject app = models[i % models.size()].toObject();
        const QString name = QStringLiteral("Module%1").arg(i, 5, 10, QLatin1Char('0'));
        app["app_id"] = name.toLower();
        app["app_name"] = QStringLiteral("%1 %2").arg(app.value("app_name").toString()).arg(i);
        app["reg_version_folder"] = name;
        app["reg_exe_key"] = name;
        apps.append(app);
    }
    catalog["apps"] = apps;

    std::map<QString, QString> exePaths;
    std::map<QString, QString> versionPaths;
    for (const QJsonValue& value : catalog.value("families").toArray()) {
        const QJsonObject family = value.toObject();
        exePaths[family.value("family").toString()] = family.value("reg_exe_path").toString();
        versionPaths[family.value("family").toString()] = family.value("reg_version_path").toString();
    }
    const auto quoted = [](QString text) { return '"' + text.replace('\\', "\\\\").replace('"', "\\\"") + '"'; };
    QString reg = "REGEDIT4\r\n\r\n";
    for (const QJsonArray& list : {apps, catalog.value("additional_apps").toArray()}) {
        for (const QJsonValue& value : list) {
            const QJsonObject app = value.toObject();
            const QString family = app.value("family").toString();
            const QString directory = folder + "/programs/" + app.value("app_id").toString();
            WriteFile(directory + "/" + app.value("exe_name").toString(), "#!/bin/sh\n");
            reg += "[HKEY_LOCAL_MACHINE\\" + exePaths[family] + "]\r\n" + quoted(app.value("reg_exe_key").toString())
                   + "=" + quoted(directory) + "\r\n\r\n";
            reg += "[HKEY_LOCAL_MACHINE\\" + versionPaths[family] + "\\" + app.value("reg_version_folder").toString()
                   + "]\r\n\"Version\"=\"3.00.1000\"\r\n\r\n";
        }
    }
    Machine machine{folder + "/registry.reg", QJsonDocument(catalog).toJson()};
    WriteFile(machine.registry, reg.toUtf8());
    return machine;
}

// The built-in catalog with every link pointing at a closed port of this machine, so that update
// checking finds no server at once, as on a machine without network.
QByteArray OfflineCatalog()
{
    QJsonObject catalog = BuiltInCatalog();
    for (const char* key : {"json_link", "parvelIII_link", "parvel_dat_link"})
        catalog[key] = QStringLiteral("http://127.0.0.1:1/%1").arg(key);
    return QJsonDocument(catalog).toJson();
}

struct ChildSetup
{
    ChildSetup(QStringList arguments, int dpi)
        : arguments(std::move(arguments))
        , dpi(dpi)
    {
    }

    QStringList arguments;
    int dpi = 96;
    QString registry;
    QByteArray cachedCatalog; // written as the downloaded catalog when not empty
    bool checkUpdates = false;
    bool idle = false;
};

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
        demoRegistry = QString::fromLocal8Bit(script.readAllStandardOutput()).trimmed();
    }

    QString Folder(const QString& name) const { return root.filePath(name); }
    const QString& DemoRegistry() const { return demoRegistry; }

    // Starts a child with a fresh temporary home; `startedMs` is when it was started.
    std::unique_ptr<QProcess> Start(const ChildSetup& setup, double& startedMs)
    {
        const QString home = root.filePath(QStringLiteral("home%1").arg(++runs));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home);
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        environment.insert("XDG_CACHE_HOME", home + "/.cache");
        environment.insert("XDG_DATA_HOME", home + "/.local/share");
        environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
        environment.insert("PARVELBIM_REGISTRY", setup.registry.isEmpty() ? demoRegistry : setup.registry);
        environment.insert("QT_FONT_DPI", QString::number(setup.dpi));
        if (setup.checkUpdates)
            environment.insert("BENCH_CHECK_UPDATES", "1");
        if (setup.idle)
            environment.insert("BENCH_IDLE", "1");
        if (environment.value("QT_QPA_PLATFORM").isEmpty())
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        QDir().mkpath(home + "/runtime");
        QFile::setPermissions(home + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!setup.cachedCatalog.isEmpty())
            WriteFile(home + "/.local/share/Parvel-Dalvex/ParvelBIM/info.json", setup.cachedCatalog);

        auto child = std::make_unique<QProcess>();
        child->setProcessEnvironment(environment);
        startedMs = MonotonicMs();
        child->start(QCoreApplication::applicationFilePath(), setup.arguments);
        return child;
    }

    Figures Run(const ChildSetup& setup)
    {
        double startedMs = 0;
        const std::unique_ptr<QProcess> child = Start(setup, startedMs);
        // The offscreen platform's notes (no tray, no size hints) are shown only when a run fails.
        if (!child->waitForFinished(120000) || child->exitStatus() != QProcess::NormalExit || child->exitCode() != 0)
            qFatal("The child run %s failed: %s", qPrintable(setup.arguments.join(' ')),
                   child->readAllStandardError().constData());
        Figures figures;
        for (const QString& line : QString::fromUtf8(child->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            QStringList fields = line.split(' ');
            const QString name = fields.takeFirst();
            figures[name] = fields;
        }
        const double paintedMs = figures.at("first_paint_at_ms").value(0).toDouble();
        figures["start_to_first_paint_ms"] = QStringList{QString::number(paintedMs - startedMs, 'f', 4)};
        return figures;
    }

private:
    QTemporaryDir root;
    QString demoRegistry;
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

void PrintRatio(const QString& figure, const Series& series, double goal)
{
    const double hub = Median(series.hub);
    const double bare = Median(series.bare);
    const double ratio = hub / bare;
    std::printf("%-44s hub %8.3f ms (%s)   bare window %8.3f ms (%s)   ratio %.2f   goal <= %.1f: %s\n",
                qPrintable(figure), hub, qPrintable(Spread(series.hub, 1)), bare, qPrintable(Spread(series.bare, 1)),
                ratio, goal, ratio <= goal ? "met" : "MISSED");
}

double Megabytes(double kb)
{
    // kB of /proc are 1024 bytes; the goals are in MiB.
    return kb / 1024;
}

void PrintDifference(const QString& figure, const Series& series, double goalMiB)
{
    const double hub = Megabytes(Median(series.hub));
    const double bare = Megabytes(Median(series.bare));
    const double difference = hub - bare;
    std::printf("%-44s hub %8.1f MiB  bare window %8.1f MiB  difference %+.1f MiB   goal <= +%.0f MiB: %s\n",
                qPrintable(figure), hub, bare, difference, goalMiB, difference <= goalMiB ? "met" : "MISSED");
}

const char* const SeriesNames[] = {"start_to_first_paint_ms",
                                   "first_paint_cpu_ms",
                                   "first_paint_wall_ms",
                                   "first_paint_faults",
                                   "repaint_cpu_ms",
                                   "repaint_wall_ms",
                                   "rss_kb",
                                   "hwm_kb"};

// The hub's window beside the bare one at one screen ratio, with the demo machine's modules.
void RunScreen(ChildRunner& runner, int dpi, int runs)
{
    ChildSetup hubSetup{{"hub"}, dpi};
    // A first run of each kind finds the hub's window size and rows for the bare window and warms
    // the file caches; its figures are not counted.
    const Figures probe = runner.Run(hubSetup);
    ChildSetup bareSetup{QStringList{"bare"} + probe.at("size") + probe.at("rows_first") + probe.at("rows_full"), dpi};
    const Figures bareProbe = runner.Run(bareSetup);

    std::map<QString, Series> series;
    for (int run = 0; run < runs; ++run) {
        const Figures hub = runner.Run(hubSetup);
        const Figures bare = runner.Run(bareSetup);
        for (const char* name : SeriesNames) {
            series[name].hub.push_back(hub.at(name).value(0).toDouble());
            series[name].bare.push_back(bare.at(name).value(0).toDouble());
        }
    }

    std::printf("\nScreen at %d dpi, pixel ratio %s: window %s x %s; rows shown at first paint %s (hub) / %s (bare), "
                "at repaint %s / %s; median of %d runs each (min..max); a repaint is the median of %d\n",
                dpi, qPrintable(probe.at("ratio").value(0)), qPrintable(probe.at("size").value(0)),
                qPrintable(probe.at("size").value(1)), qPrintable(probe.at("rows_first").join(',')),
                qPrintable(bareProbe.at("rows_first").join(',')), qPrintable(probe.at("rows_full").join(',')),
                qPrintable(bareProbe.at("rows_full").join(',')), runs, RepaintRounds);
    PrintRatio("start of the process to first paint, wall", series["start_to_first_paint_ms"], 1.2);
    PrintRatio("construction to first paint, processor", series["first_paint_cpu_ms"], 1.2);
    PrintRatio("construction to first paint, wall", series["first_paint_wall_ms"], 1.2);
    std::printf("%-44s hub %8.0f      bare window %8.0f      (no goal; the first touch of each 4 KiB of "
                "fresh memory)\n",
                "minor page faults to first paint", Median(series["first_paint_faults"].hub),
                Median(series["first_paint_faults"].bare));
    PrintRatio("full repaint, processor", series["repaint_cpu_ms"], 1.5);
    PrintRatio("full repaint, wall", series["repaint_wall_ms"], 1.5);
    PrintDifference("resident memory after the build", series["rss_kb"], 15);
    PrintDifference("peak resident memory", series["hwm_kb"], 15);
}

// The executables and installation folders of a machine's modules.
struct MachineFiles
{
    QStringList files;
    QStringList folders;
};

MachineFiles ListMachineFiles(const QString& machineFolder)
{
    MachineFiles machine;
    const QDir programs(machineFolder + "/programs");
    for (const QString& name : programs.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(programs.filePath(name));
        machine.folders << folder.path();
        machine.files << folder.filePath(folder.entryList(QDir::Files).value(0));
    }
    return machine;
}

// Microseconds per module of the file system's part of the lookup, measured on the machine's
// files: whether the executable is a file, and whether its installation folder is a folder and
// no link (the lookup's one look at each folder).
std::pair<double, double> FileCheckMicroseconds(const MachineFiles& machine)
{
    int found = 0;
    QElapsedTimer timer;
    timer.start();
    for (const QString& file : machine.files)
        found += QFileInfo(file).isFile() ? 1 : 0;
    const double fileMicroseconds = timer.nsecsElapsed() / 1e3 / machine.files.size();
    timer.restart();
    for (const QString& folder : machine.folders) {
        const QFileInfo info(folder);
        found += !info.isSymLink() && info.isDir() ? 1 : 0;
    }
    const double folderMicroseconds = timer.nsecsElapsed() / 1e3 / machine.folders.size();
    if (found != machine.files.size() + machine.folders.size())
        qFatal("The machine's programs are incomplete.");
    return {fileMicroseconds, folderMicroseconds};
}

// The hub with growing numbers of installed modules at pixel ratio 1.
void RunModules(ChildRunner& runner, int runs)
{
    const std::vector<int> counts{25, 1000, 10000};
    std::vector<ChildSetup> setups;
    const auto folder = [&runner](int count) { return runner.Folder(QStringLiteral("machine%1").arg(count)); };
    for (const int count : counts) {
        const Machine machine = MakeMachine(folder(count), count);
        ChildSetup setup({"hub"}, 96);
        setup.registry = machine.registry;
        setup.cachedCatalog = machine.catalog;
        setups.push_back(setup);
        runner.Run(setups.back());
    }
    const MachineFiles largest = ListMachineFiles(folder(counts.back()));
    std::vector<std::map<QString, std::vector<double>>> series(counts.size());
    // The machine's speed drifts from minute to minute: the file check is timed in every round,
    // beside the runs it is set against, and each round's runs give a ratio of their own.
    std::vector<double> fileChecks;
    std::vector<double> folderLooks;
    std::vector<double> roundRatios;
    std::vector<double> roundBeyondChecks;
    for (int run = 0; run < runs; ++run) {
        for (size_t i = 0; i < counts.size(); ++i) {
            const Figures hub = runner.Run(setups[i]);
            for (const char* name : {"start_to_first_paint_ms", "hwm_kb", "rss_kb"})
                series[i][name].push_back(hub.at(name).value(0).toDouble());
            series[i]["installed"].push_back(hub.at("rows_first").value(0).toDouble());
        }
        const auto [file, folder] = FileCheckMicroseconds(largest);
        fileChecks.push_back(file);
        folderLooks.push_back(folder);
        const double largestTime = series.back()["start_to_first_paint_ms"].back();
        const double smallestTime = series.front()["start_to_first_paint_ms"].back();
        roundRatios.push_back(largestTime / smallestTime);
        roundBeyondChecks.push_back((largestTime - smallestTime) * 1e3 / (counts.back() - counts.front()) - file);
    }
    std::printf("\nInstalled modules, all of the catalog's, at pixel ratio 1 (median of %d runs each, min..max)\n",
                runs);
    const double baseTime = Median(series[0]["start_to_first_paint_ms"]);
    const double baseHwm = Median(series[0]["hwm_kb"]);
    for (size_t i = 0; i < counts.size(); ++i) {
        auto& figures = series[i];
        const double time = Median(figures["start_to_first_paint_ms"]);
        const double hwm = Median(figures["hwm_kb"]);
        std::printf("%6d modules (%5.0f listed): start to first paint %8.1f ms (%s), %.2f x the time of 25; "
                    "peak memory %7.1f MiB, resident %7.1f MiB",
                    counts[i], Median(figures["installed"]), time,
                    qPrintable(Spread(figures["start_to_first_paint_ms"], 1)), time / baseTime, Megabytes(hwm),
                    Megabytes(Median(figures["rss_kb"])));
        if (i > 0) {
            const double extra = counts[i] - counts[0];
            std::printf("; per module beyond 25: %.1f us, %.2f KiB", (time - baseTime) * 1e3 / extra,
                        (hwm - baseHwm) / extra);
        }
        std::printf("\n");
    }
    const double perModule =
        (Median(series.back()["start_to_first_paint_ms"]) - baseTime) * 1e3 / (counts.back() - counts.front());
    const double perModuleKiB = (Median(series.back()["hwm_kb"]) - baseHwm) / (counts.back() - counts.front());
    const double fileCheck = Median(fileChecks);
    const double folderLook = Median(folderLooks);
    std::printf("%-44s %.1f us (%s)   a look at its folder: %.1f us (%s)\n",
                "file check per module at 10,000 (a file?)", fileCheck, qPrintable(Spread(fileChecks, 1)), folderLook,
                qPrintable(Spread(folderLooks, 1)));
    std::printf("%-44s %.1f us   goal <= 10: %s\n", "per module beyond the file check", perModule - fileCheck,
                perModule - fileCheck <= 10 ? "met" : "MISSED");
    std::printf("%-44s %.1f us (%s)\n", "... the same within each round", Median(roundBeyondChecks),
                qPrintable(Spread(roundBeyondChecks, 1)));
    std::printf("%-44s %.1f us   goal <= 10: %s\n", "... and beyond the look at its folder too",
                perModule - fileCheck - folderLook, perModule - fileCheck - folderLook <= 10 ? "met" : "MISSED");
    std::printf("%-44s %.2f KiB   goal <= 2 KB (1.95 KiB): %s\n", "peak memory per module beyond 25", perModuleKiB,
                perModuleKiB <= 2000.0 / 1024 ? "met" : "MISSED");
    const double ratio = Median(series.back()["start_to_first_paint_ms"]) / baseTime;
    std::printf("%-44s %.2f   goal <= 3.0: %s\n", "10,000 modules against 25, start to first paint", ratio,
                ratio <= 3 ? "met" : "MISSED");
    std::printf("%-44s %.2f (%s)\n", "... the same within each round", Median(roundRatios),
                qPrintable(Spread(roundRatios, 2)));
}

// Context switches of each thread of a process so far, by thread id: each is one time the thread
// slept and woke again, or was put aside.
std::map<QString, long> ContextSwitches(qint64 pid)
{
    std::map<QString, long> switches;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + "/status"));
        status.open(QIODevice::ReadOnly | QIODevice::Text);
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                switches[task] += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
    }
    return switches;
}

// The context switches since `before` of the threads alive now; a thread that ended meanwhile
// takes its last ones along.
long WakeupsSince(const std::map<QString, long>& before, qint64 pid)
{
    long wakeups = 0;
    for (const auto& [task, count] : ContextSwitches(pid)) {
        const auto earlier = before.find(task);
        wakeups += count - (earlier == before.end() ? 0 : earlier->second);
    }
    return wakeups;
}

// The hub hidden in the tray, with update checking on (no server answers) and off, beside the
// bare window hidden too, all three at once for one quiet minute. The minute starts once the
// one-time work of the start has ended: Qt's pooled threads (file icons, name lookups) end only
// 30 s after their last task.
void RunQuietMinute(ChildRunner& runner, int seconds)
{
    constexpr unsigned long SettleSeconds = 35;
    const Figures probe = runner.Run(ChildSetup({"hub"}, 96));
    struct Idle
    {
        const char* name;
        ChildSetup setup;
        std::unique_ptr<QProcess> process;
        std::map<QString, long> before;
    };
    std::vector<Idle> idles;
    idles.push_back({"hub, update checking on", ChildSetup({"hub"}, 96), nullptr, {}});
    idles.back().setup.cachedCatalog = OfflineCatalog();
    idles.back().setup.checkUpdates = true;
    idles.push_back({"hub, update checking off", ChildSetup({"hub"}, 96), nullptr, {}});
    idles.push_back({"bare window", ChildSetup(QStringList{"bare"} + probe.at("size"), 96), nullptr, {}});
    for (Idle& idle : idles) {
        idle.setup.idle = true;
        double startedMs = 0;
        idle.process = runner.Start(idle.setup, startedMs);
    }
    for (Idle& idle : idles) {
        while (!idle.process->canReadLine())
            if (!idle.process->waitForReadyRead(60000))
                qFatal("The idle child %s did not hide: %s", idle.name, idle.process->readAllStandardError().data());
    }
    QThread::sleep(SettleSeconds);
    for (Idle& idle : idles)
        idle.before = ContextSwitches(idle.process->processId());
    QThread::sleep(static_cast<unsigned long>(seconds));
    std::printf("\nHidden in the tray for %d s, from %lu s after hiding (every thread's context switches)\n", seconds,
                SettleSeconds);
    for (Idle& idle : idles) {
        const long wakeups = WakeupsSince(idle.before, idle.process->processId());
        std::printf("%-44s %ld wakeups   goal 0: %s\n", idle.name, wakeups,
                    std::string(idle.name).rfind("hub", 0) == 0 ? (wakeups == 0 ? "met" : "MISSED") : "(reference)");
        idle.process->kill();
        idle.process->waitForFinished(10000);
    }
}

// Usage: bench_window [runs] [quiet seconds] [parts] (defaults 7, 60 and all three parts).
int RunParent()
{
    const QStringList arguments = QCoreApplication::arguments();
    const int runs = arguments.size() > 1 ? arguments[1].toInt() : 7;
    const int quietSeconds = arguments.size() > 2 ? arguments[2].toInt() : 60;
    const QStringList parts = arguments.size() > 3 ? arguments.mid(3) : QStringList{"screens", "modules", "quiet"};
    ChildRunner runner;
    std::printf("The hub's window beside a bare QMainWindow with tray icon, style sheet and lists, each process "
                "started anew; the screen's dots per inch give the pixel ratio (the hub's own policy)\n");
    if (parts.contains("screens")) {
        for (const int dpi : {96, 100, 120, 144, 192})
            RunScreen(runner, dpi, runs);
    }
    if (parts.contains("modules"))
        RunModules(runner, std::max(3, runs / 2));
    if (parts.contains("quiet"))
        RunQuietMinute(runner, quietSeconds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::string(argv[1]) == "hub" || std::string(argv[1]) == "bare"))
        return RunChild(argc, argv);
    QCoreApplication app(argc, argv);
    return RunParent();
}
