#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// The HKEY_LOCAL_MACHINE values of one registry export file (".reg").
struct RegFile
{
    // Case-folded key path below the hive -> case-folded value name (empty for the default value
    // "@") -> its text.
    QHash<QString, QHash<QString, QString>> keys;

    // The value, compared without regard to letter case as the registry does; none when absent.
    std::optional<QString> Find(const QString& keyPath, const QString& valueName) const;
};

// The most the export files are read of in one lookup of the machine registry, all files together;
// far above the suite's keys (a few KB per module). A file that does not fit counts as empty.
inline constexpr qint64 MaxRegistryBytes = qint64(64) << 20;

// Parses the bytes of a registry export: "Windows Registry Editor Version 5.00" in UTF-16LE
// (with a byte-order mark or, as some tools write it, without), or "REGEDIT4" in UTF-8. A NUL
// character ends a line. Reads string values (with the \\ and \" escapes) and dword values (as
// decimal text); lines ending in a backslash continue on the next one. Keys of other hives,
// deletions, other value types and malformed lines are skipped. A key given more than once holds
// the values of all its sections; of a value given more than once, the last counts.
RegFile ParseRegFile(const QByteArray& bytes);
