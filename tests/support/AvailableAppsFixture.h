#pragma once

#include "records/AppModels.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

// Catalog entries for update-information tests and a readable form of the records made from them.

// A complete catalog "apps" entry; its page is derived from the name.
QJsonObject AvailableAppJson(const QString& id, const QString& name, const QString& family,
                             const QString& version = "1.0.0.0");
// A catalog document holding these "apps" and any further members.
QByteArray CatalogBytes(const QJsonArray& apps, const QJsonObject& members = {});

// One line per record: id, name, page and the four version fields.
QStringList Describe(const std::vector<AvailableAppModel>& apps);
// The line of a record made from AvailableAppJson(id, name, ...) carrying this version text.
QString ExpectedApp(const QString& id, const QString& name, const QString& versionText);
