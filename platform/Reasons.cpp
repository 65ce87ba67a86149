#include "platform/Reasons.h"

Q_LOGGING_CATEGORY(NetworkReasons, "parvel.network", QtWarningMsg)
Q_LOGGING_CATEGORY(CatalogReasons, "parvel.catalog", QtWarningMsg)
Q_LOGGING_CATEGORY(RegistryReasons, "parvel.registry", QtWarningMsg)
