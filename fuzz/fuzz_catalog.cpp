// Catalog bytes as a download delivers them, through everything the window asks of the Catalog.
#include "catalog/Catalog.h"
#include "catalog/CatalogStorage.h"
#include "fuzz/FuzzSupport.h"
#include "records/CatalogLimits.h"
#include "records/CategoryParsing.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstddef>
#include <cstdlib>

namespace {

void Require(bool bound)
{
    if (!bound)
        std::abort();
}

template <typename T>
void AcceptAll(const CategoryFilterList<T>& filters, const std::vector<T>& apps)
{
    Require(filters.size() <= std::size_t(MaxCategoryTabs));
    for (const auto& filter : filters) {
        Require(filter->Name().size() <= MaxVisibleTextLength);
        for (const T& app : apps)
            (void)filter->Accept(app);
    }
}

// The empty registry resolves no module, so the installed filters are also shown the catalog's
// available records as installed ones, every other one a favourite.
std::vector<LocalAppModel> AsInstalled(const std::vector<AvailableAppModel>& apps)
{
    std::vector<LocalAppModel> installed;
    for (const AvailableAppModel& app : apps) {
        LocalAppModel local;
        static_cast<BaseAppModel&>(local) = app;
        local.version = app.availableVersion;
        local.isFavorite = installed.size() % 2 == 0;
        installed.push_back(std::move(local));
    }
    return installed;
}

void ShowVersions(const std::vector<AvailableAppModel>& apps)
{
    for (const AvailableAppModel& app : apps) {
        if (app.availableVersion.IsValid())
            (void)app.availableVersion.ToString();
        (void)app.url.toString();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const QJsonObject document = ParseJsonDocument(InputBytes(data, size)).object();
    Catalog catalog;
    catalog.SetJson(document);

    // What the window shows stays within the bounds, whatever the catalog holds.
    for (const QString& text : {catalog.Header(), catalog.SubHeader(), catalog.Copyright()})
        Require(text.size() <= MaxVisibleTextLength);
    const std::vector<UrlButtonData> buttons = catalog.UrlButtons();
    Require(buttons.size() <= std::size_t(MaxLinkButtons));
    for (const UrlButtonData& button : buttons) {
        Require(button.name.size() <= MaxVisibleTextLength);
        (void)button.url.toString();
    }
    (void)catalog.Families().size();

    std::vector<LocalAppModel> installed = catalog.InstalledApps();
    const std::vector<LocalAppModel> additional = catalog.AdditionalApps();
    installed.insert(installed.end(), additional.begin(), additional.end());

    const QJsonArray apps = AppsArray(document);
    const std::vector<AvailableAppModel> available = ParseAvailableApps(apps);
    ShowVersions(available);
    const std::vector<LocalAppModel> asInstalled = AsInstalled(available);
    installed.insert(installed.end(), asInstalled.begin(), asInstalled.end());

    AcceptAll(catalog.InstalledFilters(), installed);
    AcceptAll(catalog.AvailableFilters(), available);
    // The category parser on an array of any shape: here the "apps" array itself.
    AcceptAll(ParseCategoryFilters<LocalAppModel>(apps), installed);
    AcceptAll(ParseCategoryFilters<AvailableAppModel>(apps), available);
    return 0;
}
