/*
 * Shortens a path to at most 49 characters: 32 of file name, a dash and 16 hash digits.
 */
#include "platform/InstanceFolder.h"

#include <QCryptographicHash>
#include <QFileInfo>

QString HashedSocketName(const QString& path)
{
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QFileInfo(path).fileName().left(32) + "-" + QString::fromLatin1(hash.left(16));
}
