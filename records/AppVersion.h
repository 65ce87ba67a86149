#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// A module version as four signed fields; a position the text did not supply holds -1.
struct AppVersion
{
    qint32 major = 0;
    qint32 minor = -1;
    qint32 patch = -1;
    qint32 build = -1;

    bool IsValid() const;
    QString ToString() const;
};

bool operator<(const AppVersion& left, const AppVersion& right);
bool operator==(const AppVersion& left, const AppVersion& right);

// Splits a two-digit year prefix ("24.0512") into year, month and day parts ("2024", "05", "12").
QStringList ExpandDateVersion(QStringList parts);
AppVersion ParseVersion(const QString& text);
