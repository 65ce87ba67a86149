#pragma once

#include <QLoggingCategory>
#include <QString>

// Why something the hub fetched or read was not used, for administrators: each event is reported
// once, at warning level, through Qt's message system (QT_LOGGING_RULES switches them). Nothing is
// shown to the user and no log file is written.
Q_DECLARE_LOGGING_CATEGORY(NetworkReasons) // "parvel.network": downloads
Q_DECLARE_LOGGING_CATEGORY(CatalogReasons) // "parvel.catalog": the catalog and its cache file
Q_DECLARE_LOGGING_CATEGORY(RegistryReasons) // "parvel.registry": the registry stand-in's export files

// Text from outside (a server's reason phrase, a header value, a file name) made safe for a reason's
// line: control and directional characters are written as \u{XXXX}, so a terminal or a log viewer
// cannot be made to move, recolour or reorder the line, and the text is cut to MaxReasonTextLength
// characters, marked with "…".
QString ReasonText(const QString& outside);

inline constexpr int MaxReasonTextLength = 200;
