#include "HttpTestServer.h"

#include "ResetOnClose.h"

#include <QHostAddress>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

using namespace std::chrono_literals;

namespace {
QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// A body described rather than held: `head`, `fill` up to `size` bytes in all, ending in `tail`.
struct Body
{
    QByteArray head;
    char fill = ' ';
    qint64 size = 0;
    QByteArray tail;

    QByteArray Bytes(qint64 from, qint64 count) const
    {
        QByteArray bytes(static_cast<int>(count), fill);
        const auto place = [&](const QByteArray& part, qint64 at) {
            const qint64 first = std::max(from, at);
            const qint64 last = std::min(from + count, at + part.size());
            if (first < last)
                std::memcpy(bytes.data() + (first - from), part.constData() + (first - at),
                            static_cast<std::size_t>(last - first));
        };
        place(head, 0);
        place(tail, size - tail.size());
        return bytes;
    }
};

// Sends the first `end` bytes of a body over a socket at its pace, then ends the connection. A
// child of the socket, so it goes when the peer hangs up.
class BodyWriter : public QObject
{
public:
    BodyWriter(QTcpSocket* socket, Body body, qint64 end, HttpTestServer::Ending ending,
               std::chrono::milliseconds interval)
        : QObject(socket)
        , socket(socket)
        , body(std::move(body))
        , end(end)
        , ending(ending)
    {
        if (end == 0) {
            End();
        } else if (interval > 0ms) {
            auto* timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this] { Send(1); });
            timer->start(interval);
        } else {
            // Topped up from a timer, not from bytesWritten: on Windows a socket that stays
            // writable with bytes always queued is reported writable again as soon as a report is
            // handled, and Qt's event dispatcher there handles such reports without ever returning
            // to timers or queued signals, so a hub under test in this thread would stand still.
            // Between ticks the socket drains and the thread's message queue runs empty.
            auto* timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this] { Fill(); });
            timer->start(1ms);
            Fill();
        }
    }

private:
    static constexpr qint64 Chunk = 1 << 20;

    // Tops the socket up to about a chunk queued; a socket the peer has left takes no more, and
    // writing on would never fill it.
    void Fill()
    {
        while (offset < end && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < Chunk)
            Send(Chunk);
    }

    void Send(qint64 count)
    {
        if (offset == end || socket->state() != QAbstractSocket::ConnectedState)
            return;
        count = std::min(count, end - offset);
        socket->write(body.Bytes(offset, count));
        offset += count;
        if (offset == end)
            End();
    }

    void End()
    {
        if (ending == HttpTestServer::Ending::Close) {
            socket->disconnectFromHost();
            return;
        }
        // Let the bytes reach the peer and its reader first: closing with a zero linger time then
        // sends a reset, and Windows drops what the peer has received but not yet read.
        QTimer::singleShot(500ms, socket, [socket = socket] {
            socket->flush();
            ResetOnClose(socket->socketDescriptor());
            socket->abort();
        });
    }

    QTcpSocket* socket;
    Body body;
    qint64 end;
    HttpTestServer::Ending ending;
    qint64 offset = 0;
};
} // namespace

HttpTestServer::HttpTestServer(QObject* parent)
    : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, &HttpTestServer::OnNewConnection);
    if (!server.listen(QHostAddress::LocalHost))
        qFatal("HttpTestServer: cannot listen on 127.0.0.1: %s", qPrintable(server.errorString()));
    if (!refusing.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress))
        qFatal("HttpTestServer: cannot bind a port on 127.0.0.1: %s", qPrintable(refusing.errorString()));
}

void HttpTestServer::SetReply(const QString& path, int status, const QByteArray& body, const QByteArray& contentType)
{
    Route route;
    route.status = status;
    route.body = body;
    route.contentType = contentType;
    routes.insert(path, route);
}

void HttpTestServer::SetProxyChallenge(const QString& path, const QList<QByteArray>& challenges)
{
    SetReply(path, 407, "Proxy Authentication Required", "text/html");
    routes[path].challenges = challenges;
}

void HttpTestServer::SetReasonPhrase(const QString& path, const QByteArray& phrase)
{
    routes[path].reasonPhrase = phrase;
}

void HttpTestServer::SetRedirect(const QString& path, const QString& target, const QByteArray& body)
{
    SetReply(path, 301, body, "text/html");
    routes[path].location = Url(target).toEncoded();
}

void HttpTestServer::SetCutShort(const QString& path, const QByteArray& body, qint64 sent, Ending ending)
{
    SetReply(path, 200, body);
    routes[path].sent = sent;
    routes[path].ending = ending;
}

void HttpTestServer::SetLargeReply(const QString& path, const QByteArray& head, char fill, qint64 size,
                                   const QByteArray& tail)
{
    SetReply(path, 200, head, "application/json");
    Route& route = routes[path];
    route.fill = fill;
    route.size = size;
    route.tail = tail;
}

void HttpTestServer::SetDrip(const QString& path, const QByteArray& body, std::chrono::milliseconds interval)
{
    SetReply(path, 200, body);
    routes[path].interval = interval;
}

void HttpTestServer::SetEndless(const QString& path, std::chrono::milliseconds interval)
{
    SetLargeReply(path, QByteArray(), ' ', std::numeric_limits<qint64>::max(), QByteArray());
    routes[path].interval = interval;
    routes[path].lengthSent = false;
}

void HttpTestServer::SetEncodedReply(const QString& path, const QByteArray& encoding, const QByteArray& body)
{
    SetReply(path, 200, body, "application/json");
    routes[path].contentEncoding = encoding;
}

void HttpTestServer::SetEndlessHeader(const QString& path)
{
    SetEndless(path, 0ms);
    routes[path].fill = 'a';
    routes[path].headerEndless = true;
}

void HttpTestServer::SetClosed(const QString& path)
{
    routes[path].behaviour = Behaviour::Close;
}

void HttpTestServer::SetSilent(const QString& path)
{
    routes[path].behaviour = Behaviour::Silent;
}

void HttpTestServer::AnswerWaiting(const QString& path)
{
    const QList<QPointer<QTcpSocket>> sockets = waiting.take(path);
    for (const QPointer<QTcpSocket>& socket : sockets) {
        if (socket)
            Answer(socket, path);
    }
}

QUrl HttpTestServer::Url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
}

int HttpTestServer::RequestCount(const QString& path) const
{
    return requestCounts.value(path);
}

QByteArray HttpTestServer::RequestHeader(const QString& path, const QByteArray& name) const
{
    const QList<QByteArray> lines = lastHeads.value(path).split('\n');
    for (const QByteArray& line : lines) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

int HttpTestServer::OpenConnections(const QString& path) const
{
    const QList<QPointer<QTcpSocket>> sockets = connections.value(path);
    return static_cast<int>(std::count_if(sockets.begin(), sockets.end(), [](const QPointer<QTcpSocket>& socket) {
        return socket && socket->state() == QAbstractSocket::ConnectedState;
    }));
}

QUrl HttpTestServer::RefusingUrl(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(refusing.localPort()).arg(path));
}

void HttpTestServer::OnNewConnection()
{
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpTestServer::OnReadyRead(QTcpSocket* socket)
{
    // Wait for the whole request head; a GET has no body.
    const QByteArray head = socket->peek(socket->bytesAvailable());
    if (!head.contains("\r\n\r\n"))
        return;
    socket->readAll();
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

    // Request line: "GET /path HTTP/1.1".
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    // Routed by path alone, as a web server does: a query goes with it.
    const QString target = requestLine.size() >= 2 ? QString::fromLatin1(requestLine.at(1)) : QString();
    const QString path = target.left(target.indexOf('?'));
    ++requestCounts[path];
    lastHeads.insert(path, head);
    connections[path].append(socket);
    Answer(socket, path);
}

void HttpTestServer::Answer(QTcpSocket* socket, const QString& path)
{
    const Route route = routes.value(path);
    switch (route.behaviour) {
    case Behaviour::Reply:
        break;
    case Behaviour::Close:
        socket->disconnectFromHost();
        return;
    case Behaviour::Silent:
        waiting[path].append(socket);
        return;
    }

    const Body body{route.body, route.fill, route.size < 0 ? route.body.size() : route.size, route.tail};
    const QByteArray phrase = route.reasonPhrase.isEmpty() ? ReasonPhrase(route.status) : route.reasonPhrase;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + phrase + "\r\n";
    if (route.headerEndless) {
        socket->write(head + "X-Filler: ");
        new BodyWriter(socket, body, body.size, route.ending, route.interval);
        return;
    }
    head += "Content-Type: " + route.contentType + "\r\n";
    if (route.lengthSent)
        head += "Content-Length: " + QByteArray::number(body.size) + "\r\n";
    if (!route.location.isEmpty())
        head += "Location: " + route.location + "\r\n";
    for (const QByteArray& challenge : route.challenges)
        head += "Proxy-Authenticate: " + challenge + "\r\n";
    // A proxy's own word on the connection, which decides whether a client signs in on a new one.
    if (!route.challenges.isEmpty())
        head += "Proxy-Connection: close\r\n";
    if (!route.contentEncoding.isEmpty())
        head += "Content-Encoding: " + route.contentEncoding + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    new BodyWriter(socket, body, route.sent < 0 ? body.size : route.sent, route.ending, route.interval);
}
