#include "installed/MachineRegistry.h"

#include "installed/RegFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>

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

struct CachedRegFile
{
    qint64 size = 0;
    QDateTime modified;
    RegFile values;
};

// A file is parsed once and reused while its size and modification time stay the same, so a
// lookup over thousands of modules costs one parse. A file that cannot be read counts as empty
// and is not remembered, so it is read again once it becomes readable.
const RegFile& ParsedRegFile(const QString& path)
{
    static QHash<QString, CachedRegFile> cache;
    static const RegFile unreadable;
    const QFileInfo info(path);
    const auto cached = cache.constFind(path);
    if (cached != cache.constEnd() && cached->size == info.size() && cached->modified == info.lastModified())
        return cached->values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        cache.remove(path);
        return unreadable;
    }
    return cache.insert(path, {info.size(), info.lastModified(), ParseRegFile(file.readAll())})->values;
}

} // namespace

QString ReadMachineRegistryValue(const QString& keyPath, const QString& valueName)
{
    const QStringList files = RegistryFiles();
    for (auto path = files.crbegin(); path != files.crend(); ++path) {
        if (const auto value = ParsedRegFile(*path).Find(keyPath, valueName))
            return *value;
    }
    return QString();
}
