#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// The HKEY_LOCAL_MACHINE values of one registry export file (".reg").
struct RegFile
{
    // Case-folded key path below the hive -> case-folded value name -> value text.
    // The default value ("@") has the empty name.
    QHash<QString, QHash<QString, QString>> keys;

    // The value, compared without regard to letter case as the registry does; none when absent.
    std::optional<QString> Find(const QString& keyPath, const QString& valueName) const;
};

// The largest export file that is read; a larger one counts as unreadable. Far above a real export
// of the suite's keys (a few KB per module), and parsing it stays within a few hundred MB.
inline constexpr qint64 MaxRegFileSize = qint64(64) << 20;

// Parses the bytes of a registry export: "Windows Registry Editor Version 5.00" in UTF-16LE
// (with a byte-order mark or, as some tools write it, without), or "REGEDIT4" in UTF-8. A NUL
// character ends a line. Reads string values (with the \\ and \"
// escapes) and dword values (as decimal text); lines ending in a backslash continue on the
// next one. Keys of other hives, deletions, other value types and malformed lines are skipped.
RegFile ParseRegFile(const QByteArray& bytes);
