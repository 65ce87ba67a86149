#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// A sign-in to a proxy with the account of the user who runs the hub (Windows' own Negotiate or
// NTLM, the single sign-on Windows programs do), one round trip at a time. Linux has no such
// account: there it never signs in.
class ProxySignIn
{
public:
    // `scheme` is "Negotiate" or "NTLM", as the proxy offered it.
    ProxySignIn(const QByteArray& scheme, const QString& proxyHost);
    ~ProxySignIn();
    ProxySignIn(const ProxySignIn&) = delete;
    ProxySignIn& operator=(const ProxySignIn&) = delete;

    // The token for the next request's Proxy-Authorization (after the scheme), answering the
    // proxy's challenge (empty for the first request); empty when the account cannot sign in.
    QByteArray Next(const QByteArray& challenge);

private:
    struct Context;
    std::unique_ptr<Context> context;
};
