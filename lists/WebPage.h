#pragma once

#include <QUrl>

// Opens a web page in the default browser. The catalog, which may have been downloaded, decides
// these URLs, and a file: URL or a custom scheme could start a local program, so only http and
// https pages are opened; anything else is ignored as silently as a failed opening.
void OpenWebPage(const QUrl& url);
