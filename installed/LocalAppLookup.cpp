#include "installed/LocalAppLookup.h"

#include "platform/MachineRegistry.h"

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

QString WithSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString VersionKeyPath(const QString& versionFolder, const FamilyData& family)
{
    return versionFolder.isEmpty() ? family.regVersionPath : family.regVersionPath + QLatin1Char('\\') + versionFolder;
}

QString ReadInstalledVersion(const QString& versionFolder, const FamilyData& family)
{
    return ReadMachineRegistryValue(VersionKeyPath(versionFolder, family), QStringLiteral("Version"));
}

QString ExecutablePath(const QString& exeKey, const QString& exeName, const FamilyData& family)
{
    const QString directory = ReadMachineRegistryValue(family.regExePath, exeKey);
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
    return !folder.isEmpty() && path.startsWith(WithSlash(folder)) && QFileInfo(path).isFile() ? path : QString();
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
    const auto text = [&app](const char* key) { return app.value(QLatin1String(key)).toString(); };
    const auto family = families.find(text("family"));
    if (family == families.end())
        return std::nullopt;
    const MachineRegistrySnapshot registry;
    // Both registry reads come before the file test, for installed and missing modules alike.
    const QString version = ReadInstalledVersion(text("reg_version_folder"), *family);
    const QString path = ExecutablePath(text("reg_exe_key"), text("exe_name"), *family);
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
    records.reserve(std::size_t(apps.size()));
    for (const QJsonValue& value : apps) {
        if (!value.isObject())
            continue;
        if (auto record = ResolveLocalApp(value.toObject(), families))
            records.push_back(std::move(*record));
    }
    return records;
}
