#include "updates/AppsDataSource.h"

#include "records/RegularFile.h"
#include "records/WebUrl.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <utility>

namespace {

std::chrono::milliseconds transferTimeout = WebDataSource::DefaultTransferTimeout;

// Whether the body came as it is. Qt would inflate a compressed body on its network thread, into any
// size before the limit is seen on this one, so none is asked for; one that comes all the same is
// no document.
bool Uncompressed(const QNetworkReply& reply)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed();
    return encoding.isEmpty() || encoding.compare("identity", Qt::CaseInsensitive) == 0;
}

} // namespace

IAppsDataSource::IAppsDataSource(QObject* parent)
    : QObject(parent)
{
}

IAppsDataSource::~IAppsDataSource() = default;

FileDataSource::FileDataSource(QString path, QObject* parent)
    : IAppsDataSource(parent)
    , path(std::move(path))
{
}

void FileDataSource::RequestData()
{
    // A file that cannot be read, no regular file or one larger than a download may be, reads as
    // no bytes.
    emit DataReceived(ReadRegularFile(path, WebDataSource::MaxDownloadSize).value_or(QByteArray()));
}

WebDataSource::WebDataSource(QUrl url, QObject* parent)
    : IAppsDataSource(parent)
    , url(std::move(url))
{
}

// The first network manager of a process loads the network plugins, so it is made only when a
// request goes out: with update checking off the hub never needs one. While a manager lives, Qt
// polls the network configuration every few seconds, so it goes again once its transfers are done
// and the hub sleeps between update checks.
QNetworkAccessManager* WebDataSource::Manager()
{
    if (!manager) {
        manager = new QNetworkAccessManager(this);
        connect(
            manager, &QNetworkAccessManager::finished, manager,
            [this](QNetworkReply* reply) {
                --transfers;
                // An error page is no document, whatever it holds: stored as the catalog it would end
                // every later refresh. A transfer cancelled by a limit delivers nothing either, even if
                // part of a body had arrived.
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                // The size is checked here too: a body may arrive whole before any progress is seen.
                const bool complete = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300
                                      && reply->bytesAvailable() <= MaxDownloadSize && Uncompressed(*reply);
                emit DataReceived(complete ? reply->readAll() : QByteArray());
                reply->deleteLater();
                // A receiver may have asked for the next transfer already.
                if (transfers == 0) {
                    manager->deleteLater();
                    manager = nullptr;
                }
            },
            Qt::DirectConnection);
    }
    return manager;
}

void WebDataSource::SetTransferTimeout(std::chrono::milliseconds timeout)
{
    transferTimeout = timeout;
}

void WebDataSource::RequestData()
{
    // Other schemes would read local files, devices that never end or the link itself; they are
    // refused without a request, from the event loop as any delivery of this source.
    if (!IsWebUrl(url)) {
        QTimer::singleShot(0, this, [this] { emit DataReceived(QByteArray()); });
        return;
    }
    QNetworkRequest request(url);
    // Set here, it also keeps Qt from inflating what comes.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(static_cast<int>(transferTimeout.count()));
    QNetworkReply* reply = Manager()->get(request);
    ++transfers;
    // Every byte restarts the limit above, so a peer that trickles bytes forever would hold the
    // request open for good. Aborting ends it the way the limit does; a finished reply ignores it.
    // The timer is the reply's child, so that it ends with the reply: a timer left to fire for a
    // reply long gone would wake the hub hidden in the tray.
    if (transferTimeout > std::chrono::milliseconds::zero()) {
        auto* deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
        deadline->start(transferTimeout * TransferDeadlineFactor);
    }
    // A body announced or grown beyond the limit is given up at once, so an endless one holds no
    // more than the limit in memory.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > MaxDownloadSize || total > MaxDownloadSize)
            reply->abort();
    });
}
