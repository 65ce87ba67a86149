#include "platform/MachineRegistry.h"

#include "platform/Reasons.h"
#include "platform/RegFile.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QVector>

#include <optional>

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

// How many unread files a lookup names; the others are counted in one line, so that a folder of
// thousands gives no thousands of lines at every lookup.
constexpr int MaxNamedUnreadFiles = 5;

// The parsed files in override order. A file that cannot be read, or that would take the bytes
// read so far beyond MaxRegistryBytes, counts as empty, and why is reported.
QVector<RegFile> ReadRegistryFiles()
{
    QVector<RegFile> files;
    qint64 budget = MaxRegistryBytes;
    int unread = 0;
    for (const QString& path : RegistryFiles()) {
        QString reason;
        const std::optional<QByteArray> bytes = ReadRegularFile(path, budget, &reason);
        if (bytes)
            budget -= bytes->size();
        else if (++unread <= MaxNamedUnreadFiles)
            qCWarning(RegistryReasons, "Registry export %s not read: %s", qUtf8Printable(ReasonText(path)),
                      qUtf8Printable(reason));
        files << (bytes ? ParseRegFile(*bytes) : RegFile());
    }
    if (unread > MaxNamedUnreadFiles)
        qCWarning(RegistryReasons, "%d more registry exports not read", unread - MaxNamedUnreadFiles);
    return files;
}

// The sources of the outermost snapshot while it lives.
std::optional<QVector<RegFile>> snapshot;

} // namespace

QString ReadMachineRegistryValue(const QString& keyPath, const QString& valueName)
{
    const QVector<RegFile> files = snapshot ? *snapshot : ReadRegistryFiles();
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
    snapshot = ReadRegistryFiles();
    outermost = true;
}

MachineRegistrySnapshot::~MachineRegistrySnapshot()
{
    if (outermost)
        snapshot.reset();
}
