#include "installed/MachineRegistry.h"

#include "installed/RegFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QVector>

#include <chrono>
#include <future>
#include <optional>

#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

// Without a Windows registry, HKEY_LOCAL_MACHINE is read from registry export files: the file
// or folder named by PARVELBIM_REGISTRY, else Parvel-Dalvex/registry.d in the XDG config folders.

namespace {

QStringList RegFilesIn(const QString& folder)
{
    const QDir dir(folder);
    QStringList paths;
    for (const QString& name : dir.entryList({QStringLiteral("*.reg")}, QDir::Files, QDir::Name))
        paths << dir.absoluteFilePath(name);
    return paths;
}

// The export files in override order: a value in a later file wins over the same value in an
// earlier one. XDG lists the user's config folder first, as the most important one, and the
// system folders after it in falling importance; so the folders are read in reverse, and a
// user's file overrides the system's. Inside a folder, files follow their names.
QStringList RegistryFiles()
{
    const QString named = qEnvironmentVariable("PARVELBIM_REGISTRY");
    if (!named.isEmpty())
        return QFileInfo(named).isDir() ? RegFilesIn(named) : QStringList{named};
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    QStringList files;
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder)
        files << RegFilesIn(*folder + QStringLiteral("/Parvel-Dalvex/registry.d"));
    return files;
}

// The bytes of a regular file of at most MaxRegFileSize bytes; none for anything else. Opened
// without blocking and checked on the open descriptor, so a FIFO, a device or a link to one put
// in the file's place is never read: it could block the hub or never end.
std::optional<QByteArray> ReadRegularFile(const QString& path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    QFile file;
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > MaxRegFileSize
        || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return std::nullopt;
    }
    // Read to the size measured and a byte more, rather than asking for the largest size at once,
    // which takes that much memory for the moment; a file that grew since it was measured is read
    // on, but no further than the limit.
    QByteArray bytes = file.read(status.st_size + 1);
    if (bytes.size() > status.st_size)
        bytes += file.read(MaxRegFileSize + 1 - bytes.size());
    if (bytes.size() > MaxRegFileSize)
        return std::nullopt;
    return bytes;
}

// The parsed files in override order; a file that cannot be read counts as empty.
QVector<RegFile> ReadRegistryFiles()
{
    QVector<RegFile> files;
    for (const QString& path : RegistryFiles()) {
        const std::optional<QByteArray> bytes = ReadRegularFile(path);
        files << (bytes ? ParseRegFile(*bytes) : RegFile());
    }
    return files;
}

// The sources of the outermost snapshot, read on a thread of their own from its start. Nothing else
// reads them meanwhile: every read waits for that thread's result.
std::optional<std::shared_future<QVector<RegFile>>> snapshot;
// The sources of the last snapshot as they are let go of.
std::future<void> release;

} // namespace

QString ReadMachineRegistryValue(const QString& keyPath, const QString& valueName)
{
    const QVector<RegFile> files = snapshot ? snapshot->get() : ReadRegistryFiles();
    for (auto file = files.crbegin(); file != files.crend(); ++file) {
        if (const auto value = file->Find(keyPath, valueName))
            return *value;
    }
    return QString();
}

MachineRegistrySnapshot::MachineRegistrySnapshot()
{
    if (snapshot)
        return;
    // Started at once where a thread can be had, else read at the first value.
    snapshot = std::async(std::launch::async | std::launch::deferred, ReadRegistryFiles).share();
    outermost = true;
}

MachineRegistrySnapshot::~MachineRegistrySnapshot()
{
    if (!outermost)
        return;
    // Let go of on a thread of their own, while the caller goes on: for a large export that takes
    // milliseconds, in the middle of building the window. One release at a time: the allocator's
    // first trim in a process is not safe beside another (under a sanitizer, that is the first
    // use of its own heap).
    if (release.valid())
        release.wait();
    release = std::async(std::launch::async | std::launch::deferred, [sources = std::move(*snapshot)]() mutable {
        sources = {};
#ifdef __GLIBC__
        // The parsed files were made on a thread of their own, in memory that the allocator keeps
        // for that thread; handed back now, the parse no longer adds to what the hub holds.
        malloc_trim(0);
#endif
    });
    snapshot.reset();
    if (release.wait_for(std::chrono::seconds(0)) == std::future_status::deferred)
        release.get();
}
