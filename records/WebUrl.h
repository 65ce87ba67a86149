#pragma once

#include <QUrl>

// Whether the URL names a resource on a web server (http or https, with a host): the only kind
// of link from the catalog that the hub fetches. Anything else, such as file:, qrc: or data:,
// could make it read local files and devices or answer itself.
bool IsWebUrl(const QUrl& url);
