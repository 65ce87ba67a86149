#include "records/RegularFileOpen.h"

#include <QFileInfo>

bool OpenRegularFile(const QString& path, QFile& file)
{
    // Pipes and devices (\\.\pipe\..., CON) are no files to Qt on Windows.
    if (!QFileInfo(path).isFile())
        return false;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}
