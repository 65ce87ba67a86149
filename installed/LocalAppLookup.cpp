#include "installed/LocalAppLookup.h"

#include "installed/MachineRegistry.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QUrl>

#include <optional>

QIcon FileIcon(const QString& path)
{
    // A provider is costly to make and holds the icons it has handed out, so one serves them all.
    static const QFileIconProvider provider;
    // Windows' provider would give a missing file a generic icon; a row shows none instead.
    const QFileInfo file(path);
    return file.isFile() ? provider.icon(file) : QIcon();
}

namespace {

// A name of one path element that is neither "." nor "..".
bool IsPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QString WithSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The real paths of the folders that hold installation folders, while a whole catalog array is
// looked up: a suite's modules lie side by side, so their parent is resolved once, not per module.
std::optional<QHash<QString, QString>> realParents;

QString RealParent(const QString& parent)
{
    if (!realParents)
        return QFileInfo(parent).canonicalFilePath();
    const auto known = realParents->constFind(parent);
    if (known != realParents->constEnd())
        return *known;
    return *realParents->insert(parent, QFileInfo(parent).canonicalFilePath());
}

// The real path of an existing absolute folder. One whose last element is a plain name and no
// link is that name inside its parent's real path: one look at it instead of resolving every
// element again.
QString RealFolder(const QString& directory)
{
    const QFileInfo folder(directory);
    const QString name = folder.fileName();
    if (!IsPlainName(name) || folder.isSymLink())
        return folder.canonicalFilePath();
    const QString parent = RealParent(folder.path());
    return folder.isDir() && !parent.isEmpty() ? WithSlash(parent) + name : QString();
}

} // namespace

QString VersionKeyPath(const QJsonObject& app, const FamilyData& family)
{
    const QString folder = app.value(QLatin1String("reg_version_folder")).toString();
    return folder.isEmpty() ? family.regVersionPath : family.regVersionPath + QLatin1Char('\\') + folder;
}

QString ReadInstalledVersion(const QJsonObject& app, const FamilyData& family)
{
    return ReadMachineRegistryValue(VersionKeyPath(app, family), QStringLiteral("Version"));
}

QString ExecutablePath(const QJsonObject& app, const FamilyData& family)
{
    const QString directory =
        ReadMachineRegistryValue(family.regExePath, app.value(QLatin1String("reg_exe_key")).toString());
    const QString exeName = app.value(QLatin1String("exe_name")).toString();
    // The catalog comes from the network, the directory from an installer: only a file inside
    // that directory may start as a module, never one named by the catalog alone or one that
    // happens to lie in the working directory. A relative directory would be taken from the
    // working directory, so only an absolute one counts.
    if (directory.isEmpty() || QDir::isRelativePath(directory) || QDir::isAbsolutePath(exeName))
        return QString();
    // Compared and started by real paths, with every link and ".." resolved, so that a symbolic
    // link inside the directory cannot lead the start out of it after the check.
    // The usual case, a plain file name that is no link, is its own real name inside the real
    // folder: one look at the file (asked first whether it is a link, which tells all the rest)
    // instead of resolving its whole path again.
    if (IsPlainName(exeName)) {
        const QString folder = RealFolder(directory);
        if (folder.isEmpty())
            return QString();
        const QString path = WithSlash(folder) + exeName;
        const QFileInfo file(path);
        if (!file.isSymLink())
            return file.isFile() ? path : QString();
    }
    const QString folder = QFileInfo(directory).canonicalFilePath();
    const QString path = QFileInfo(QDir(directory).filePath(exeName)).canonicalFilePath();
    return !folder.isEmpty() && path.startsWith(WithSlash(folder)) && QFileInfo(path).isFile() ? path : QString();
}

bool HasLocalAppKeys(const QJsonObject& app)
{
    return HasBaseAppKeys(app) && HasKeys(app, {"reg_exe_key", "exe_name", "reg_version_folder"});
}

std::optional<LocalAppModel> ResolveLocalApp(const QJsonObject& app, const FamilySet& families)
{
    if (!HasLocalAppKeys(app))
        return std::nullopt;
    const auto family = families.find(app.value(QLatin1String("family")).toString());
    if (family == families.end())
        return std::nullopt;
    const MachineRegistrySnapshot registry;
    // Both registry reads come before the file test, for installed and missing modules alike.
    const QString version = ReadInstalledVersion(app, *family);
    const QString path = ExecutablePath(app, *family);
    if (path.isEmpty())
        return std::nullopt;

    LocalAppModel record;
    static_cast<BaseAppModel&>(record) = ReadBaseAppModel(app);
    record.exeUrl = QUrl::fromLocalFile(path);
    const QJsonValue linked = app.value(QLatin1String("linked_apps"));
    if (linked.isArray())
        record.linkedApps = ParseStringSet(linked.toArray());
    record.version = ParseVersion(version);
    return record;
}

std::vector<LocalAppModel> ParseLocalApps(const QJsonArray& apps, const FamilySet& families)
{
    // One look at the registry's sources for the whole array, however many values it reads, and
    // at each folder that holds installation folders.
    const MachineRegistrySnapshot registry;
    realParents.emplace();
    const auto forgetParents = qScopeGuard([] { realParents.reset(); });
    std::vector<LocalAppModel> records;
    records.reserve(apps.size());
    for (const QJsonValue& value : apps) {
        if (!value.isObject())
            continue;
        if (auto record = ResolveLocalApp(value.toObject(), families))
            records.push_back(std::move(*record));
    }
    return records;
}
