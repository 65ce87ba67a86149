#pragma once

#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

// Delivers the whole content of one resource as a single byte array. An empty array is the only
// failure indication a source gives.
class IAppsDataSource : public QObject
{
    Q_OBJECT

public:
    explicit IAppsDataSource(QObject* parent = nullptr);
    ~IAppsDataSource() override;

    // Starts one delivery; DataReceived follows once per delivery.
    virtual void RequestData() = 0;

signals:
    void DataReceived(const QByteArray& byteArray);
};

// Reads a file (Qt resource paths work too) synchronously: the delivery happens inside RequestData().
class FileDataSource : public IAppsDataSource
{
public:
    explicit FileDataSource(QString path, QObject* parent = nullptr);

    void RequestData() override;

private:
    QString path;
};

// Fetches an http or https URL with one HTTP GET per request; the deliveries come later from the
// event loop, in the order the replies finish. Only a complete, uncompressed body with a success
// status (2xx) is data: an error page, a redirect, a compressed body, a failed or over-long transfer,
// or a URL of any other scheme delivers an empty array.
class WebDataSource : public IAppsDataSource
{
public:
    // The most any download may bring: far above the largest real document (the catalog is tens of
    // KB), far below what would strain the machine. A longer body is given up as it arrives.
    static constexpr qint64 MaxDownloadSize = qint64(16) << 20;
    static constexpr std::chrono::milliseconds DefaultTransferTimeout{30000};
    // However steadily bytes arrive, no transfer runs longer than this many times the limit.
    static constexpr int TransferDeadlineFactor = 2;

    // A tunnel through a proxy opens within this fraction of the transfer limit (3 s of 30), or the
    // transfer is given up: a proxy that keeps asking for a sign-in would be asked again and again.
    static constexpr int TunnelLimitDivisor = 10;

    explicit WebDataSource(QUrl url, QObject* parent = nullptr);

    // "ParvelBIM/<version> (<system>)", sent with every request and every tunnel's CONNECT.
    static QByteArray UserAgent();

    // A transfer that makes no progress for this long, or that is still running after
    // TransferDeadlineFactor times as long, or whose tunnel through a proxy is not open after a
    // TunnelLimitDivisor-th of it, is given up and delivers an empty array. The limit holds
    // for every web source of the process (tests shorten it); zero sets no limit.
    static void SetTransferTimeout(std::chrono::milliseconds timeout);
    void RequestData() override;

private:
    QNetworkAccessManager* Manager();
    // Sends the GET through `proxy`, the one an https link goes through (RequestData() finds it
    // once and may first see whether it opens the tunnel).
    void StartTransfer(const std::optional<QNetworkProxy>& proxy);

    QNetworkAccessManager* manager = nullptr;
    int transfers = 0; // started on `manager` and not finished yet
    QUrl url;
};
