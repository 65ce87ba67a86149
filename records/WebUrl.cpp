#include "records/WebUrl.h"

bool IsWebUrl(const QUrl& url)
{
    // QUrl keeps the scheme in lower case.
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
           && !url.host().isEmpty();
}
