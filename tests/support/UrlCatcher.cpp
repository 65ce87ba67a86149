/*
 * Registers one object as the QDesktopServices handler for the given schemes and takes the
 * registrations back when it is destroyed.
 */
#include "UrlCatcher.h"

#include <QDesktopServices>

UrlCatcher::UrlCatcher(const QStringList& schemes)
    : schemes(schemes)
{
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, this, "Open");
}

UrlCatcher::~UrlCatcher()
{
    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void UrlCatcher::Open(const QUrl& url)
{
    opened << url;
}
