/*
 * Starts the benchmark program again as child processes, reads their figures back and prints the
 * comparisons. A ChildRunner first makes the demo machine whose registry path Start falls back on.
 * Run goes through Start, waits for the child to end and splits its output into named figures,
 * which callers gather into vectors for Median and Spread. The Print functions set those medians
 * against a goal. Failures of the demo script or of a child in Run end the whole program through
 * qFatal, so callers get no partial figures.
 */
#include "Harness.h"

#include "support/CatalogFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

double MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Creates the missing parent folders first, so callers can name a file in a folder that does not
// exist yet. An existing file is replaced; a failed open or a short write gives false.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

ChildSetup::ChildSetup(QStringList arguments, int dpi)
    : arguments(std::move(arguments))
    , dpi(dpi)
{
}

ChildRunner::ChildRunner()
{
    if (!root.isValid())
        qFatal("No temporary folder.");
    QProcess script;
    script.start("python3", {PARVEL_SOURCE_DIR "/scripts/make_demo_registry.py", root.filePath("demo"),
                             PARVEL_SOURCE_DIR "/res/info.json"});
    if (!script.waitForFinished(60000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        qFatal("scripts/make_demo_registry.py failed: %s", script.readAllStandardError().constData());
    // The script's standard output is the registry's path; trimming drops the line end, which
    // would otherwise become part of the file name.
    demoRegistry = QString::fromLocal8Bit(script.readAllStandardOutput()).trimmed();
}

// Returns without waiting. The caller owns the process, and destroying a QProcess kills it if it
// still runs. The home lies in the runner's temporary folder, so the runner has to outlive the
// child.
std::unique_ptr<QProcess> ChildRunner::Start(const ChildSetup& setup, double& startedMs)
{
    // The counter gives home1, home2 and so on, so settings or caches left by one child cannot
    // speed up or change the next.
    const QString home = root.filePath(QStringLiteral("home%1").arg(++runs));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
    environment.insert("PARVELBIM_REGISTRY", setup.registry.isEmpty() ? demoRegistry : setup.registry);
    environment.insert("QT_FONT_DPI", QString::number(setup.dpi));
    // The child tests only whether these two variables are set, not their value, so a false flag
    // must insert nothing rather than "0".
    if (setup.checkUpdates)
        environment.insert("BENCH_CHECK_UPDATES", "1");
    if (setup.idle)
        environment.insert("BENCH_IDLE", "1");
    if (environment.value("QT_QPA_PLATFORM").isEmpty())
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    QDir().mkpath(home + "/runtime");
    // The XDG rules want the runtime folder open to its owner alone, and Qt checks this.
    QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!setup.cachedCatalog.isEmpty()) {
        // The path is derived from the same data home the child gets above. BENCH_CATALOG tells
        // the child which file to watch; without it the child reports -1 opens.
        const QString cache = CachedCatalogFile(home + "/.local/share");
        WriteFile(cache, setup.cachedCatalog);
        environment.insert("BENCH_CATALOG", cache);
    }

    auto child = std::make_unique<QProcess>();
    child->setProcessEnvironment(environment);
    // Read right before the start, so preparing the home and the catalog is not counted but
    // creating the process is.
    startedMs = MonotonicMs();
    child->start(QCoreApplication::applicationFilePath(), setup.arguments);
    return child;
}

// Only for children that end by themselves: an idle one would run into the 120 s limit and be
// fatal, so it needs Start.
Figures ChildRunner::Run(const ChildSetup& setup)
{
    double startedMs = 0;
    const std::unique_ptr<QProcess> child = Start(setup, startedMs);
    // The offscreen platform's notes (no tray, no size hints) are shown only when a run fails.
    if (!child->waitForFinished(120000) || child->exitStatus() != QProcess::NormalExit || child->exitCode() != 0)
        qFatal("The child run %s failed: %s", qPrintable(setup.arguments.join(' ')),
               child->readAllStandardError().constData());
    Figures figures;
    // The first word becomes the key and the rest its values: "size 1200 800" gives
    // figures["size"] = {"1200", "800"}.
    for (const QString& line : QString::fromUtf8(child->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        QStringList fields = line.split(' ');
        const QString name = fields.takeFirst();
        figures[name] = fields;
    }
    // Child and parent read the same monotonic clock, so the difference includes process start-up:
    // started at 5000 and painted at 5180.25 gives "180.2500". A child that printed no such line
    // makes at() throw.
    const double paintedMs = figures.at("first_paint_at_ms").value(0).toDouble();
    figures["start_to_first_paint_ms"] = QStringList{QString::number(paintedMs - startedMs, 'f', 4)};
    return figures;
}

// Takes a copy because it sorts. The values must not be empty. For 3, 1, 10, 2 the sorted middle
// pair is 2 and 3, giving 2.5.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Needs at least one value, since both iterators are dereferenced. With one decimal, 12.34 and
// 9.96 give "10.0..12.3".
QString Spread(const std::vector<double>& values, int decimals)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1..%2").arg(*low, 0, 'f', decimals).arg(*high, 0, 'f', decimals);
}

double Megabytes(double kb)
{
    return kb / 1024;
}

// Divides the two medians rather than pairing single runs. The goal is tested on the unrounded
// ratio, so 1.504 is printed as 1.50 and still misses a goal of 1.5.
void PrintRatio(const QString& figure, const Series& series, double goal)
{
    const double hub = Median(series.hub);
    const double bare = Median(series.bare);
    const double ratio = hub / bare;
    std::printf("%-44s hub %8.3f ms (%s)   bare window %8.3f ms (%s)   ratio %.2f   goal <= %.1f: %s\n",
                qPrintable(figure), hub, qPrintable(Spread(series.hub, 1)), bare, qPrintable(Spread(series.bare, 1)),
                ratio, goal, ratio <= goal ? "met" : "MISSED");
}

// Medians of 102400 kB and 81920 kB print as 100.0 and 80.0 MiB, a difference of +20.0. A hub that
// needs less memory gives a negative difference.
void PrintDifference(const QString& figure, const Series& series, double goalMiB)
{
    const double hub = Megabytes(Median(series.hub));
    const double bare = Megabytes(Median(series.bare));
    const double difference = hub - bare;
    std::printf("%-44s hub %8.1f MiB  bare window %8.1f MiB  difference %+.1f MiB   goal <= +%.0f MiB: %s\n",
                qPrintable(figure), hub, bare, difference, goalMiB, difference <= goalMiB ? "met" : "MISSED");
}

// The caller decides whether the goal is met; the text of the goal is only printed, so both must
// be changed together.
void PrintGoal(const QString& figure, const QString& value, bool met, const QString& goal)
{
    std::printf("%-44s %s   goal %s: %s\n", qPrintable(figure), qPrintable(value), qPrintable(goal),
                met ? "met" : "MISSED");
}
