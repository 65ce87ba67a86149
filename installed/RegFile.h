#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include <optional>

// One value of a registry key: its case-folded name (empty for the default value "@") and its text.
struct RegValue
{
    QString name;
    QString text;
};
Q_DECLARE_TYPEINFO(RegValue, Q_MOVABLE_TYPE);

// The HKEY_LOCAL_MACHINE values of one registry export file (".reg").
struct RegFile
{
    // Where a key's values lie in `values`.
    struct Span
    {
        int first = 0;
        int count = 0;
    };

    // Case-folded key path below the hive -> its values; only keys that hold a value are here.
    QHash<QString, Span> keys;
    // The values of all keys in one array, each key's together and ordered by name, one per name:
    // a table per key would cost more than the one or two values that a module's key holds. Names
    // that repeat from key to key share one string.
    QVector<RegValue> values;

    // The value, compared without regard to letter case as the registry does; none when absent.
    std::optional<QString> Find(const QString& keyPath, const QString& valueName) const;
};

// The largest export file that is read; a larger one counts as unreadable. Far above a real export
// of the suite's keys (a few KB per module); parsing the worst file of that size, millions of
// distinct value names, takes about 1.2 GB for a moment.
inline constexpr qint64 MaxRegFileSize = qint64(64) << 20;

// Parses the bytes of a registry export: "Windows Registry Editor Version 5.00" in UTF-16LE
// (with a byte-order mark or, as some tools write it, without), or "REGEDIT4" in UTF-8. A NUL
// character ends a line. Reads string values (with the \\ and \"
// escapes) and dword values (as decimal text); lines ending in a backslash continue on the
// next one. Keys of other hives, deletions, other value types and malformed lines are skipped.
// A key given more than once holds the values of all its sections; of a value given more than
// once, the last counts. The text is decoded about `pieceBytes` bytes at a time, never cutting a
// line, so that a large export is not held whole in UTF-16 beside its bytes: a piece of the
// default size stays within memory that the allocator reuses rather than maps afresh.
RegFile ParseRegFile(const QByteArray& bytes, int pieceBytes = 16 * 1024);
