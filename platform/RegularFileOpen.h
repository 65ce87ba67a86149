#pragma once

#include <QFile>
#include <QString>

// Opens `file` for reading on the regular file at `path`; false, leaving it closed and saying why
// in `reason`, for anything else. On Linux the check is made on the open descriptor, which is
// opened without blocking.
bool OpenRegularFile(const QString& path, QFile& file, QString& reason);
