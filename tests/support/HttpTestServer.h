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

#include <chrono>

// A tiny HTTP/1.1 server on 127.0.0.1 with a canned behaviour per path, for tests that need a
// live peer for QNetworkAccessManager, well-behaved or not. Every connection carries one request
// and is closed after the answer. Paths (without their query) without a behaviour answer 404.
class HttpTestServer : public QObject
{
    Q_OBJECT

public:
    // How a connection ends once the last byte that is going to be sent has gone out.
    enum class Ending
    {
        Close, // an orderly close (FIN)
        Reset, // a connection reset (RST)
    };

    explicit HttpTestServer(QObject* parent = nullptr);

    // Answer with this status line code, body and content type.
    void SetReply(const QString& path, int status, const QByteArray& body,
                  const QByteArray& contentType = "text/plain");
    // Answer as a proxy that wants the client to sign in: 407 with one Proxy-Authenticate header
    // per challenge, closing the connection as it says (a client signs in again on a new one).
    void SetProxyChallenge(const QString& path, const QList<QByteArray>& challenges = {"Basic realm=\"proxy\""});
    // Send this reason phrase in the status line instead of the usual one.
    void SetReasonPhrase(const QString& path, const QByteArray& phrase);
    // Answer 301 with a Location header naming another path of this server, and this body.
    void SetRedirect(const QString& path, const QString& target, const QByteArray& body);
    // Answer 200 with a Content-Length for the whole body, but send only its first `sent` bytes;
    // then end the connection.
    void SetCutShort(const QString& path, const QByteArray& body, qint64 sent, Ending ending);
    // Answer 200 with a body of `size` bytes: `head`, `fill` repeated, `tail`. The body is made
    // while the socket drains, so the server never holds it whole.
    void SetLargeReply(const QString& path, const QByteArray& head, char fill, qint64 size, const QByteArray& tail);
    // Answer 200 and send the body one byte per interval.
    void SetDrip(const QString& path, const QByteArray& body, std::chrono::milliseconds interval);
    // Answer 200 without a length and send spaces, one per interval (0: topped up every
    // millisecond, about as fast as the socket drains), for as long as the peer listens.
    void SetEndless(const QString& path, std::chrono::milliseconds interval);
    // Answer 200 with this body, sent as it is under a Content-Encoding header naming `encoding`.
    void SetEncodedReply(const QString& path, const QByteArray& encoding, const QByteArray& body);
    // Answer with a status line and then a header line that never ends, sent about as fast as the
    // socket drains, for as long as the peer listens.
    void SetEndlessHeader(const QString& path);
    // Close the connection as soon as the request has arrived, without any answer.
    void SetClosed(const QString& path);
    // Keep the connection open and never answer, until AnswerWaiting().
    void SetSilent(const QString& path);
    // Answer the requests that are being kept waiting on this path with its current behaviour.
    void AnswerWaiting(const QString& path);

    QUrl Url(const QString& path) const;
    int RequestCount(const QString& path) const;
    // The value of a header of the last request for this path; empty when there was none.
    QByteArray RequestHeader(const QString& path, const QByteArray& name) const;
    // The connections of requests for this path that the peer has not closed yet.
    int OpenConnections(const QString& path) const;

    // An address on 127.0.0.1 where nothing listens, so connecting is refused: its port is held by a
    // socket of this server that is bound but never listens, so no other program can take it.
    QUrl RefusingUrl(const QString& path) const;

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
        QByteArray contentType = "text/html";
        QByteArray location; // sent as a Location header when not empty
        QList<QByteArray> challenges; // each sent as a Proxy-Authenticate header
        QByteArray reasonPhrase; // the usual one for the status when empty
        QByteArray contentEncoding; // sent as a Content-Encoding header when not empty
        bool headerEndless = false; // the head never ends: the "body" fills its last header line
        // The body is `body`, then `fill` up to `size` bytes in all (-1: just `body`), ending in `tail`.
        QByteArray body = "<html><body><h1>404 Not Found</h1></body></html>";
        char fill = ' ';
        qint64 size = -1;
        QByteArray tail;
        qint64 sent = -1; // bytes of the body that go out (-1: all of it)
        Ending ending = Ending::Close;
        std::chrono::milliseconds interval{0}; // one byte per interval; 0: about as fast as the socket drains
        bool lengthSent = true; // false: no Content-Length, the body ends with the connection
    };

    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const QString& path);

    QTcpServer server;
    QTcpSocket refusing;
    QHash<QString, Route> routes;
    QHash<QString, int> requestCounts;
    QHash<QString, QByteArray> lastHeads;
    QHash<QString, QList<QPointer<QTcpSocket>>> connections;
    QHash<QString, QList<QPointer<QTcpSocket>>> waiting;
};
