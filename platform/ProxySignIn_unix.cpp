/*
 * Next returns an empty token for every challenge, so no sign-in starts.
 */
#include "platform/ProxySignIn.h"

struct ProxySignIn::Context
{
};

ProxySignIn::ProxySignIn(const QByteArray&, const QString&)
{
}

ProxySignIn::~ProxySignIn() = default;

QByteArray ProxySignIn::Next(const QByteArray&)
{
    return QByteArray();
}
