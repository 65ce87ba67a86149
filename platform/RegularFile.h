#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The bytes of the regular file at `path` (a Qt resource counts as one) when it holds at most
// `maxSize` bytes; none for anything else. The file is opened without blocking and checked once
// open, so a FIFO, a device or a link to one put in its place is never read: it could block the
// hub or never end. When none, `reason` (if given) says why.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxSize, QString* reason = nullptr);
