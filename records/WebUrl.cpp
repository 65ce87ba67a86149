/*
 * Tells web links from others and writes links for messages; ReasonLink passes BareLink's stripped
 * text on to ReasonText.
 */
#include "records/WebUrl.h"

#include "platform/Reasons.h"

bool IsWebUrl(const QUrl& url)
{
    // QUrl keeps the scheme in lower case.
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
           && !url.host().isEmpty();
}

QString BareLink(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString ReasonLink(const QUrl& url)
{
    return ReasonText(BareLink(url));
}
