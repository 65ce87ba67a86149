/*
 * Runs the client side of an SSPI handshake: the constructor takes the user's own credentials, and
 * each call of Next turns the proxy's last challenge into the next token. The state between round
 * trips lives in Context, so one object serves one handshake and its calls must follow the order
 * of the proxy's answers. Once the handshake completes or fails, Next returns only empty tokens.
 */
#include "platform/ProxySignIn.h"

#define SECURITY_WIN32
#include <windows.h>

#include <security.h>

struct ProxySignIn::Context
{
    CredHandle credentials{};
    CtxtHandle handle{};
    bool haveCredentials = false;
    // Set once `handle` holds a real security context, which later calls continue and the
    // destructor deletes.
    bool started = false;
    bool done = false;
    std::wstring target;
};

ProxySignIn::ProxySignIn(const QByteArray& scheme, const QString& proxyHost)
    : context(std::make_unique<Context>())
{
    // The proxy's service name, as browsers ask for it.
    context->target = (QStringLiteral("HTTP/") + proxyHost).toStdWString();
    std::wstring package = QString::fromLatin1(scheme).toStdWString();
    TimeStamp expiry;
    // The null user and authentication data select the account the process runs under, so no
    // password is handled here.
    context->haveCredentials = AcquireCredentialsHandleW(nullptr, package.data(), SECPKG_CRED_OUTBOUND, nullptr,
                                                         nullptr, nullptr, nullptr, &context->credentials, &expiry)
                               == SEC_E_OK;
}

ProxySignIn::~ProxySignIn()
{
    // The context goes before the credentials it was made from.
    if (context->started)
        DeleteSecurityContext(&context->handle);
    if (context->haveCredentials)
        FreeCredentialsHandle(&context->credentials);
}

QByteArray ProxySignIn::Next(const QByteArray& challenge)
{
    // A context that has signed in, or failed, has nothing more to say.
    if (!context->haveCredentials || context->done || (context->started && challenge.isEmpty()))
        return QByteArray();
    QByteArray incoming = QByteArray::fromBase64(challenge);
    // The buffer points into `incoming`, which must therefore outlive the call below.
    SecBuffer inBuffer{static_cast<unsigned long>(incoming.size()), SECBUFFER_TOKEN, incoming.data()};
    SecBufferDesc in{SECBUFFER_VERSION, 1, &inBuffer};
    SecBuffer outBuffer{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc out{SECBUFFER_VERSION, 1, &outBuffer};
    unsigned long attributes = 0;
    TimeStamp expiry;
    const SECURITY_STATUS status = InitializeSecurityContextW(
        &context->credentials, context->started ? &context->handle : nullptr, context->target.data(),
        ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_CONNECTION, 0, SECURITY_NATIVE_DREP, context->started ? &in : nullptr, 0,
        &context->handle, &out, &attributes, &expiry);
    if (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)
        context->started = true;
    // On SEC_E_OK the handshake is done, yet a last token may still have to be sent.
    context->done = status != SEC_I_CONTINUE_NEEDED;
    QByteArray token;
    if ((status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED) && outBuffer.pvBuffer)
        token =
            QByteArray(static_cast<const char*>(outBuffer.pvBuffer), static_cast<int>(outBuffer.cbBuffer)).toBase64();
    if (outBuffer.pvBuffer)
        FreeContextBuffer(outBuffer.pvBuffer);
    return token;
}
