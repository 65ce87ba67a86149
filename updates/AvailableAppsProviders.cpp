/*
 * Builds a tree of providers in which a request travels down to the data sources and
 * OnAppsReceived() travels back up, the parent then moving the list out of its child with
 * TakeApps(). A leaf parses what its source delivers; the other two classes merge or replace the
 * results of whole subtrees. A take without a value is how a failed download climbs from a leaf
 * through the group to the fallback, whereas an empty list ends the search as an answer.
 */
#include "updates/AvailableAppsProviders.h"

#include "catalog/CatalogStorage.h"

#include <iterator>
#include <utility>

IAvailableAppsProvider::IAvailableAppsProvider(QObject* parent)
    : QObject(parent)
{
}

IAvailableAppsProvider::~IAvailableAppsProvider() = default;

// Members are owned twice, by unique_ptr and as Qt children: the unique_ptr members are destroyed
// first, and a deleted child leaves its parent's list, so QObject's destructor finds nothing left.

AvailableAppsProvider::AvailableAppsProvider(std::unique_ptr<IAvailableAppsParser> parser,
                                             std::unique_ptr<IAppsDataSource> source, QObject* parent)
    : IAvailableAppsProvider(parent)
    , parser(std::move(parser))
    , source(std::move(source))
{
    this->source->setParent(this);
    // With the source as context the connection ends with the source, and the direct type runs the
    // handler inside the emit: for a file, the list is parsed before RequestApps() returns.
    connect(
        this->source.get(), &IAppsDataSource::DataReceived, this->source.get(),
        [this](const QByteArray& bytes) { OnDataReceived(bytes); }, Qt::DirectConnection);
}

void AvailableAppsProvider::RequestApps()
{
    // Must precede the request: a file source delivers inside RequestData(), so a later reset
    // would discard the fresh list. After an empty delivery the missing value stands for "no
    // data".
    apps.reset();
    source->RequestData();
}

std::optional<std::vector<AvailableAppModel>> AvailableAppsProvider::TakeApps()
{
    if (!apps)
        return std::nullopt;
    // Empties the list but keeps the optional engaged, so a second take gives an empty list, not
    // "no data".
    return std::exchange(*apps, {});
}

void AvailableAppsProvider::OnDataReceived(const QByteArray& bytes)
{
    // Bytes in a foreign format still count as data: the parser then finds no modules.
    if (!bytes.isEmpty())
        apps = parser->Parse(bytes);
    emit OnAppsReceived();
}

AvailableAppsProviderWithFallback::AvailableAppsProviderWithFallback(std::unique_ptr<IAvailableAppsProvider> main,
                                                                     std::unique_ptr<IAvailableAppsProvider> fallback,
                                                                     QObject* parent)
    : IAvailableAppsProvider(parent)
    , main(std::move(main))
    , fallback(std::move(fallback))
{
    this->main->setParent(this);
    this->fallback->setParent(this);
    connect(this->main.get(), &IAvailableAppsProvider::OnAppsReceived, this,
            &AvailableAppsProviderWithFallback::OnMainReceived);
    connect(
        this->fallback.get(), &IAvailableAppsProvider::OnAppsReceived, this->fallback.get(),
        [this] { OnFallbackReceived(); }, Qt::DirectConnection);
}

void AvailableAppsProviderWithFallback::RequestApps()
{
    main->RequestApps();
}

std::optional<std::vector<AvailableAppModel>> AvailableAppsProviderWithFallback::TakeApps()
{
    return std::exchange(apps, {});
}

void AvailableAppsProviderWithFallback::OnMainReceived()
{
    if (std::optional<std::vector<AvailableAppModel>> received = main->TakeApps()) {
        // Stored before the signal, because a listener may call TakeApps() from its handler, as
        // this class does with its own children.
        apps = std::move(*received);
        emit OnAppsReceived();
        return;
    }
    fallback->RequestApps();
}

void AvailableAppsProviderWithFallback::OnFallbackReceived()
{
    // Without data from the fallback either, the answer is the (empty) list left by the last take.
    if (std::optional<std::vector<AvailableAppModel>> received = fallback->TakeApps())
        apps = std::move(*received);
    emit OnAppsReceived();
}

MultipleSourceAvailableAppsProvider::MultipleSourceAvailableAppsProvider(QObject* parent)
    : IAvailableAppsProvider(parent)
{
}

void MultipleSourceAvailableAppsProvider::AddProvider(std::unique_ptr<IAvailableAppsProvider> provider)
{
    IAvailableAppsProvider* member = provider.get();
    member->setParent(this);
    connect(
        member, &IAvailableAppsProvider::OnAppsReceived, member, [this, member] { OnMemberReceived(member); },
        Qt::DirectConnection);
    providers.push_back(std::move(provider));
}

void MultipleSourceAvailableAppsProvider::RequestApps()
{
    if (!pending.empty())
        return;
    apps.clear();
    pending.clear();
    failed = false;
    for (const std::unique_ptr<IAvailableAppsProvider>& member : providers) {
        // Registered before the request, so that an answer given inside RequestApps() finds its
        // entry to erase.
        pending.insert(member.get());
        member->RequestApps();
    }
}

std::optional<std::vector<AvailableAppModel>> MultipleSourceAvailableAppsProvider::TakeApps()
{
    if (failed)
        return std::nullopt;
    return std::exchange(apps, {});
}

void MultipleSourceAvailableAppsProvider::OnMemberReceived(IAvailableAppsProvider* member)
{
    if (!failed) {
        if (std::optional<std::vector<AvailableAppModel>> received = member->TakeApps()) {
            apps.insert(apps.end(), std::make_move_iterator(received->begin()),
                        std::make_move_iterator(received->end()));
        } else {
            // Drops what earlier members brought: if one gave three modules and the next has no
            // data, TakeApps() returns no value rather than those three.
            apps.clear();
            failed = true;
        }
    }
    // Done after a failure as well, so the signal waits for the last member and no late answer
    // runs into the next round.
    pending.erase(member);
    if (pending.empty())
        emit OnAppsReceived();
}

std::unique_ptr<IAvailableAppsProvider> CreateAvailableAppsProvider(const std::optional<QUrl>& catalogLink)
{
    auto fallback = std::make_unique<AvailableAppsProvider>(std::make_unique<DefaultAppsJsonParser>(),
                                                            std::make_unique<FileDataSource>(CatalogFilePath()));
    if (catalogLink && CatalogOrigin() != *catalogLink)
        return fallback;

    const auto download = [](const QUrl& url, std::unique_ptr<IAvailableAppsParser> parser) {
        return std::make_unique<AvailableAppsProvider>(std::move(parser), std::make_unique<WebDataSource>(url));
    };

    auto main = std::make_unique<MultipleSourceAvailableAppsProvider>();
    // The links are copied into the sources here, so a tree built earlier keeps its old links when
    // the catalog changes.
    main->AddProvider(download(CatalogParvelIIILink(), std::make_unique<ParvelIIIAppsXmlParser>()));
    main->AddProvider(download(CatalogParvelDatLink(), std::make_unique<ParvelDatAppsJsonParser>()));

    return std::make_unique<AvailableAppsProviderWithFallback>(std::move(main), std::move(fallback));
}
