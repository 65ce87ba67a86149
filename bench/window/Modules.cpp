/*
 * Measures how the hub's start time and memory grow with the number of installed modules.
 * RunModules has MakeMachine write a registry, a catalog and program files for each size, then
 * starts the hub on them in repeated rounds through the ChildRunner. After each round
 * FileCheckMicroseconds times the bare file system checks on the largest machine, so that their
 * cost can be taken off the hub's time per module. The medians are printed at the end, with goals
 * for the 1,000-module ratio and for the catalog being opened once per start.
 */
#include "Harness.h"
#include "Scenarios.h"

#include "support/CatalogFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace {

// A machine with `modules` catalogued modules, all installed: the built-in catalog's modules and
// components, then copies of its modules under new names, each with a real executable file and
// its registry values.
struct Machine
{
    QString registry;
    // The JSON text itself, not a path: each child gets it written into its own home.
    QByteArray catalog;
};

// The built-in catalog must have at least one module to copy from. If it already has more than
// `modules`, nothing is cut, so the number is a lower bound.
Machine MakeMachine(const QString& folder, int modules)
{
    QJsonObject catalog = BuiltInCatalog();
    QJsonArray apps = catalog.value("apps").toArray();
    // Keeps the built-in modules apart from the growing array, so copies are made from originals
    // only. With 20 of them, entry 20 copies number 0 and entry 41 number 1.
    const QJsonArray models = apps;
    for (int i = apps.size(); i < modules; ++i) {
        QJsonObject app = models[i % models.size()].toObject();
        const QString name = QStringLiteral("Module%1").arg(i, 5, 10, QLatin1Char('0'));
        // These names must differ between copies: the id names the program folder below, and the
        // other two name the registry value and the version key. Entry 41 becomes "module00041"
        // and "Module00041". The family stays the model's, so its registry paths still apply.
        app["app_id"] = name.toLower();
        app["app_name"] = QStringLiteral("%1 %2").arg(app.value("app_name").toString()).arg(i);
        app["reg_version_folder"] = name;
        app["reg_exe_key"] = name;
        apps.append(app);
    }
    catalog["apps"] = apps;

    // The registry paths belong to the family, and a module only names its family, so they are
    // looked up by that name below.
    std::map<QString, QString> exePaths;
    std::map<QString, QString> versionPaths;
    for (const QJsonValue& value : catalog.value("families").toArray()) {
        const QJsonObject family = value.toObject();
        exePaths[family.value("family").toString()] = family.value("reg_exe_path").toString();
        versionPaths[family.value("family").toString()] = family.value("reg_version_path").toString();
    }
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash added
    // before a quote would be doubled too. The text a\b"c becomes "a\\b\"c".
    const auto quoted = [](QString text) { return '"' + text.replace('\\', "\\\\").replace('"', "\\\"") + '"'; };
    QString reg = "REGEDIT4\r\n\r\n";
    for (const QJsonArray& list : {apps, catalog.value("additional_apps").toArray()}) {
        for (const QJsonValue& value : list) {
            const QJsonObject app = value.toObject();
            const QString family = app.value("family").toString();
            const QString directory = folder + "/programs/" + app.value("app_id").toString();
            WriteFile(directory + "/" + app.value("exe_name").toString(), "#!/bin/sh\n");
            // Modules of one family repeat the same section header, each adding a value under its
            // own name. The version, in contrast, gets a section of its own per module.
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

// Microseconds per module of the file system's part of the lookup, measured on the machine's
// files: whether the executable is a file, and whether its installation folder is a folder and
// no link (the lookup's one look at each folder).
std::pair<double, double> FileCheckMicroseconds(const QString& machineFolder)
{
    QStringList files;
    QStringList folders;
    const QDir programs(machineFolder + "/programs");
    // The paths are gathered before the timer starts, so listing the folders is not measured.
    for (const QString& name : programs.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(programs.filePath(name));
        folders << folder.path();
        // In a folder without files no executable is found, the count below falls short and the
        // run ends with an error.
        files << folder.filePath(folder.entryList(QDir::Files).value(0));
    }
    int found = 0;
    QElapsedTimer timer;
    timer.start();
    for (const QString& file : files)
        found += QFileInfo(file).isFile() ? 1 : 0;
    // Nanoseconds to microseconds, then per file: 50,000,000 ns for 10,000 files is 5 us.
    const double fileMicroseconds = timer.nsecsElapsed() / 1e3 / files.size();
    timer.restart();
    for (const QString& folder : folders) {
        const QFileInfo info(folder);
        // isDir() follows links, so a link to a folder would count as a folder without the first
        // test.
        found += !info.isSymLink() && info.isDir() ? 1 : 0;
    }
    const double folderMicroseconds = timer.nsecsElapsed() / 1e3 / folders.size();
    if (found != files.size() + folders.size())
        qFatal("The machine's programs are incomplete.");
    return {fileMicroseconds, folderMicroseconds};
}

} // namespace

void RunModules(ChildRunner& runner, int runs)
{
    // The order matters: index 0 is the baseline of the ratios, the summary lines below take index
    // 1 as 1,000 and index 2 as 10,000 modules, and the last entry is the machine used for the
    // file checks.
    const std::vector<int> counts{25, 1000, 10000};
    std::vector<ChildSetup> setups;
    const auto folder = [&runner](int count) { return runner.Folder(QStringLiteral("machine%1").arg(count)); };
    for (const int count : counts) {
        const Machine machine = MakeMachine(folder(count), count);
        // 96 dots per inch stand for the pixel ratio 1 named in the heading.
        ChildSetup setup({"hub"}, 96);
        setup.registry = machine.registry;
        setup.cachedCatalog = machine.catalog;
        setups.push_back(setup);
        // Warms the file caches; not counted.
        runner.Run(setups.back());
    }
    std::vector<std::map<QString, std::vector<double>>> series(counts.size());
    std::vector<double> fileChecks;
    std::vector<double> folderLooks;
    for (int run = 0; run < runs; ++run) {
        // Each round runs all sizes once instead of finishing one size first, so a slow spell of
        // the computer is spread over the sizes.
        for (size_t i = 0; i < counts.size(); ++i) {
            const Figures hub = runner.Run(setups[i]);
            for (const char* name : {"start_to_first_paint_ms", "hwm_kb", "rss_kb", "catalog_opens"})
                series[i][name].push_back(hub.at(name).value(0).toDouble());
            // The rows the hub's installed list really had, printed beside the number asked for to
            // show that the modules were found.
            series[i]["installed"].push_back(hub.at("rows_first").value(0).toDouble());
        }
        const auto [file, folderLook] = FileCheckMicroseconds(folder(counts.back()));
        fileChecks.push_back(file);
        folderLooks.push_back(folderLook);
    }

    std::printf("\nInstalled modules, all of the catalog's, at pixel ratio 1 (median of %d runs each, min..max)\n",
                runs);
    // The key must be one filled in the loop above: operator[] would add an empty series for
    // another name, and Median needs values.
    const auto time = [&series](size_t i) { return Median(series[i]["start_to_first_paint_ms"]); };
    const auto hwm = [&series](size_t i) { return Median(series[i]["hwm_kb"]); };
    for (size_t i = 0; i < counts.size(); ++i) {
        std::printf("%6d modules (%5.0f listed): start to first paint %8.1f ms (%s), %.2f x the time of 25; "
                    "peak memory %7.1f MiB, resident %7.1f MiB",
                    counts[i], Median(series[i]["installed"]), time(i),
                    qPrintable(Spread(series[i]["start_to_first_paint_ms"], 1)), time(i) / time(0), Megabytes(hwm(i)),
                    Megabytes(Median(series[i]["rss_kb"])));
        // The baseline has no modules beyond itself, so it would divide by zero. For 1,000 modules
        // `extra` is 975, and 97.5 ms more than the baseline is 100 us per module. Memory is in kB
        // of 1024 bytes, so it needs no conversion.
        if (i > 0) {
            const double extra = counts[i] - counts[0];
            std::printf("; per module beyond 25: %.1f us, %.2f KiB", (time(i) - time(0)) * 1e3 / extra,
                        (hwm(i) - hwm(0)) / extra);
        }
        std::printf("\n");
    }
    // The slope between the smallest and largest machine cancels the fixed start cost: 399 ms more
    // over 9,975 modules is 40 us each. With a file check of 5 us and a folder look of 3 us, the
    // lines below show 35 and 32 us.
    const double perModule = (time(2) - time(0)) * 1e3 / (counts[2] - counts[0]);
    const double fileCheck = Median(fileChecks);
    const double folderLook = Median(folderLooks);
    std::printf("%-44s %.1f us (%s)   a look at its folder: %.1f us (%s)\n",
                "file check per module at 10,000 (a file?)", fileCheck, qPrintable(Spread(fileChecks, 1)), folderLook,
                qPrintable(Spread(folderLooks, 1)));
    std::printf("%-44s %.1f us, and beyond the look at its folder too %.1f us (no goal)\n",
                "per module beyond the file check", perModule - fileCheck, perModule - fileCheck - folderLook);
    std::printf("%-44s %.2f (no goal)\n", "10,000 modules against 25, start to first paint", time(2) / time(0));
    PrintGoal("1,000 modules against 25, start to first paint", QString::number(time(1) / time(0), 'f', 2),
              time(1) / time(0) <= 1.5, "<= 1.5");

    // Each parse opens the file once; every run must parse it exactly once.
    std::vector<double> opens;
    // Pools the runs of all sizes, so a single start with another count misses the goal. A child
    // that could not watch the file reports -1 and misses it as well.
    for (auto& figures : series)
        opens.insert(opens.end(), figures["catalog_opens"].begin(), figures["catalog_opens"].end());
    const auto [fewest, most] = std::minmax_element(opens.begin(), opens.end());
    PrintGoal("catalog parses per start (opens of the file)", QStringLiteral("%1..%2").arg(*fewest).arg(*most),
              *fewest == 1 && *most == 1, "1 in every run");
}
