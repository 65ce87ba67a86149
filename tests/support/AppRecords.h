#pragma once

#include "records/AppModels.h"

#include <QString>
#include <QStringList>

#include <vector>

// Records for tests, filled the way the catalog would fill them.

// An installed DAT module whose program is /opt/parvel/<id>/run.
LocalAppModel Installed(const QString& id, const QString& name = QString(), const QString& version = QString());
// A published module whose page is https://parvel-dalvex.example/<id>.
AvailableAppModel Available(const QString& id, const QString& name = QString(), const QString& version = QString(),
                            const QString& family = QStringLiteral("Parvel-III"));
// "id|family|version" entries as published modules named after their ids.
std::vector<AvailableAppModel> AvailableApps(const QStringList& entries);
