// Times the installed-module lookup (ParseLocalApps) for catalogs of growing size, each against a
// registry export file of the same size and real executables on disk, beside one parse of that
// file (with the heap that its parsed form holds), the lookup's registry reads, and the file icons
// that rows get when they are first drawn. The lookup and the reads each parse the file once, as
// the hub does per lookup. Prints one line per figure.

#include "installed/LocalAppLookup.h"
#include "platform/MachineRegistry.h"
#include "platform/RegFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <malloc.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

const char* const Families[] = {"Parvel-III", "DAT", "SMALL"};

// Path of a family's key below the hive, for example SOFTWARE\Parvel-Dalvex\DAT for 1.
// MakeFamilies and MakeRegFile both build on it, so the lookup asks for the same keys that the
// export holds.
QString FamilyKey(int family)
{
    return QStringLiteral("SOFTWARE\\Parvel-Dalvex\\%1").arg(Families[family]);
}

FamilySet MakeFamilies()
{
    FamilySet families;
    for (int family = 0; family < 3; ++family)
        families.insert({Families[family], FamilyKey(family) + "\\Paths", FamilyKey(family)});
    return families;
}

// Pads the number to five digits, so 7 gives Module00007. Names thus have the same length in all
// three sizes, and longer strings do not distort the cost per module.
QString ModuleName(int index)
{
    return QStringLiteral("Module%1").arg(index, 5, 10, QLatin1Char('0'));
}

// Modules take the families in turn by index % 3, and MakeRegFile must use the same rule: module 4
// belongs to DAT in both. The name serves as the version key and as the value name under Paths, so
// it has to match the export exactly.
QJsonObject MakeApp(int index)
{
    const QString name = ModuleName(index);
    return {
        {"family", Families[index % 3]},
        {"app_id", name.toLower()},
        {"app_name", QStringLiteral("ПАРВЕЛ Модуль %1").arg(index)},
        {"tooltip", QStringLiteral("Расчёт конструкций, модуль номер %1").arg(index)},
        {"reg_version_folder", name},
        {"reg_exe_key", name},
        {"exe_name", "Parvel" + name + ".exe"},
        {"linked_apps", QJsonArray{"graph", "report"}},
    };
}

// Backslashes are doubled first; in the other order, the backslash put before a quote would be
// doubled as well. The text a\b becomes "a\\b".
QString Quoted(QString text)
{
    text.replace("\\", "\\\\").replace("\"", "\\\"");
    return '"' + text + '"';
}

// The export `reg export` would write for these modules installed under `installRoot`: UTF-16LE
// with a byte-order mark, each family's Paths key and one version key per module.
QByteArray MakeRegFile(int modules, const QString& installRoot)
{
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n");
    for (int family = 0; family < 3; ++family) {
        text += "[HKEY_LOCAL_MACHINE\\" + FamilyKey(family) + "\\Paths]\r\n";
        // Starting at the family's number and stepping by three picks the modules that MakeApp
        // gave this family: 1, 4, 7 and so on for family 1. The value holds the module's folder,
        // without the program's file name.
        for (int index = family; index < modules; index += 3)
            text += Quoted(ModuleName(index)) + '=' + Quoted(installRoot + '/' + ModuleName(index)) + "\r\n";
        text += "\r\n";
    }
    for (int index = 0; index < modules; ++index) {
        text += "[HKEY_LOCAL_MACHINE\\" + FamilyKey(index % 3) + '\\' + ModuleName(index) + "]\r\n";
        // Module 45 gets version 3.05.1045, and its dword is 20240045 written as eight hexadecimal
        // digits, 0134d6ad.
        text += QStringLiteral("\"Version\"=\"3.%1.%2\"\r\n\"InstallDate\"=dword:%3\r\n\r\n")
                    .arg(index % 40, 2, 10, QLatin1Char('0'))
                    .arg(1000 + index)
                    .arg(20240000 + index, 8, 16, QLatin1Char('0'));
    }
    // The resize keeps the two mark bytes and makes room for two bytes per UTF-16 unit; the text
    // is then written from offset 2, low byte first whatever the machine's own order.
    QByteArray bytes("\xFF\xFE");
    bytes.resize(2 + text.size() * 2);
    qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data() + 2);
    return bytes;
}

// A short write counts as failure too. The folder must exist already, since opening a file does
// not create it.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Times calls in rounds of equal length; the best round counts. Rounds of all sizes are
// interleaved, so that other work on the machine disturbs the compared figures alike.
class CallTimer
{
public:
    // Runs the call once to find how many calls fill a round: one that takes 2 ms is repeated 50
    // times. The inner maximum prevents a division by zero, the outer one keeps at least one
    // repeat for calls longer than a round. Whatever the call depends on must be ready before the
    // timer is constructed.
    explicit CallTimer(std::function<size_t()> call)
        : call(std::move(call))
    {
        QElapsedTimer timer;
        timer.start();
        // The parameter of the same name has been moved from, so the member must be named
        // explicitly.
        sink = sink + this->call();
        repeats = std::max<qint64>(1, RoundNanoseconds / std::max<qint64>(timer.nsecsElapsed(), 1));
    }

    void Round()
    {
        QElapsedTimer timer;
        timer.start();
        for (qint64 i = 0; i < repeats; ++i)
            sink = sink + call();
        best = std::min(best, double(timer.nsecsElapsed()) / double(repeats));
    }

    // Nanoseconds of one call in the best round.
    double Best() const { return best; }

private:
    static constexpr qint64 RoundNanoseconds = 100'000'000;
    std::function<size_t()> call;
    qint64 repeats = 0;
    double best = std::numeric_limits<double>::max();
    // Being volatile, it keeps the compiler from dropping the results of the timed calls as
    // unused.
    volatile size_t sink = 0;
};

// The heap that the parsed form of an export holds while a lookup runs.
size_t ParsedFormBytes(const QByteArray& bytes)
{
    // The parsed form is still alive when the second reading is taken, so the difference includes
    // what it holds but not the temporaries that parsing has freed.
    const size_t before = mallinfo2().uordblks;
    const RegFile parsed = ParseRegFile(bytes);
    return mallinfo2().uordblks - before;
}

// One catalog size with its input data and its timers. The paths point into the temporary folder
// of main, which must outlive the rounds.
struct Size
{
    int modules = 0;
    QString regPath;
    QByteArray regBytes;
    QJsonArray apps;
    QStringList executables;
    std::unique_ptr<CallTimer> lookup;
    std::unique_ptr<CallTimer> registry;
    std::unique_ptr<CallTimer> icons;
    std::unique_ptr<CallTimer> parse;
    size_t parsedBytes = 0;

    // The variable holds for the whole process, so this must run before the lookup or the registry
    // reads of a size are timed; otherwise they would use the export selected last.
    void Select() const { qputenv("PARVELBIM_REGISTRY", QFile::encodeName(regPath)); }
};

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, which loads the platform plugin. A platform
    // chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    const FamilySet families = MakeFamilies();

    std::vector<Size> sizes;
    for (const int modules : {25, 1000, 10000}) {
        Size size;
        size.modules = modules;
        const QString installRoot = root.filePath(QString::number(modules));
        for (int index = 0; index < modules; ++index) {
            const QJsonObject module = MakeApp(index);
            size.apps.append(module);
            const QString folder = installRoot + '/' + ModuleName(index);
            size.executables << folder + '/' + module.value("exe_name").toString();
            if (!QDir().mkpath(folder) || !WriteFile(size.executables.last(), "MZ"))
                return 1;
        }
        size.regBytes = MakeRegFile(modules, installRoot);
        size.regPath = root.filePath(QStringLiteral("machine-%1.reg").arg(modules));
        if (!WriteFile(size.regPath, size.regBytes))
            return 1;
        size.Select();

        // An untimed check that catalog, export and files fit together; without it the figures
        // could describe failed lookups.
        const size_t resolved = ParseLocalApps(size.apps, families).size();
        if (resolved != size_t(modules)) {
            std::fprintf(stderr, "%zu of %d modules resolved\n", resolved, modules);
            return 1;
        }

        // The timers capture copies because size is moved into the vector below, and a reference
        // to it would dangle. The families are captured by reference, as they are declared before
        // the vector and outlive it.
        const QJsonArray apps = size.apps;
        const QStringList executables = size.executables;
        size.lookup = std::make_unique<CallTimer>([apps, &families] { return ParseLocalApps(apps, families).size(); });
        // The snapshot is made anew in each call and lives through all its reads. Dereferencing
        // the result of find relies on MakeApp using only families that MakeFamilies inserts.
        size.registry = std::make_unique<CallTimer>([apps, &families] {
            const MachineRegistrySnapshot registry;
            size_t found = 0;
            for (const QJsonValue& module : apps) {
                const QJsonObject app = module.toObject();
                const FamilyData& family = *families.find(app.value("family").toString());
                found += ReadInstalledVersion(app.value("reg_version_folder").toString(), family).size()
                         + ExecutablePath(app.value("reg_exe_key").toString(), app.value("exe_name").toString(), family)
                               .size();
            }
            return found;
        });
        size.icons = std::make_unique<CallTimer>([executables] {
            size_t made = 0;
            for (const QString& path : executables)
                made += FileIcon(path).isNull() ? 0 : 1;
            return made;
        });
        size.parse =
            std::make_unique<CallTimer>([bytes = size.regBytes] { return size_t(ParseRegFile(bytes).keys.size()); });
        size.parsedBytes = ParsedFormBytes(size.regBytes);
        sizes.push_back(std::move(size));
    }

    // Each pass visits every size, so the export has to be selected again each time.
    for (int round = 0; round < 5; ++round) {
        for (Size& size : sizes) {
            size.Select();
            size.lookup->Round();
            size.registry->Round();
            size.icons->Round();
            size.parse->Round();
        }
    }

    // Best gives nanoseconds for the whole catalog: 50,000,000 for 1000 modules prints as 50 us
    // per module and 50 ms in total.
    for (const Size& size : sizes) {
        const double perModule = size.lookup->Best() / size.modules / 1000.0;
        std::printf("lookup modules=%d per_module_us=%.2f total_ms=%.2f\n", size.modules, perModule,
                    size.lookup->Best() / 1e6);
        std::printf("  parts modules=%d registry_reads_per_module_us=%.2f file_icon_per_module_us=%.2f\n", size.modules,
                    size.registry->Best() / size.modules / 1000.0, size.icons->Best() / size.modules / 1000.0);
        std::printf(
            "  reg_parse modules=%d file_kib=%.0f one_parse_ms=%.2f parsed_kib=%.0f parsed_bytes_per_module=%.0f\n",
            size.modules, size.regBytes.size() / 1024.0, size.parse->Best() / 1e6, size.parsedBytes / 1024.0,
            double(size.parsedBytes) / size.modules);
    }
    // Positions 2 and 1 are the sizes 10000 and 1000, so changing the list of sizes above means
    // changing these too. A lookup of linear cost gives about 1, a quadratic one about 10. The
    // goal is only printed and does not affect the exit code.
    const double ratio = (sizes[2].lookup->Best() / sizes[2].modules) / (sizes[1].lookup->Best() / sizes[1].modules);
    std::printf("per_module_ratio 10000/1000=%.2f (goal <= 1.50)\n", ratio);
    return 0;
}
