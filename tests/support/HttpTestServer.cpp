#include "HttpTestServer.h"

#include <QHostAddress>

namespace
{
QByteArray ReasonPhrase(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}
} // namespace

HttpTestServer::HttpTestServer(QObject* parent)
    : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, &HttpTestServer::OnNewConnection);
    if (!server.listen(QHostAddress::LocalHost))
        qFatal("HttpTestServer: cannot listen on 127.0.0.1: %s", qPrintable(server.errorString()));
}

void HttpTestServer::SetReply(const QString& path, int status, const QByteArray& body, const QByteArray& contentType)
{
    routes.insert(path, Route{Behaviour::Reply, status, body, contentType});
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
    for (const QPointer<QTcpSocket>& socket : sockets)
    {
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

QUrl HttpTestServer::RefusingUrl(const QString& path)
{
    // Take a free port from the system and give it back at once; nothing listens there afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
}

void HttpTestServer::OnNewConnection()
{
    while (QTcpSocket* socket = server.nextPendingConnection())
    {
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
    const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine.at(1)) : QString();
    ++requestCounts[path];
    Answer(socket, path);
}

void HttpTestServer::Answer(QTcpSocket* socket, const QString& path)
{
    const Route route = routes.value(path);
    switch (route.behaviour)
    {
    case Behaviour::Reply:
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + ReasonPhrase(route.status) + "\r\n";
        head += "Content-Type: " + route.contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head + route.body);
        socket->disconnectFromHost();
        break;
    }
    case Behaviour::Close:
        socket->disconnectFromHost();
        break;
    case Behaviour::Silent:
        waiting[path].append(socket);
        break;
    }
}
