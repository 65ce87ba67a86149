#pragma once

#include "records/AppModels.h"
#include "updates/AppsDataSource.h"
#include "updates/AvailableAppsParsers.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// Gathers the available modules asynchronously: RequestApps() starts, OnAppsReceived() reports the
// end, TakeApps() moves the list out. No value means no data; an empty list is a valid answer.
class IAvailableAppsProvider : public QObject
{
    Q_OBJECT

public:
    explicit IAvailableAppsProvider(QObject* parent = nullptr);
    ~IAvailableAppsProvider() override;

    virtual void RequestApps() = 0;
    virtual std::optional<std::vector<AvailableAppModel>> TakeApps() = 0;

signals:
    void OnAppsReceived();
};

// One data source read by one parser. An empty delivery is "no data".
class AvailableAppsProvider : public IAvailableAppsProvider
{
public:
    AvailableAppsProvider(std::unique_ptr<IAvailableAppsParser> parser, std::unique_ptr<IAppsDataSource> source,
                          QObject* parent = nullptr);

    void RequestApps() override;
    std::optional<std::vector<AvailableAppModel>> TakeApps() override;

private:
    void OnDataReceived(const QByteArray& bytes);

    std::unique_ptr<IAvailableAppsParser> parser;
    std::unique_ptr<IAppsDataSource> source;
    std::optional<std::vector<AvailableAppModel>> apps;
};

// Asks the fallback only when the main provider has no data; always answers with a list.
class AvailableAppsProviderWithFallback : public IAvailableAppsProvider
{
    Q_OBJECT

public:
    AvailableAppsProviderWithFallback(std::unique_ptr<IAvailableAppsProvider> main,
                                      std::unique_ptr<IAvailableAppsProvider> fallback, QObject* parent = nullptr);

    void RequestApps() override;
    std::optional<std::vector<AvailableAppModel>> TakeApps() override;

private slots:
    void OnMainReceived();

private:
    void OnFallbackReceived();

    std::unique_ptr<IAvailableAppsProvider> main;
    std::unique_ptr<IAvailableAppsProvider> fallback;
    std::vector<AvailableAppModel> apps;
};

// Asks all members at once and concatenates their lists in the order they report; one member
// without data leaves the whole without data. A request while members are still awaited is dropped.
class MultipleSourceAvailableAppsProvider : public IAvailableAppsProvider
{
public:
    explicit MultipleSourceAvailableAppsProvider(QObject* parent = nullptr);

    void AddProvider(std::unique_ptr<IAvailableAppsProvider> provider);
    void RequestApps() override;
    std::optional<std::vector<AvailableAppModel>> TakeApps() override;

private:
    void OnMemberReceived(IAvailableAppsProvider* member);

    bool failed = false;
    std::set<IAvailableAppsProvider*> pending;
    std::vector<std::unique_ptr<IAvailableAppsProvider>> providers;
    std::vector<AvailableAppModel> apps;
};

// The tree the hub uses, built from the current catalog: the product-version XML and the version
// JSON downloaded in parallel, the catalog file itself answering when either brings nothing.
// Where the catalog is to come from `catalogLink` (an administrator's mirror), the update files'
// links are taken only from a catalog that came from there: until one has, the catalog file
// answers alone, and nothing is fetched from the links of another catalog (the built-in one names
// the vendor's public hosts, which a closed network must not be asked for).
std::unique_ptr<IAvailableAppsProvider>
CreateAvailableAppsProvider(const std::optional<QUrl>& catalogLink = std::nullopt);
