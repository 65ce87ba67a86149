#pragma once

#include <QString>
#include <QUrl>

// Whether the URL names a resource on a web server (http or https, with a host): the only kind
// of link from the catalog that the hub fetches. Anything else, such as file:, qrc: or data:,
// could make it read local files and devices or answer itself.
bool IsWebUrl(const QUrl& url);

// The link as a reason writes it: scheme, host, port and path only, escaped and cut as any outside
// text. A user name and password, a query or a fragment may carry secrets (?access_token=…), so
// none of them is ever written out.
QString ReasonLink(const QUrl& url);
// The same link, not yet escaped: for finding the link inside a longer text, such as Qt's error
// text, before that text is escaped whole.
QString BareLink(const QUrl& url);
