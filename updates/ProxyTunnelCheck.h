#pragma once

#include "platform/ProxySignIn.h"

#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <memory>

// Asks an HTTP proxy for the tunnel (CONNECT) to a host before Qt's request does. Qt 5.15 signs in
// again at once, without end and without a signal, to a proxy that keeps answering 407 with NTLM
// or Negotiate: thousands of CONNECTs a second. Here a sign-in with the user's own account takes a
// few requests at most, and a proxy that asks for a sign-in the hub cannot give ends the download
// at its first answer. Anything else (a tunnel that opens, a proxy that refuses or is not there) is
// left to Qt's request, which then reports it.
class ProxyTunnelCheck : public QObject
{
    Q_OBJECT

public:
    // Requests to the proxy for one tunnel: the first and the sign-in's answers to its challenges.
    static constexpr int MaxRequests = 4;

    // `reasonName` names the proxy in a reason; `limit` bounds the whole check.
    ProxyTunnelCheck(const QNetworkProxy& proxy, const QString& reasonName, const QByteArray& target,
                     const QByteArray& userAgent, std::chrono::milliseconds limit, QObject* parent);

signals:
    // Empty: Qt's request may go. Otherwise the download ends for this reason.
    void Finished(const QString& refusal);

private:
    void Send();
    void OnReadyRead();
    void OnAnswer(int status, const QList<QByteArray>& challenges, bool closing);
    void Finish(const QString& refusal);

    QNetworkProxy proxy;
    QString reasonName;
    QByteArray target;
    QByteArray userAgent;
    QTcpSocket socket;
    QTimer limit;
    QByteArray received;
    QByteArray scheme; // of the sign-in under way
    std::unique_ptr<ProxySignIn> signIn;
    QByteArray authorization; // for the next request
    int requests = 0;
    bool reconnecting = false;
    bool finished = false;
};
