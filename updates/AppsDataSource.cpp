#include "updates/AppsDataSource.h"

#include "platform/Reasons.h"
#include "platform/RegularFile.h"
#include "platform/UserAgent.h"
#include "records/WebUrl.h"
#include "updates/ProxyTunnelCheck.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

std::chrono::milliseconds transferTimeout = WebDataSource::DefaultTransferTimeout;

// The reason a limit gave when it aborted a reply.
const char* const RefusalProperty = "parvelRefusal";
// The certificate errors Qt reported for the reply, as reasons write them.
const char* const CertificateErrorsProperty = "parvelCertificateErrors";

QString SizeRefusal()
{
    return QStringLiteral("larger than %1 bytes").arg(WebDataSource::MaxDownloadSize);
}

// Qt's error text is translated (Russian in the hub), which a log read in another code page shows
// as question marks: the error's untranslated name comes first. The text names the link whole;
// it is written as every link of a reason.
QString ErrorText(const QNetworkReply& reply)
{
    const QString text = reply.errorString().replace(reply.url().toString(), BareLink(reply.url()));
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply.error()))
           + QStringLiteral(": ") + ReasonText(text);
}

// The proxy the reply's request went through, if any. The manager of a source has no proxy of
// its own, so it is the application's choice (on Windows the user's Internet Settings, on Linux
// the http_proxy and https_proxy variables).
std::optional<QNetworkProxy> ProxyOf(const QUrl& url)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    if (proxies.isEmpty() || proxies.first().type() == QNetworkProxy::NoProxy
        || proxies.first().type() == QNetworkProxy::DefaultProxy)
        return std::nullopt;
    return proxies.first();
}

// The proxy as reasons name it: its host and port, never the credentials it may carry.
QString ProxyName(const QNetworkProxy& proxy)
{
    return ReasonText(proxy.hostName() + QLatin1Char(':') + QString::number(proxy.port()));
}

// Errors in reaching a host: through a proxy, the host reached is the proxy. Qt names a refused
// or denied tunnel an unknown network error.
bool IsConnectionError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownNetworkError
            && error != QNetworkReply::OperationCanceledError && error != QNetworkReply::SslHandshakeFailedError)
           || (error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError);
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
    if (error == QNetworkReply::SslHandshakeFailedError) {
        const QString certificate = reply.property(CertificateErrorsProperty).toString();
        return QStringLiteral("TLS error: ") + ErrorText(reply)
               + (certificate.isEmpty() ? QString() : QStringLiteral("; certificate: ") + certificate);
    }
    if (error == QNetworkReply::ProxyAuthenticationRequiredError) {
        const std::optional<QNetworkProxy> proxy = ProxyOf(reply.url());
        return QStringLiteral("proxy authentication failed (proxy %1): ")
                   .arg(proxy ? ProxyName(*proxy) : QStringLiteral("unknown"))
               + ErrorText(reply);
    }
    if (IsConnectionError(error)) {
        if (const std::optional<QNetworkProxy> proxy = ProxyOf(reply.url()))
            return QStringLiteral("proxy failure (proxy %1): ").arg(ProxyName(*proxy)) + ErrorText(reply);
    }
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
        return QStringLiteral("compressed body (Content-Encoding: %1)").arg(ReasonText(QString::fromLatin1(encoding)));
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

// Qt's certificate errors by name and text, e.g. "HostNameMismatch (The host name did not match
// any of the valid hosts for this certificate)".
QString CertificateErrors(const QList<QSslError>& errors)
{
    QStringList named;
    for (const QSslError& error : errors)
        named << QString::fromLatin1(QMetaEnum::fromType<QSslError::SslError>().valueToKey(error.error()))
                     + QStringLiteral(" (") + ReasonText(error.errorString()) + QLatin1Char(')');
    named.removeDuplicates();
    return named.join(QStringLiteral(", "));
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
                    qCWarning(NetworkReasons, "Download of %s failed: %s", qUtf8Printable(ReasonLink(reply->url())),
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

QByteArray WebDataSource::UserAgent()
{
    return QStringLiteral("ParvelBIM/%1 (%2)").arg(QStringLiteral(PARVEL_VERSION_TEXT), UserAgentSystem()).toUtf8();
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
                  qUtf8Printable(ReasonLink(url)));
        QTimer::singleShot(0, this, [this] { emit DataReceived(QByteArray()); });
        return;
    }
    const std::optional<QNetworkProxy> proxy =
        url.scheme() == QLatin1String("https") ? ProxyOf(url) : std::optional<QNetworkProxy>();
    if (proxy && proxy->type() == QNetworkProxy::HttpProxy) {
        const std::chrono::milliseconds limit = transferTimeout > std::chrono::milliseconds::zero()
                                                    ? transferTimeout / TunnelLimitDivisor
                                                    : DefaultTransferTimeout / TunnelLimitDivisor;
        auto* check = new ProxyTunnelCheck(
            *proxy, ProxyName(*proxy), (url.host(QUrl::FullyEncoded) + ':' + QString::number(url.port(443))).toUtf8(),
            UserAgent(), limit, this);
        connect(check, &ProxyTunnelCheck::Finished, this, [this, check, proxy](const QString& refusal) {
            check->deleteLater();
            if (refusal.isEmpty()) {
                StartTransfer(proxy);
                return;
            }
            qCWarning(NetworkReasons, "Download of %s failed: %s", qUtf8Printable(ReasonLink(url)),
                      qUtf8Printable(refusal));
            emit DataReceived(QByteArray());
        });
        return;
    }
    StartTransfer(proxy);
}

void WebDataSource::StartTransfer(const std::optional<QNetworkProxy>& proxy)
{
    QNetworkRequest request(url);
    // Set here, it also keeps Qt from inflating what comes.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent());
    request.setTransferTimeout(static_cast<int>(transferTimeout.count()));
    QNetworkReply* reply = Manager()->get(request);
    ++transfers;
    // The handshake then fails; the reason names what Qt found wrong with the certificate.
    connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError>& errors) {
        reply->setProperty(CertificateErrorsProperty, CertificateErrors(errors));
    });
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
    // Should Qt's own sign-in to a tunnel's proxy fail all the same, it would sign in again at once,
    // thousands of times a second, with no signal that would let the round trips be counted: a
    // tunnel that is not through in a fraction of the limit is given up.
    if (proxy && transferTimeout > std::chrono::milliseconds::zero()) {
        auto* tunnel = new QTimer(reply);
        tunnel->setSingleShot(true);
        const std::chrono::milliseconds limit = transferTimeout / TunnelLimitDivisor;
        connect(tunnel, &QTimer::timeout, reply, [reply, limit, name = ProxyName(*proxy)] {
            Refuse(reply, QStringLiteral("proxy authentication failed or no tunnel (proxy %1): not through after %2 ms")
                              .arg(name)
                              .arg(limit.count()));
        });
        // Through the tunnel, the server's certificate arrives.
        connect(reply, &QNetworkReply::sslErrors, tunnel, &QTimer::stop);
        connect(reply, &QNetworkReply::encrypted, tunnel, &QTimer::stop);
        tunnel->start(limit);
    }
}
