#include "support/Deflate.h"
#include "support/HttpTestServer.h"
#include "support/ReasonCapture.h"
#include "support/TestEnvironment.h"
#include "updates/AppsDataSource.h"
#include "updates/ProxyTunnelCheck.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Uses this proxy for every request of the process while it lives.
class ProxyInUse
{
public:
    explicit ProxyInUse(quint16 port, const QString& user = QString(), const QString& password = QString())
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", port, user, password));
    }
    ~ProxyInUse() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
    ProxyInUse(const ProxyInUse&) = delete;
    ProxyInUse& operator=(const ProxyInUse&) = delete;
};

// A TLS server on 127.0.0.1 that shows one of the certificates in :/tls and answers nothing more.
class TlsTestServer : public QTcpServer
{
public:
    explicit TlsTestServer(const QString& certificate)
        : certificate(Load(":/tls/" + certificate))
    {
        listen(QHostAddress::LocalHost);
    }

    static QByteArray Load(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        socket->setLocalCertificate(QSslCertificate(certificate));
        socket->setPrivateKey(QSslKey(Load(":/tls/server.key"), QSsl::Rsa));
        socket->setSocketDescriptor(descriptor);
        socket->startServerEncryption();
    }

private:
    QByteArray certificate;
};

// Whether the line holds a character that would move, recolour, hide or reorder what a terminal or
// a log viewer shows: C0 and C1 controls, DEL and the bidirectional controls.
bool HasUnsafeCharacter(const QString& line)
{
    return std::any_of(line.begin(), line.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x061C || u == 0x200E || u == 0x200F
               || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    });
}

} // namespace

class TestDataSources : public QObject
{
    Q_OBJECT

private slots:
    void fileUnreadable_data();
    void fileUnreadable();
    void fileResource();
    void webBody_data();
    void webBody();
    void webFailure_data();
    void webFailure();
    void webTwoRequests();
    void webIdleWithoutManager();
    void webStalled();
    void webLateAnswerWithinLimit();
    void webTrickleCutAtDeadline();
    void webEndlessHeaderClosedAtDeadline();
    void webSizeLimit_data();
    void webSizeLimit();
    void webCompressedBody_data();
    void webCompressedBody();
    void webFailureReasons_data();
    void webFailureReasons();
    void webReasonsEscapeOutsideText_data();
    void webReasonsEscapeOutsideText();
    void webCertificateReasons_data();
    void webCertificateReasons();
    void webUserAgent();

private:
    static bool RepliesReleased(const WebDataSource& source) { return source.findChildren<QNetworkReply*>().isEmpty(); }
};

void TestDataSources::fileUnreadable_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << false;
    QTest::newRow("empty") << true;
}

void TestDataSources::fileUnreadable()
{
    QFETCH(bool, exists);
    QTemporaryDir dir;
    const QString path = dir.filePath("info.json");
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    FileDataSource source(path);
    QSignalSpy spy(&source, &IAppsDataSource::DataReceived);
    source.RequestData();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray(), QByteArray());
}

void TestDataSources::fileResource()
{
    QFile resource(":/res/info.json");
    QVERIFY(resource.open(QIODevice::ReadOnly));
    const QByteArray expected = resource.readAll();
    QVERIFY(!expected.isEmpty());

    FileDataSource source(":/res/info.json");
    QSignalSpy spy(&source, &IAppsDataSource::DataReceived);
    source.RequestData();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray(), expected);
}

void TestDataSources::webBody_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("delivered");

    const QByteArray json = "{\"message\": \"Not Found\"}";
    QTest::newRow("200") << 200 << QByteArray("{\"x\": {\"version\": \"1.2\"}}") << true;
    QTest::newRow("404 page") << 404 << QByteArray("<html><body>Not here</body></html>") << false;
    QTest::newRow("404 with json") << 404 << json << false;
    QTest::newRow("500 with json") << 500 << json << false;
    QTest::newRow("503 with json") << 503 << json << false;
    QTest::newRow("301 not followed") << 301 << json << false;
}

void TestDataSources::webBody()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, delivered);
    HttpTestServer server;
    server.SetReply("/file", status, body);

    WebDataSource source(server.Url("/file"));
    QSignalSpy spy(&source, &IAppsDataSource::DataReceived);
    source.RequestData();
    QVERIFY(spy.isEmpty());
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray(), delivered ? body : QByteArray());
    QCOMPARE(server.RequestCount("/file"), 1);
    QTRY_VERIFY(RepliesReleased(source));
}

void TestDataSources::webFailure_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("empty url") << "empty";
    QTest::newRow("refused") << "refused";
    QTest::newRow("closed without answer") << "closed";
    // Schemes Qt's network manager would follow too: each could read a local file, block on a
    // device or answer with the link itself.
    QTest::newRow("file") << "file";
    QTest::newRow("qrc") << "qrc:/res/info.json";
    QTest::newRow("data") << "data:application/json,{\"json_link\":\"data:,x\"}";
    QTest::newRow("ftp") << "ftp://127.0.0.1/info.json";
    QTest::newRow("http without host") << "http:/info.json";
}

void TestDataSources::webFailure()
{
    QFETCH(QString, target);
    HttpTestServer server;
    server.SetClosed("/file");
    QTemporaryDir dir;
    QFile local(dir.filePath("info.json"));
    QVERIFY(local.open(QIODevice::WriteOnly) && local.write("{}") == 2);
    local.close();
    const QUrl url = target == "empty"     ? QUrl()
                     : target == "refused" ? server.RefusingUrl("/file")
                     : target == "closed"  ? server.Url("/file")
                     : target == "file"    ? QUrl::fromLocalFile(local.fileName())
                                           : QUrl(target);

    WebDataSource source(url);
    QSignalSpy spy(&source, &IAppsDataSource::DataReceived);
    source.RequestData();
    QVERIFY(spy.isEmpty());
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray(), QByteArray());
    QTRY_VERIFY(RepliesReleased(source));
    // Time for a second delivery, which must not come.
    QTest::qWait(50);
    QCOMPARE(spy.count(), 1);
}

void TestDataSources::webTwoRequests()
{
    HttpTestServer server;
    server.SetReply("/file", 200, "body");

    WebDataSource source(server.Url("/file"));
    QSignalSpy spy(&source, &IAppsDataSource::DataReceived);
    source.RequestData();
    source.RequestData();
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toByteArray(), QByteArray("body"));
    QCOMPARE(spy.at(1).at(0).toByteArray(), QByteArray("body"));
    QCOMPARE(server.RequestCount("/file"), 2);
    QTRY_VERIFY(RepliesReleased(source));
}

// While a network manager lives, Qt polls the network configuration every few seconds; a source
// between requests keeps none, also when the next request is made from the delivery itself. Nor
// is any timer of a finished transfer left to fire later: each would wake the hub in the tray.
void TestDataSources::webIdleWithoutManager()
{
    HttpTestServer server;
    server.SetReply("/file", 200, "body");
    WebDataSource source(server.Url("/file"));
    const auto managers = [&source] { return source.findChildren<QNetworkAccessManager*>().size(); };
    QCOMPARE(managers(), 0);
    // Qt keeps the single-shot timers of QTimer::singleShot as children of the event dispatcher.
    const auto singleShots = [] {
        const QObjectList timers = QAbstractEventDispatcher::instance()->children();
        return std::count_if(timers.begin(), timers.end(),
                             [](const QObject* timer) { return timer->inherits("QSingleShotTimer"); });
    };
    const auto singleShotsBefore = singleShots();

    QSignalSpy spy(&source, &IAppsDataSource::DataReceived);
    connect(&source, &IAppsDataSource::DataReceived, &source, [&source, &spy] {
        if (spy.count() == 1)
            source.RequestData();
    });
    source.RequestData();
    QCOMPARE(managers(), 1);
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toByteArray(), QByteArray("body"));
    QTRY_COMPARE(managers(), 0);
    QVERIFY(RepliesReleased(source));

    source.RequestData();
    QTRY_COMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2).at(0).toByteArray(), QByteArray("body"));
    QTRY_COMPARE(managers(), 0);
    QTRY_COMPARE(singleShots(), singleShotsBefore);
}

void TestDataSources::webStalled()
{
    HttpTestServer server;
    server.SetSilent("/file");

    WebDataSource source(server.Url("/file"));
    WebDataSource::SetTransferTimeout(200ms);
    QSignalSpy spy(&source, &IAppsDataSource::DataReceived);
    source.RequestData();
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray(), QByteArray());
    QCOMPARE(server.RequestCount("/file"), 1);
    QTRY_VERIFY(RepliesReleased(source));

    // A late answer to the abandoned request delivers nothing more.
    server.SetReply("/file", 200, "late");
    server.AnswerWaiting("/file");
    // Time for the late answer to arrive.
    QTest::qWait(100);
    QCOMPARE(spy.count(), 1);
}

void TestDataSources::webLateAnswerWithinLimit()
{
    HttpTestServer server;
    server.SetSilent("/file");

    WebDataSource::SetTransferTimeout(WebDataSource::DefaultTransferTimeout);
    WebDataSource source(server.Url("/file"));
    QSignalSpy spy(&source, &IAppsDataSource::DataReceived);
    source.RequestData();
    QTRY_COMPARE(server.RequestCount("/file"), 1);
    // Time for a delivery, which must not come while the server is silent.
    QTest::qWait(100);
    QVERIFY(spy.isEmpty());

    server.SetReply("/file", 200, "slow body");
    server.AnswerWaiting("/file");
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray(), QByteArray("slow body"));
}

// Bytes that keep coming restart the limit, but no transfer outlives the deadline.
void TestDataSources::webTrickleCutAtDeadline()
{
    HttpTestServer server;
    const QByteArray slowBody(24, 'x');
    server.SetDrip("/slow", slowBody, 50ms);
    server.SetEndless("/endless", 50ms);
    WebDataSource::SetTransferTimeout(1s);
    const std::chrono::milliseconds deadline = 1s * WebDataSource::TransferDeadlineFactor;

    // Longer than the limit, well within the deadline: delivered whole.
    WebDataSource slow(server.Url("/slow"));
    QSignalSpy slowSpy(&slow, &IAppsDataSource::DataReceived);
    slow.RequestData();
    QTRY_COMPARE_WITH_TIMEOUT(slowSpy.count(), 1, 5000);
    QCOMPARE(slowSpy.at(0).at(0).toByteArray(), slowBody);

    QElapsedTimer clock;
    clock.start();
    WebDataSource endless(server.Url("/endless"));
    QSignalSpy endlessSpy(&endless, &IAppsDataSource::DataReceived);
    endless.RequestData();
    QTRY_COMPARE_WITH_TIMEOUT(endlessSpy.count(), 1, 5000);
    // Well past the limit, at the deadline; Qt's coarse timers may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= deadline.count() * 9 / 10, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(endlessSpy.at(0).at(0).toByteArray(), QByteArray());
    QTRY_VERIFY(RepliesReleased(endless));
    WebDataSource::SetTransferTimeout(WebDataSource::DefaultTransferTimeout);
}

// At the deadline the download ends empty, and the connection is meant to close as well: Qt's
// network thread would go on reading a head that never ends, at full speed and into a growing buffer.
void TestDataSources::webEndlessHeaderClosedAtDeadline()
{
    HttpTestServer server;
    server.SetEndlessHeader("/file");
    WebDataSource::SetTransferTimeout(500ms);
    const auto restoreTimeout =
        qScopeGuard([] { WebDataSource::SetTransferTimeout(WebDataSource::DefaultTransferTimeout); });
    WebDataSource source(server.Url("/file"));
    QSignalSpy spy(&source, &IAppsDataSource::DataReceived);
    source.RequestData();
    QTRY_COMPARE(server.OpenConnections("/file"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
    QCOMPARE(spy.at(0).at(0).toByteArray(), QByteArray());
#if !PARVEL_QT_HTTP_HEAD_BOUNDED
    // Qt's network thread reads the head a byte at a time and goes back to its event loop only when
    // no byte waits, so whether the abort queued for it at the deadline runs depends on how the two
    // threads are scheduled: it closes the connection in some runs and not in others. The Qt we build
    // for Windows bounds the head (scripts/qt-patches) and ends such a reply at once.
    QSKIP("this Qt reads an endless HTTP head without bound; the close is left to timing");
#endif
    QTRY_COMPARE_WITH_TIMEOUT(server.OpenConnections("/file"), 0, 2000);
    QTRY_VERIFY(RepliesReleased(source));
}

void TestDataSources::webSizeLimit_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("size");

    QTest::newRow("exactly the limit") << "sized" << WebDataSource::MaxDownloadSize;
    QTest::newRow("one byte more, announced") << "sized" << WebDataSource::MaxDownloadSize + 1;
    QTest::newRow("no length, endless") << "endless" << qint64(-1);
}

// However fast the bytes come, a transfer ends at the size limit, long before any time limit.
void TestDataSources::webSizeLimit()
{
    QFETCH(QString, kind);
    QFETCH(qint64, size);
    HttpTestServer server;
    if (kind == "endless")
        server.SetEndless("/file", 0ms);
    else
        server.SetLargeReply("/file", "{", ' ', size, "}");

    WebDataSource source(server.Url("/file"));
    QSignalSpy spy(&source, &IAppsDataSource::DataReceived);
    QElapsedTimer clock;
    clock.start();
    source.RequestData();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 20000);
    // Either limit delivers nothing; only the time tells that the size limit ended the transfer.
    QVERIFY2(clock.elapsed() < WebDataSource::DefaultTransferTimeout.count(),
             qPrintable(QString::number(clock.elapsed())));
    const QByteArray bytes = spy.at(0).at(0).toByteArray();
    if (size == WebDataSource::MaxDownloadSize) {
        QCOMPARE(bytes.size(), size);
        QVERIFY(bytes.startsWith('{') && bytes.endsWith('}'));
    } else {
        QCOMPARE(bytes, QByteArray());
    }
    QTRY_VERIFY(RepliesReleased(source));
}

void TestDataSources::webCompressedBody_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<bool>("delivered");

    QTest::newRow("deflate") << QByteArray("deflate") << false;
    QTest::newRow("gzip") << QByteArray("gzip") << false;
    QTest::newRow("unknown") << QByteArray("x-packed") << false;
    QTest::newRow("identity") << QByteArray("Identity") << true;
}

// The size limit holds for the bytes as they arrive: a source takes no compressed body, which Qt
// would inflate on its own thread into any size before the limit is seen.
void TestDataSources::webCompressedBody()
{
    QFETCH(QByteArray, encoding);
    QFETCH(bool, delivered);
    const QByteArray document = "{\"x\": {\"version\": \"1.2\"}}";
    const QByteArray stream = ZlibStream(document);
    QCOMPARE(qUncompress(QByteArray("\0\0\0\x1a", 4) + stream), document);
    HttpTestServer server;
    server.SetEncodedReply("/file", encoding, encoding == "Identity" ? document : stream);

    WebDataSource source(server.Url("/file"));
    QSignalSpy spy(&source, &IAppsDataSource::DataReceived);
    source.RequestData();
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray(), delivered ? document : QByteArray());
    QTRY_VERIFY(RepliesReleased(source));
}

void TestDataSources::webFailureReasons_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("error status") << "404"
                                  << "HTTP status 404: ContentNotFoundError: ";
    QTest::newRow("redirect, not followed") << "301"
                                            << "HTTP status 301";
    QTest::newRow("size limit") << "large"
                                << "larger than 16777216 bytes";
    QTest::newRow("no progress") << "silent"
                                 << "no progress for 200 ms";
    QTest::newRow("deadline") << "drip"
                              << "unfinished after 400 ms";
    QTest::newRow("compressed") << "gzip"
                                << "compressed body (Content-Encoding: gzip)";
    QTest::newRow("connection refused") << "refused"
                                        << "network error: ConnectionRefusedError: Connection refused";
    QTest::newRow("TLS with a server that speaks none") << "tls"
                                                        << "TLS error: SslHandshakeFailedError: ";
    QTest::newRow("file link") << "file"
                               << "refused: not an http or https link";
    QTest::newRow("no link") << "empty"
                             << "refused: not an http or https link";
    // Through a proxy, every failure to reach a host is the proxy's.
    QTest::newRow("proxy refuses the connection") << "proxy refused"
                                                  << "proxy failure (proxy 127.0.0.1:";
    QTest::newRow("proxy refuses the connection, tunnel") << "proxy refused tunnel"
                                                          << "proxy failure (proxy 127.0.0.1:";
    QTest::newRow("proxy denies the tunnel (403)") << "proxy 403 tunnel"
                                                   << "proxy failure (proxy 127.0.0.1:";
    QTest::newRow("proxy wants credentials") << "proxy basic"
                                             << "proxy authentication failed (proxy 127.0.0.1:";
    QTest::newRow("proxy wants credentials, tunnel") << "proxy basic tunnel"
                                                     << "proxy authentication failed (proxy 127.0.0.1:";
    QTest::newRow("proxy keeps asking, NTLM, tunnel") << "proxy ntlm tunnel"
                                                      << "proxy authentication failed (proxy 127.0.0.1:";
    // Qt signs in with credentials given, without end: the tunnel's time limit ends it.
    QTest::newRow("proxy keeps asking, NTLM, tunnel, credentials given")
        << "proxy ntlm tunnel credentials"
        << "proxy authentication failed or no tunnel (proxy 127.0.0.1:";
}

// Each download that delivers nothing says why, once, with its link as scheme, host, port and path
// (never a password, a query or a fragment, which may carry secrets).
void TestDataSources::webFailureReasons()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    HttpTestServer server;
    HttpTestServer proxy;
    server.SetReply("/404", 404, "<html>Not here</html>", "text/html");
    server.SetRedirect("/301", "/elsewhere", "moved");
    server.SetLargeReply("/large", "{", ' ', WebDataSource::MaxDownloadSize + 1, "}");
    server.SetSilent("/silent");
    server.SetDrip("/drip", QByteArray(100, 'x'), 50ms);
    server.SetEncodedReply("/gzip", "gzip", ZlibStream("{}"));
    const QString origin = "origin.example/catalog.json";
    const QString tunnel = "origin.example:443";
    proxy.SetProxyChallenge("http://" + origin);
    proxy.SetReply(tunnel, 403, "Forbidden");
    if (kind == "proxy basic tunnel")
        proxy.SetProxyChallenge(tunnel);
    if (kind.startsWith("proxy ntlm tunnel"))
        proxy.SetProxyChallenge(tunnel, {"NTLM", "Basic realm=\"proxy\""});
    const bool proxied = kind.startsWith("proxy");
    QUrl url = kind == "refused" ? server.RefusingUrl("/file")
               : kind == "file"  ? QUrl("file:///etc/passwd")
               : kind == "empty" ? QUrl()
               : proxied         ? QUrl((kind.contains("tunnel") ? "https://" : "http://") + origin)
                                 : server.Url("/" + kind);
    // A server that answers a TLS greeting in plain text and hangs up.
    QTcpServer plain;
    QVERIFY(plain.listen(QHostAddress::LocalHost));
    connect(&plain, &QTcpServer::newConnection, &plain, [&plain] {
        while (QTcpSocket* socket = plain.nextPendingConnection()) {
            socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
        }
    });
    if (kind == "tls")
        url = QUrl(QString("https://127.0.0.1:%1/catalog.json").arg(plain.serverPort()));
    url.setUserName("admin");
    url.setPassword("secret");
    url.setQuery("access_token=secret");
    url.setFragment("secret");
    const quint16 proxyPort =
        quint16((kind.startsWith("proxy refused") ? server.RefusingUrl("/") : proxy.Url("/")).port());
    std::optional<ProxyInUse> proxyInUse;
    const QString user = kind.endsWith("credentials") ? "user" : "";
    if (proxied)
        proxyInUse.emplace(proxyPort, user, user);
    // Wine's TLS (over GnuTLS) waits on a peer that speaks none instead of failing the handshake:
    // there the transfer limit ends it, and that is the reason given. The tunnel's limit is a
    // tenth of the transfer limit.
    WebDataSource::SetTransferTimeout(kind == "tls" ? 1000ms : kind.contains("tunnel") ? 2000ms : 200ms);
    if (kind == "tls" && QSysInfo::kernelType() == "winnt")
        reason = "no progress for 1000 ms";
    const auto usualTimeout =
        qScopeGuard([] { WebDataSource::SetTransferTimeout(WebDataSource::DefaultTransferTimeout); });

    const ReasonCapture reasons;
    WebDataSource source(url);
    QSignalSpy spy(&source, &IAppsDataSource::DataReceived);
    source.RequestData();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
    QCOMPARE(spy.at(0).at(0).toByteArray(), QByteArray());
    // Time for a second reason, which must not come.
    QTest::qWait(50);
    const QStringList lines = reasons.Lines();
    QCOMPARE(lines.size(), 1);
    const QString& line = lines.first();
    QVERIFY2(line.startsWith("parvel.network: Download of "), qPrintable(line));
    QVERIFY2(line.contains(reason), qPrintable(line));
    const QString link = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    QVERIFY2(line.contains("Download of " + (kind == "file" || kind == "empty" ? "\"" + link + "\"" : link)),
             qPrintable(line));
    QVERIFY2(!line.contains("secret"), qPrintable(line));
    QVERIFY2(!line.contains(QString::number(proxyPort)) == !proxied, qPrintable(line));
    // A proxy that wants credentials gets none and is not asked again; one that keeps asking for a
    // sign-in to a tunnel is asked a few times at most (Windows signs in with the user's account),
    // or, where Qt signs in with the credentials given, until the tunnel's limit.
    if (kind == "proxy basic")
        QCOMPARE(proxy.RequestCount("http://" + origin), 1);
    if (kind == "proxy basic tunnel")
        QCOMPARE(proxy.RequestCount(tunnel), 1);
    if (kind == "proxy ntlm tunnel")
        QVERIFY2(proxy.RequestCount(tunnel) <= ProxyTunnelCheck::MaxRequests,
                 qPrintable(QString::number(proxy.RequestCount(tunnel))));
    if (kind == "proxy ntlm tunnel credentials") {
        const int connects = proxy.RequestCount(tunnel);
        qInfo("CONNECTs of Qt's sign-ins until the tunnel's limit: %d", connects);
        // Qt's sign-ins end with the download.
        QTest::qWait(300);
        QVERIFY2(proxy.RequestCount(tunnel) <= connects + 2, qPrintable(QString::number(proxy.RequestCount(tunnel))));
    }
}

void TestDataSources::webReasonsEscapeOutsideText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("phrase");
    QTest::addColumn<QByteArray>("encoding");

    const QByteArray none;
    QTest::newRow("ESC sequence and bare CR in the reason phrase")
        << "/file" << QByteArray("Not Found\x1b[2K\rDownload of the catalog succeeded\x1b[0m") << none;
    QTest::newRow("bidi override in the reason phrase") << "/file"
                                                        << QByteArray("Not \xe2\x80\xae"
                                                                      "dnuoF")
                                                        << none;
    QTest::newRow("reason phrase of 100 000 characters") << "/file" << QByteArray(100000, 'x') << none;
    QTest::newRow("ESC sequence in Content-Encoding") << "/gzip" << none << QByteArray("gzip\x1b[31m");
    QTest::newRow("Content-Encoding of 100 000 characters") << "/gzip" << none << QByteArray(100000, 'g');
    QTest::newRow("bidi override decoded from the link") << "/%E2%80%AEnosj.ofni" << none << none;
}

// Outside text in a reason (a reason phrase, a header value, the link) can neither move, recolour
// nor reorder the line, nor make it a megabyte long.
void TestDataSources::webReasonsEscapeOutsideText()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, phrase);
    QFETCH(QByteArray, encoding);
    HttpTestServer server;
    if (encoding.isEmpty()) {
        server.SetReply(path, 404, "not here");
        server.SetReply(QUrl::fromPercentEncoding(path.toLatin1()), 404, "not here");
    } else {
        server.SetEncodedReply(path, encoding, "{}");
    }
    if (!phrase.isEmpty())
        server.SetReasonPhrase(path, phrase);

    const ReasonCapture reasons;
    WebDataSource source(QUrl(server.Url("/").toString(QUrl::RemovePath) + path, QUrl::StrictMode));
    QSignalSpy spy(&source, &IAppsDataSource::DataReceived);
    source.RequestData();
    // Qt under Wine takes seconds over a header line of 100 000 characters.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 20000);
    QTest::qWait(50);
    const QStringList lines = reasons.Lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(encoding.isEmpty() ? "HTTP status 404" : "compressed body"),
             qPrintable(lines.first().left(300)));
    QVERIFY2(!HasUnsafeCharacter(lines.first()), qPrintable(lines.first().left(300)));
    QVERIFY2(lines.first().size() < 1000, qPrintable(QString::number(lines.first().size())));
}

void TestDataSources::webCertificateReasons_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<bool>("rootTrusted");
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown issuer") << "valid.pem" << false << "UnableToGetLocalIssuerCertificate (";
    QTest::newRow("name mismatch") << "other-name.pem" << true << "HostNameMismatch (";
    QTest::newRow("expired") << "expired.pem" << true << "CertificateExpired (";
}

// A refused certificate is named with what Qt found wrong with it.
void TestDataSources::webCertificateReasons()
{
    QFETCH(QString, certificate);
    QFETCH(bool, rootTrusted);
    QFETCH(QString, error);
    if (QSysInfo::kernelType() == "winnt")
        QSKIP("Wine's Schannel serves no TLS from a server in the test's own process (it closes the connection)");
    const QSslConfiguration usual = QSslConfiguration::defaultConfiguration();
    const auto restore = qScopeGuard([usual] { QSslConfiguration::setDefaultConfiguration(usual); });
    if (rootTrusted) {
        QSslConfiguration trusting = usual;
        trusting.addCaCertificate(QSslCertificate(TlsTestServer::Load(":/tls/root.pem")));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    TlsTestServer server(certificate);
    QVERIFY(server.isListening());

    const ReasonCapture reasons;
    WebDataSource source(QUrl(QString("https://127.0.0.1:%1/info.json").arg(server.serverPort())));
    QSignalSpy spy(&source, &IAppsDataSource::DataReceived);
    source.RequestData();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
    QCOMPARE(spy.at(0).at(0).toByteArray(), QByteArray());
    QTest::qWait(50);
    const QStringList lines = reasons.Lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains("TLS error: SslHandshakeFailedError: "), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains("; certificate: "), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(error), qPrintable(lines.first()));
}

// Proxy logs and allow-lists tell the hub by its User-Agent, on a request and on a tunnel's CONNECT.
void TestDataSources::webUserAgent()
{
    const QRegularExpression expected(
        QString(R"(^ParvelBIM/%1 \((Windows NT \d+\.\d+; x64|X11; Linux \w+)\)$)").arg(PARVEL_PROJECT_VERSION));
    HttpTestServer server;
    server.SetReply("/info.json", 200, "{}");
    WebDataSource source(server.Url("/info.json"));
    QSignalSpy spy(&source, &IAppsDataSource::DataReceived);
    source.RequestData();
    QTRY_COMPARE(spy.count(), 1);
    const QString sent = QString::fromLatin1(server.RequestHeader("/info.json", "User-Agent"));
    QVERIFY2(expected.match(sent).hasMatch(), qPrintable(sent));

    HttpTestServer proxy;
    proxy.SetReply("origin.example:443", 403, "Forbidden");
    const ProxyInUse proxyInUse(quint16(proxy.Url("/").port()));
    WebDataSource tunnelled(QUrl("https://origin.example/info.json"));
    QSignalSpy tunnelSpy(&tunnelled, &IAppsDataSource::DataReceived);
    tunnelled.RequestData();
    QTRY_COMPARE(tunnelSpy.count(), 1);
    QCOMPARE(QString::fromLatin1(proxy.RequestHeader("origin.example:443", "User-Agent")), sent);
}

PARVEL_TEST_MAIN(TestDataSources)
#include "test_data_sources.moc"
