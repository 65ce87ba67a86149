#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A tiny HTTP/1.1 server on 127.0.0.1 with a canned behaviour per path, for tests that need a
// live peer for QNetworkAccessManager. Every connection carries one request and is closed after
// the answer. Paths without a behaviour answer 404.
class HttpTestServer : public QObject
{
    Q_OBJECT

public:
    explicit HttpTestServer(QObject* parent = nullptr);

    // Answer with this status line code, body and content type.
    void SetReply(const QString& path, int status, const QByteArray& body,
                  const QByteArray& contentType = "text/plain");
    // Close the connection as soon as the request has arrived, without any answer.
    void SetClosed(const QString& path);
    // Keep the connection open and never answer, until AnswerWaiting().
    void SetSilent(const QString& path);
    // Answer the requests that are being kept waiting on this path with its current behaviour.
    void AnswerWaiting(const QString& path);

    QUrl Url(const QString& path) const;
    int RequestCount(const QString& path) const;

    // An address on 127.0.0.1 where nothing listens, so connecting is refused.
    static QUrl RefusingUrl(const QString& path);

private:
    enum class Behaviour
    {
        Reply,
        Close,
        Silent,
    };

    struct Route
    {
        Behaviour behaviour = Behaviour::Reply;
        int status = 404;
        QByteArray body = "<html><body><h1>404 Not Found</h1></body></html>";
        QByteArray contentType = "text/html";
    };

    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const QString& path);

    QTcpServer server;
    QHash<QString, Route> routes;
    QHash<QString, int> requestCounts;
    QHash<QString, QList<QPointer<QTcpSocket>>> waiting;
};
