#include "installed/LocalAppLookup.h"

#include "installed/MachineRegistry.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QStringBuilder>
#include <QUrl>

#include <future>
#include <initializer_list>
#include <iterator>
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

// The path of `name` inside `folder`, made at its exact length: the record keeps it for as long as
// the list shows the module.
QString PathIn(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder % name;
    return folder % QLatin1Char('/') % name;
}

// The catalog keys of an installed module, in the order the lookup reads them: all but the last
// must be present.
enum LocalAppKey
{
    AppId,
    AppName,
    Family,
    Tooltip,
    ExeKey,
    ExeName,
    VersionFolder,
    LinkedApps
};
// The first four are read as the base fields of every module record.
const std::initializer_list<QLatin1String> LocalAppKeys = {QLatin1String("app_id"),
                                                           QLatin1String("app_name"),
                                                           QLatin1String("family"),
                                                           QLatin1String("tooltip"),
                                                           QLatin1String("reg_exe_key"),
                                                           QLatin1String("exe_name"),
                                                           QLatin1String("reg_version_folder"),
                                                           QLatin1String("linked_apps")};
constexpr int RequiredLocalAppKeys = LinkedApps;

// What is remembered while a whole catalog array is looked up: the real paths of the folders that
// hold installation folders (a suite's modules lie side by side, so their parent is resolved once,
// not per module) and the names of linked modules, which many modules repeat.
struct ArrayMemo
{
    QHash<QString, QString> realParents;
    QSet<QString> names;
};
thread_local std::optional<ArrayMemo> arrayMemo;

// The length from which an array is looked up on two threads.
constexpr int ParallelLookupSize = 256;

QString RealParent(const QString& parent)
{
    if (!arrayMemo)
        return QFileInfo(parent).canonicalFilePath();
    QHash<QString, QString>& known = arrayMemo->realParents;
    const auto found = known.constFind(parent);
    if (found != known.constEnd())
        return *found;
    return *known.insert(parent, QFileInfo(parent).canonicalFilePath());
}

QString SharedName(const QString& name)
{
    return arrayMemo ? *arrayMemo->names.insert(name) : name;
}

// The real path of an existing absolute folder. One whose last element is a plain name and no
// link is that name inside its parent's real path: one look at it instead of resolving every
// element again.
QString RealFolder(const QFileInfo& folder)
{
    const QString name = folder.fileName();
    if (!IsPlainName(name) || folder.isSymLink())
        return folder.canonicalFilePath();
    const QString parent = RealParent(folder.path());
    return folder.isDir() && !parent.isEmpty() ? PathIn(parent, name) : QString();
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
    const QFileInfo directoryInfo(directory);
    if (directory.isEmpty() || directoryInfo.isRelative() || QDir::isAbsolutePath(exeName))
        return QString();
    // Compared and started by real paths, with every link and ".." resolved, so that a symbolic
    // link inside the directory cannot lead the start out of it after the check.
    // The usual case, a plain file name that is no link, is its own real name inside the real
    // folder: one look at the file (asked first whether it is a link, which tells all the rest)
    // instead of resolving its whole path again.
    if (IsPlainName(exeName)) {
        const QString folder = RealFolder(directoryInfo);
        if (folder.isEmpty())
            return QString();
        const QString path = PathIn(folder, exeName);
        const QFileInfo file(path);
        if (!file.isSymLink())
            return file.isFile() ? path : QString();
    }
    const QString folder = directoryInfo.canonicalFilePath();
    const QString path = QFileInfo(QDir(directory).filePath(exeName)).canonicalFilePath();
    return !folder.isEmpty() && path.startsWith(WithSlash(folder)) && QFileInfo(path).isFile() ? path : QString();
}

std::optional<LocalAppModel> ResolveLocalApp(const QJsonObject& app, const FamilySet& families)
{
    // Every key the lookup reads, each looked up once.
    const std::vector<QJsonValue> values = ValuesOf(app, LocalAppKeys);
    if (!HasValues(values, RequiredLocalAppKeys))
        return std::nullopt;
    const auto text = [&values](LocalAppKey key) { return values[key].toString(); };
    const auto family = families.find(text(Family));
    if (family == families.end())
        return std::nullopt;
    const MachineRegistrySnapshot registry;
    // Both registry reads come before the file test, for installed and missing modules alike.
    const QString version = ReadInstalledVersion(text(VersionFolder), *family);
    const QString path = ExecutablePath(text(ExeKey), text(ExeName), *family);
    if (path.isEmpty())
        return std::nullopt;

    LocalAppModel record;
    static_cast<BaseAppModel&>(record) = ReadBaseAppModel(values);
    // The family's name is shared with the family's record, as linked modules' names are among the
    // modules of one array, rather than held once per module.
    record.family = family->family;
    record.exeUrl = QUrl::fromLocalFile(path);
    if (values[LinkedApps].isArray()) {
        for (const QJsonValue& linked : values[LinkedApps].toArray())
            record.linkedApps.insert(SharedName(linked.toString()));
    }
    record.version = ParseVersion(version);
    return record;
}

namespace {

// Appends the installed modules among the array's elements [begin, end) to `records`, in the
// array's order. Each thread that looks up a part of an array keeps its own memory of it.
void ResolveRange(const QJsonArray& apps, int begin, int end, const FamilySet& families,
                  std::vector<LocalAppModel>& records)
{
    arrayMemo.emplace();
    const auto forget = qScopeGuard([] { arrayMemo.reset(); });
    for (int i = begin; i < end; ++i) {
        const QJsonValue value = apps.at(i);
        if (!value.isObject())
            continue;
        if (auto record = ResolveLocalApp(value.toObject(), families))
            records.push_back(std::move(*record));
    }
}

} // namespace

std::vector<LocalAppModel> ParseLocalApps(const QJsonArray& apps, const FamilySet& families)
{
    // One look at the registry's sources for the whole array, however many values it reads.
    const MachineRegistrySnapshot registry;
    std::vector<LocalAppModel> records;
    records.reserve(std::size_t(apps.size()));
    // A long array is looked up in two halves at once, the second on a thread of its own: the
    // lookup of each module is independent, and mostly waits on the file system or makes strings.
    // A short one is not worth a thread.
    if (apps.size() < ParallelLookupSize) {
        ResolveRange(apps, 0, apps.size(), families, records);
        return records;
    }
    const int half = apps.size() / 2;
    auto secondHalf = std::async(std::launch::async | std::launch::deferred, [&apps, &families, half] {
        std::vector<LocalAppModel> rest;
        rest.reserve(std::size_t(apps.size() - half));
        ResolveRange(apps, half, apps.size(), families, rest);
        return rest;
    });
    ResolveRange(apps, 0, half, families, records);
    std::vector<LocalAppModel> rest = secondHalf.get();
    std::move(rest.begin(), rest.end(), std::back_inserter(records));
    return records;
}
