#include "updates/ProxyTunnelCheck.h"

#include "platform/Reasons.h"

namespace {

// The value of a head's header lines of this name (in lower case), in order.
QList<QByteArray> HeaderValues(const QList<QByteArray>& lines, const QByteArray& name)
{
    QList<QByteArray> values;
    for (const QByteArray& line : lines) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            values << line.mid(colon + 1).trimmed();
    }
    return values;
}

// The scheme's own challenge among the proxy's, without the scheme's name; empty if none.
QByteArray ChallengeOf(const QList<QByteArray>& challenges, const QByteArray& scheme)
{
    for (const QByteArray& challenge : challenges) {
        if (challenge.toLower().startsWith(scheme.toLower()))
            return challenge.mid(scheme.size()).trimmed();
    }
    return QByteArray();
}

bool Offers(const QList<QByteArray>& challenges, const QByteArray& scheme)
{
    for (const QByteArray& challenge : challenges) {
        if (challenge.split(' ').first().toLower() == scheme.toLower())
            return true;
    }
    return false;
}

// The largest answer head a proxy may send; a longer one is no answer to go on.
constexpr int MaxHeadSize = 64 * 1024;

} // namespace

ProxyTunnelCheck::ProxyTunnelCheck(const QNetworkProxy& proxy, const QString& reasonName, const QByteArray& target,
                                   const QByteArray& userAgent, std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent)
    , proxy(proxy)
    , reasonName(reasonName)
    , target(target)
    , userAgent(userAgent)
{
    socket.setProxy(QNetworkProxy::NoProxy);
    connect(&socket, &QTcpSocket::connected, this, &ProxyTunnelCheck::Send);
    connect(&socket, &QTcpSocket::readyRead, this, &ProxyTunnelCheck::OnReadyRead);
    // A proxy that cannot be reached is Qt's request's to report.
    connect(&socket, &QTcpSocket::errorOccurred, this, [this] {
        if (!reconnecting)
            Finish(QString());
    });
    this->limit.setSingleShot(true);
    connect(&this->limit, &QTimer::timeout, this, [this, limit] {
        Finish(QStringLiteral("proxy authentication failed or no tunnel (proxy %1): no answer to CONNECT after %2 ms")
                   .arg(this->reasonName)
                   .arg(limit.count()));
    });
    this->limit.start(limit);
    socket.connectToHost(proxy.hostName(), proxy.port());
}

void ProxyTunnelCheck::Send()
{
    reconnecting = false;
    ++requests;
    QByteArray request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\nUser-Agent: " + userAgent
                         + "\r\nProxy-Connection: keep-alive\r\n";
    if (!authorization.isEmpty())
        request += "Proxy-Authorization: " + scheme + ' ' + authorization + "\r\n";
    socket.write(request + "\r\n");
}

void ProxyTunnelCheck::OnReadyRead()
{
    received += socket.readAll();
    const int end = received.indexOf("\r\n\r\n");
    if (end < 0) {
        if (received.size() > MaxHeadSize)
            Finish(QString());
        return;
    }
    const QList<QByteArray> lines = received.left(end).split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    const int status = statusLine.size() >= 2 ? statusLine.at(1).toInt() : 0;
    // The body of a 407 is skipped; a proxy that answers 200 sends none.
    const qint64 length = HeaderValues(lines, "content-length").value(0).toLongLong();
    // A proxy's page is short; a long one is not kept, and the answer is Qt's to read.
    if (length > MaxHeadSize) {
        Finish(QString());
        return;
    }
    if (received.size() - (end + 4) < length)
        return;
    received.remove(0, int(end + 4 + length));
    const QByteArray connection =
        (HeaderValues(lines, "proxy-connection") + HeaderValues(lines, "connection")).join(',').toLower();
    const bool closing = connection.contains("close") || lines.first().startsWith("HTTP/1.0");
    OnAnswer(status, HeaderValues(lines, "proxy-authenticate"), closing);
}

void ProxyTunnelCheck::OnAnswer(int status, const QList<QByteArray>& challenges, bool closing)
{
    if (status != 407) {
        Finish(QString());
        return;
    }
    if (!signIn) {
        scheme = Offers(challenges, "Negotiate") ? "Negotiate" : Offers(challenges, "NTLM") ? "NTLM" : QByteArray();
        if (!scheme.isEmpty())
            signIn = std::make_unique<ProxySignIn>(scheme, proxy.hostName());
    }
    authorization = signIn && requests < MaxRequests ? signIn->Next(ChallengeOf(challenges, scheme)) : QByteArray();
    if (authorization.isEmpty()) {
        // Credentials given with the proxy (on Linux from http_proxy) are Qt's to use.
        if (!proxy.user().isEmpty() && requests == 1) {
            Finish(QString());
            return;
        }
        QStringList offered;
        for (const QByteArray& challenge : challenges)
            offered << QString::fromLatin1(challenge.split(' ').first());
        Finish(QStringLiteral("proxy authentication failed (proxy %1): it asks for %2 to open a tunnel, after %3 "
                              "request(s), and the hub has no sign-in it takes")
                   .arg(reasonName, ReasonText(offered.join(QStringLiteral(", "))))
                   .arg(requests));
        return;
    }
    if (closing) {
        reconnecting = true;
        socket.abort();
        socket.connectToHost(proxy.hostName(), proxy.port());
    } else {
        Send();
    }
}

void ProxyTunnelCheck::Finish(const QString& refusal)
{
    if (finished)
        return;
    finished = true;
    limit.stop();
    // Reported from the event loop: the request that may follow is not to start inside a signal
    // of this socket, which is closed here (under Wine, Qt's request then never ends).
    QTimer::singleShot(0, this, [this, refusal] { emit Finished(refusal); });
    socket.abort();
}
