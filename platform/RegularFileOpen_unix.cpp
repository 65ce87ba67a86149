/*
 * Opens the path first and then checks the descriptor with fstat, so the file checked is the file
 * read even if the path is replaced in between.
 */
#include "platform/RegularFileOpen.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool OpenRegularFile(const QString& path, QFile& file, QString& reason)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        // From a successful open on, `file` owns the descriptor and closes it.
        reason = QStringLiteral("not a regular file");
    } else if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
    } else {
        return true;
    }
    ::close(descriptor);
    return false;
}
