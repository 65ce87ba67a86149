#include "platform/RegularFile.h"

#include "platform/RegularFileOpen.h"

#include <QFile>

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxSize, QString* reason)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    const bool resource = path.startsWith(QLatin1Char(':'));
    QFile file(resource ? path : QString());
    QString openError;
    if (!(resource ? file.open(QIODevice::ReadOnly) : OpenRegularFile(path, file, openError)))
        return fail(resource ? file.errorString() : openError);
    const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(maxSize);
    if (file.size() > maxSize)
        return fail(tooLarge);
    // Read to the size measured and a byte more, rather than asking for the largest size at once;
    // a file that grew since it was measured is read on, but no further than the limit.
    QByteArray bytes = file.read(file.size() + 1);
    if (bytes.size() > file.size())
        bytes += file.read(maxSize + 1 - bytes.size());
    if (bytes.size() > maxSize)
        return fail(tooLarge);
    return bytes;
}
