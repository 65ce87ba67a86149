#include "platform/RegularFileOpen.h"

#include <QFileInfo>

bool OpenRegularFile(const QString& path, QFile& file, QString& reason)
{
    // Pipes and devices (\\.\pipe\..., CON) are no files to Qt on Windows.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        reason = QStringLiteral("not a regular file");
        return false;
    }
    file.setFileName(path);
    if (file.open(QIODevice::ReadOnly))
        return true;
    reason = file.errorString();
    return false;
}
