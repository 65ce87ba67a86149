#include "installed/LocalAppLookup.h"

#include "installed/MachineRegistry.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QUrl>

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
    const QString folder = QFileInfo(directory).canonicalFilePath();
    if (folder.isEmpty())
        return QString();
    const QString inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // The usual case, a plain file name that is no link, is its own real name inside the real
    // folder: one look at the file (asked first whether it is a link, which tells all the rest)
    // instead of resolving its whole path again.
    if (IsPlainName(exeName)) {
        const QString path = inside + exeName;
        const QFileInfo file(path);
        if (!file.isSymLink())
            return file.isFile() ? path : QString();
    }
    const QString path = QFileInfo(QDir(directory).filePath(exeName)).canonicalFilePath();
    return path.startsWith(inside) && QFileInfo(path).isFile() ? path : QString();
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
    // One look at the registry's sources for the whole array, however many values it reads.
    const MachineRegistrySnapshot registry;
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
