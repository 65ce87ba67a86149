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
    return provider.icon(QFileInfo(path));
}

QString VersionKeyPath(const QJsonObject& app, const FamilyData& family)
{
    const QString folder = app.value("reg_version_folder").toString();
    return folder.isEmpty() ? family.regVersionPath : family.regVersionPath + QLatin1Char('\\') + folder;
}

QString ReadInstalledVersion(const QJsonObject& app, const FamilyData& family)
{
    return ReadMachineRegistryValue(VersionKeyPath(app, family), QStringLiteral("Version"));
}

QString ExecutablePath(const QJsonObject& app, const FamilyData& family)
{
    const QString directory = ReadMachineRegistryValue(family.regExePath, app.value("reg_exe_key").toString());
    const QString exeName = app.value("exe_name").toString();
    // The catalog comes from the network, the directory from an installer: only a file inside
    // that directory may start as a module, never one named by the catalog alone or one that
    // happens to lie in the working directory. A relative directory would be taken from the
    // working directory, so only an absolute one counts.
    if (directory.isEmpty() || QDir::isRelativePath(directory) || QDir::isAbsolutePath(exeName))
        return QString();
    // Compared and started by real paths, with every link and ".." resolved, so that a symbolic
    // link inside the directory cannot lead the start out of it after the check.
    const QString folder = QFileInfo(directory).canonicalFilePath();
    const QString path = QFileInfo(QDir(directory).filePath(exeName)).canonicalFilePath();
    if (folder.isEmpty() || path.isEmpty())
        return QString();
    const QString inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(inside) ? path : QString();
}

bool HasLocalAppKeys(const QJsonObject& app)
{
    return HasBaseAppKeys(app) && app.contains("reg_exe_key") && app.contains("exe_name")
           && app.contains("reg_version_folder");
}

std::optional<LocalAppModel> ResolveLocalApp(const QJsonObject& app, const FamilySet& families)
{
    if (!HasLocalAppKeys(app))
        return std::nullopt;
    const auto family = families.find(app.value("family").toString());
    if (family == families.end())
        return std::nullopt;
    const MachineRegistrySnapshot registry;
    // Both registry reads come before the file test, for installed and missing modules alike.
    const QString version = ReadInstalledVersion(app, *family);
    const QString path = ExecutablePath(app, *family);
    // An empty path names no file; a directory named like the executable does not count.
    if (!QFileInfo(path).isFile())
        return std::nullopt;

    LocalAppModel record;
    static_cast<BaseAppModel&>(record) = ReadBaseAppModel(app);
    record.exeUrl = QUrl::fromLocalFile(path);
    record.icon = FileIcon(path);
    const QJsonValue linked = app.value("linked_apps");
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
