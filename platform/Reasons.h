#pragma once

#include <QLoggingCategory>

// Why something the hub fetched or read was not used, for administrators: each event is reported
// once, at warning level, through Qt's message system (QT_LOGGING_RULES switches them). Nothing is
// shown to the user and no log file is written.
Q_DECLARE_LOGGING_CATEGORY(NetworkReasons) // "parvel.network": downloads
Q_DECLARE_LOGGING_CATEGORY(CatalogReasons) // "parvel.catalog": the catalog and its cache file
Q_DECLARE_LOGGING_CATEGORY(RegistryReasons) // "parvel.registry": the registry stand-in's export files
