#include "lists/WebPage.h"

#include <QDesktopServices>

void OpenWebPage(const QUrl& url)
{
    // QUrl keeps schemes in lower case.
    const QString scheme = url.scheme();
    if (scheme == "http" || scheme == "https")
        QDesktopServices::openUrl(url);
}
