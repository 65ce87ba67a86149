#include "updates/AppsDataSource.h"

#include "platform/Reasons.h"
#include "platform/RegularFile.h"
#include "records/WebUrl.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <utility>

namespace {

std::chrono::milliseconds transferTimeout = WebDataSource::DefaultTransferTimeout;

// The reason a limit gave when it aborted a reply.
const char* const RefusalProperty = "parvelRefusal";

QString SizeRefusal()
{
    return QStringLiteral("larger than %1 bytes").arg(WebDataSource::MaxDownloadSize);
}

QString Printable(const QUrl& url)
{
    // A link may carry a password; it is never written out.
    return url.toString(QUrl::RemoveUserInfo);
}

// Qt's error text, which names the link whole.
QString ErrorText(const QNetworkReply& reply)
{
    return reply.errorString().replace(reply.url().toString(), Printable(reply.url()));
}

// Why the reply delivers nothing; empty when its body is a document. An error page is no document,
// whatever it holds: stored as the catalog it would end every later refresh. A transfer cancelled
// by a limit delivers nothing either, even if part of a body had arrived.
QString Refusal(const QNetworkReply& reply)
{
    const QString given = reply.property(RefusalProperty).toString();
    if (!given.isEmpty())
        return given;
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::OperationCanceledError)
        return QStringLiteral("no progress for %1 ms").arg(transferTimeout.count());
    if (error == QNetworkReply::SslHandshakeFailedError)
        return QStringLiteral("TLS error: ") + ErrorText(reply);
    if (error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError)
        return QStringLiteral("proxy refused: ") + ErrorText(reply);
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status >= 300))
        return QStringLiteral("HTTP status %1").arg(status)
               + (error == QNetworkReply::NoError ? QString() : QStringLiteral(": ") + ErrorText(reply));
    if (error != QNetworkReply::NoError)
        return QStringLiteral("network error: ") + ErrorText(reply);
    // The size is checked here too: a body may arrive whole before any progress is seen.
    if (reply.bytesAvailable() > WebDataSource::MaxDownloadSize)
        return SizeRefusal();
    // Qt would inflate a compressed body on its network thread, into any size before the limit is
    // seen on this one, so none is asked for; one that comes all the same is no document.
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed();
    if (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0)
        return QStringLiteral("compressed body (Content-Encoding: %1)").arg(QString::fromLatin1(encoding));
    return QString();
}

// Ends the reply because a limit was passed, for this reason.
void Refuse(QNetworkReply* reply, const QString& reason)
{
    if (reply->isFinished())
        return;
    reply->setProperty(RefusalProperty, reason);
    reply->abort();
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
                const QString refusal = Refusal(*reply);
                if (!refusal.isEmpty())
                    qCWarning(NetworkReasons, "Download of %s failed: %s", qUtf8Printable(Printable(reply->url())),
                              qUtf8Printable(refusal));
                emit DataReceived(refusal.isEmpty() ? reply->readAll() : QByteArray());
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
        qCWarning(NetworkReasons, "Download of \"%s\" refused: not an http or https link",
                  qUtf8Printable(Printable(url)));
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
        const std::chrono::milliseconds limit = transferTimeout * TransferDeadlineFactor;
        connect(deadline, &QTimer::timeout, reply,
                [reply, limit] { Refuse(reply, QStringLiteral("unfinished after %1 ms").arg(limit.count())); });
        deadline->start(limit);
    }
    // A body announced or grown beyond the limit is given up at once, so an endless one holds no
    // more than the limit in memory.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > MaxDownloadSize || total > MaxDownloadSize)
            Refuse(reply, SizeRefusal());
    });
}
