// Times loading the cached catalog the way the window does (read the current catalog, make the
// available-module records, build both category filter vectors) for catalogs of growing size, beside
// a bare QJsonDocument::fromJson of the same bytes. Prints one line per figure.

#include "catalog/CatalogStorage.h"
#include "records/CategoryParsing.h"
#include "support/CatalogFiles.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

const char* const Families[] = {"Parvel-III", "DAT", "SMALL"};

QJsonObject MakeApp(int index)
{
    const QString id = QString("module-%1").arg(index, 5, 10, QChar('0'));
    QJsonArray linked;
    if (index % 2 == 0) {
        for (int i = 0; i < 3; ++i)
            linked.append(QString("component-%1").arg((index + i) % 50));
    }
    return {
        {"family", Families[index % 3]},
        {"app_id", id},
        {"app_name", QString("ПАРВЕЛ Модуль %1").arg(index)},
        {"tooltip", QString("Расчёт конструкций зданий и сооружений, модуль номер %1").arg(index)},
        {"reg_version_folder", QString("Module%1").arg(index)},
        {"reg_exe_key", QString("Module%1").arg(index)},
        {"exe_name", QString("ParvelModule%1.exe").arg(index)},
        {"linked_apps", linked},
        {"url", QString("https://parvel-dalvex.example/products/%1").arg(id)},
        {"available_version", QString("3.%1.%2").arg(index % 40, 2, 10, QChar('0')).arg(1000 + index)},
        {"linux_desktop_entry", QString("parvel-%1.desktop").arg(id)},
    };
}

// Categories grow with the catalog: every module sits in one installed and, for every other
// module, one available topical tab, as in the built-in catalog.
QJsonArray MakeCategories(int modules, int perCategory, bool installed)
{
    QJsonArray categories;
    if (installed)
        categories.append(QJsonObject{{"name", "Все"}, {"is_all", true}});
    for (int first = 0; first < modules; first += perCategory) {
        QJsonArray ids;
        for (int i = first; i < std::min(modules, first + perCategory); i += installed ? 1 : 2)
            ids.append(QString("module-%1").arg(i, 5, 10, QChar('0')));
        categories.append(QJsonObject{{"name", QString("Раздел %1").arg(first / perCategory + 1)}, {"apps", ids}});
    }
    if (installed)
        categories.append(QJsonObject{{"name", "Избранное"}, {"is_favorite", true}});
    else
        categories.append(QJsonObject{{"name", "Новинки"}, {"apps", true}});
    return categories;
}

QByteArray MakeCatalog(int modules)
{
    QJsonArray apps;
    for (int i = 0; i < modules; ++i)
        apps.append(MakeApp(i));
    QJsonArray families;
    for (const char* family : Families) {
        const QString path = QString("SOFTWARE\\Parvel-Dalvex\\%1").arg(family);
        families.append(
            QJsonObject{{"family", family}, {"reg_exe_path", path + "\\Paths"}, {"reg_version_path", path}});
    }
    const QJsonObject catalog{
        {"header", "ТИМ PARVEL"},
        {"sub_header", "Расчётные модули для проектирования зданий и сооружений в одном окне."},
        {"copyright", "© ООО «Парвел-Далвекс»\nВсе права защищены."},
        {"json_link", "https://parvel-dalvex.example/hub/info.json"},
        {"parvelIII_link", "https://parvel-dalvex.example/updates/ProductVersions.xml"},
        {"parvel_dat_link", "https://parvel-dalvex.example/updates/dat/version.json"},
        {"url_buttons", QJsonArray{QJsonObject{{"name", "Сайт"}, {"url", "https://parvel-dalvex.example/"}}}},
        {"families", families},
        {"apps", apps},
        {"installed_categories", MakeCategories(modules, 8, true)},
        {"available_categories", MakeCategories(modules, 16, false)},
    };
    // Published catalogs have CRLF line ends.
    return QJsonDocument(catalog).toJson(QJsonDocument::Indented).replace("\n", "\r\n");
}

// What the window derives from the current catalog when it builds its lists.
size_t LoadCatalog()
{
    const QJsonObject catalog = ReadCatalog();
    const std::vector<AvailableAppModel> apps = ParseAvailableApps(AppsArray(catalog));
    const auto installed = ParseCategoryFilters<LocalAppModel>(catalog.value("installed_categories").toArray());
    const auto available = ParseCategoryFilters<AvailableAppModel>(catalog.value("available_categories").toArray());
    return apps.size() + installed.size() + available.size();
}

// Processor time of this process in nanoseconds. The machine running the benchmark may be busy with
// other work; wall-clock time would count the moments this process waits for a processor.
double CpuNanoseconds()
{
    return double(std::clock()) * (1e9 / CLOCKS_PER_SEC);
}

// Times calls in rounds of equal length. The rounds of all catalog sizes and of both the load and the bare
// parse are interleaved and the best round counts, so that disturbances, which come and go, touch the
// figures that are compared with each other alike and as little as possible.
class CallTimer
{
public:
    explicit CallTimer(std::function<size_t()> call)
        : call(std::move(call))
    {
        const double start = CpuNanoseconds();
        sink = sink + this->call();
        repeats = std::max<qint64>(1, qint64(RoundNanoseconds / std::max(CpuNanoseconds() - start, 1.0)));
    }

    void Round()
    {
        const double start = CpuNanoseconds();
        for (qint64 i = 0; i < repeats; ++i)
            sink = sink + call();
        best = std::min(best, (CpuNanoseconds() - start) / double(repeats));
    }

    // Nanoseconds of one call in the best round.
    double Best() const { return best; }

private:
    static constexpr double RoundNanoseconds = 60e6;
    std::function<size_t()> call;
    qint64 repeats = 0;
    double best = std::numeric_limits<double>::max();
    volatile size_t sink = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // The catalogs written here go to a temporary home, never the user's cache.
    const TestEnvironment home;
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Parvel-Dalvex");
    QCoreApplication::setApplicationName("ParvelBIM");
    const QString cacheFolder = CachedCatalogFolder();
    if (!cacheFolder.startsWith(home.Root() + "/")) {
        std::fprintf(stderr, "cache folder %s is outside the temporary home\n", qPrintable(cacheFolder));
        return 1;
    }

    struct Size
    {
        int modules;
        QByteArray bytes;
        std::unique_ptr<CallTimer> load;
        std::unique_ptr<CallTimer> parse;
    };
    std::vector<Size> sizes;
    for (const int modules : {25, 1000, 10000}) {
        Size size{modules, MakeCatalog(modules), nullptr, nullptr};
        WriteCatalog(size.bytes);
        if (CatalogFilePath() != CachedCatalogFile() || CatalogAvailableApps().size() != size_t(modules)) {
            std::fprintf(stderr, "the generated catalog of %d modules did not load from the cache\n", modules);
            return 1;
        }
        size.load = std::make_unique<CallTimer>(LoadCatalog);
        size.parse = std::make_unique<CallTimer>(
            [bytes = size.bytes] { return size_t(QJsonDocument::fromJson(bytes).object().size()); });
        sizes.push_back(std::move(size));
    }
    for (int round = 0; round < 15; ++round) {
        for (Size& size : sizes) {
            WriteCatalog(size.bytes);
            size.load->Round();
            size.parse->Round();
        }
    }

    std::map<int, double> loadPerModule;
    std::map<int, double> loadOverParse;
    for (const Size& size : sizes) {
        const int modules = size.modules;
        const double load = size.load->Best();
        const double parse = size.parse->Best();
        loadPerModule[modules] = load / modules;
        loadOverParse[modules] = load / parse;
        std::printf("%5d modules: catalog file          %9.1f KiB\n", modules, size.bytes.size() / 1024.0);
        std::printf("%5d modules: load per module       %9.3f us\n", modules, load / modules / 1000.0);
        std::printf("%5d modules: fromJson per module   %9.3f us\n", modules, parse / modules / 1000.0);
        std::printf("%5d modules: whole load            %9.3f ms\n", modules, load / 1e6);
        std::printf("%5d modules: whole fromJson        %9.3f ms\n", modules, parse / 1e6);
        std::printf("%5d modules: load / fromJson       %9.2f x\n", modules, load / parse);
    }

    const double growth = loadPerModule[10000] / loadPerModule[1000];
    std::printf("per-module load at 10000 / at 1000  %9.2f x (goal <= 1.5: %s)\n", growth,
                growth <= 1.5 ? "met" : "missed");
    std::printf("load / fromJson at 10000            %9.2f x (goal <= 3: %s)\n", loadOverParse[10000],
                loadOverParse[10000] <= 3 ? "met" : "missed");
    return 0;
}
