/*
 * Checks how installed modules are found from JSON entries, a registry and files on disk.
 * initTestCase builds a file tree in a temporary directory, describes it in a registry file and
 * makes that the machine registry; the lookup tests share this state and a family set of one
 * element. App() gives an entry that resolves against the tree, and data rows change a member of
 * it, so a different result can be traced to that member. The last test swaps in a registry made
 * from the built-in catalog and puts the shared one back at its end.
 */
#include "support/MachineSetup.h"
#include "support/RegFixture.h"
#include "support/TestEnvironment.h"

#include "catalog/Catalog.h"
#include "installed/LocalAppLookup.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

// Needed so that AppVersion can be a column of a data table and be read with QFETCH. It has to
// stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(AppVersion)

namespace {

// The same constants build the family set and the registry fixture, so the lookup and its data
// cannot drift apart.
const QString Family = QStringLiteral("Parvel-III");
const QString VersionPath = QStringLiteral("SOFTWARE\\Parvel");
// Directories are values under this key, versions lie in subkeys of VersionPath: "Frame" is a
// value name here and a subkey name there.
const QString ExePath = QStringLiteral("SOFTWARE\\Parvel\\Paths");

// A complete module entry of the test family; `changes` replace or add members.
QJsonObject App(const QJsonObject& changes = {})
{
    // With the shared fixture these members lead to install/frame/Frame.exe and version 3.00.3428.
    QJsonObject app{
        {"family", Family},
        {"app_id", "frame"},
        {"app_name", QStringLiteral("Каркас")},
        {"tooltip", QStringLiteral("Расчёт каркасов")},
        {"reg_version_folder", "Frame"},
        {"reg_exe_key", "Frame"},
        {"exe_name", "Frame.exe"},
        {"linked_apps", QJsonArray{"graph", "report"}},
    };
    // insert replaces the value of a key that is already there, so a changed exe_name leaves the
    // other members as above.
    for (auto member = changes.begin(); member != changes.end(); ++member)
        app.insert(member.key(), member.value());
    return app;
}

// Drops the member altogether, which is not the same as an empty string: an entry without
// reg_version_folder is left out, while one whose folder is empty resolves.
QJsonObject AppWithout(const QString& key)
{
    QJsonObject app = App();
    app.remove(key);
    return app;
}

// Creates the parent folders first, since QFile does not. The result of mkpath is not looked at,
// because open fails and gives false when the folder is missing.
bool MakeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("MZ") == 2;
}

// Keeps the order of the records, so one comparison of lists checks both which modules came back
// and in what order.
QStringList Ids(const std::vector<LocalAppModel>& records)
{
    QStringList ids;
    for (const LocalAppModel& record : records)
        ids << record.appId;
    return ids;
}

} // namespace

// Qt Test runs initTestCase first, then the tests in the order declared, then cleanupTestCase. A
// slot ending in _data is no test of its own but fills the rows for the test of the same name.
class TestInstalled : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void resolvesAnInstalledModule();
    void findsTheExecutableInsideTheDirectory_data();
    void findsTheExecutableInsideTheDirectory();
    void leavesModulesOut_data();
    void leavesModulesOut();
    void readsTheInstalledVersion_data();
    void readsTheInstalledVersion();
    void linksAppsOnlyFromAnArray_data();
    void linksAppsOnlyFromAnArray();
    void keepsTheOrderOfTheArray_data();
    void keepsTheOrderOfTheArray();
    void catalogResolvesTheModulesWhoseFilesExist();

private:
    // QTemporaryDir::filePath joins the text without cleaning it, so a path with ".." reaches the
    // registry fixture with the dots still in it.
    QString Path(const QString& relative) const { return root.filePath(relative); }

    QTemporaryDir root;
    QString workingDirectory;
    FamilySet families;
};

void TestInstalled::initTestCase()
{
    QVERIFY(root.isValid());
    // Order in the braces: family name, key of the directories, key of the versions. The last two
    // are both strings, so the compiler would not notice a swap.
    families = {{Family, ExePath, VersionPath}};
    for (const char* file : {"install/frame/Frame.exe", "install/frame/sub/Tool.exe", "outside.exe", "cwd/Frame.exe",
                             "cwd/relative/Frame.exe"})
        QVERIFY(MakeFile(Path(file)));
    // A folder with an executable's name, for the row that must find no file although the path
    // exists.
    QVERIFY(QDir().mkpath(Path("install/dir/Frame.exe")));
#ifndef Q_OS_WIN
    // Symbolic links inside the installation directory: to a file beside them, to a file outside,
    // and to a folder outside, through which ".." leads out although the text stays inside. (On
    // Windows Qt makes shell shortcuts instead, which the file system does not follow.)
    QVERIFY(MakeFile(Path("elsewhere/Prog.exe")));
    QVERIFY(QDir().mkpath(Path("elsewhere/deeper")));
    // QFile::link takes the target first and the name of the new link second.
    QVERIFY(QFile::link(Path("install/frame/Frame.exe"), Path("install/frame/Inner.exe")));
    QVERIFY(QFile::link(Path("outside.exe"), Path("install/frame/Out.exe")));
    // The file system reads away/../Prog.exe as elsewhere/Prog.exe, because ".." starts from the
    // link's target; cleaning the text alone would give install/frame/Prog.exe.
    QVERIFY(QFile::link(Path("elsewhere/deeper"), Path("install/frame/away")));
    // Here the installation directory itself is a link; with install-link, a folder above it is.
    // Both lead to install/frame.
    QVERIFY(QFile::link(Path("install/frame"), Path("install/linked")));
    QVERIFY(QFile::link(Path("install"), Path("install-link")));
    // A folder named like a Windows installation directory, which on Linux is a relative path.
    QVERIFY(MakeFile(Path("cwd/C:\\Program Files\\Parvel/Frame.exe")));
#endif

    // Value writes under the key named last, which is why "Version" can appear twice: once for the
    // family and once for its Frame subkey.
    QVERIFY(RegFixture()
                .Key(VersionPath)
                .Value("Version", "24.0512")
                .Key(VersionPath + "\\Frame")
                .Value("Version", "3.00.3428")
                .Key(ExePath)
                .Value("Frame", Path("install/frame"))
                .Value("Dir", Path("install/dir"))
                .Value("Relative", "relative")
                .Value("WindowsStyle", "C:\\Program Files\\Parvel")
                .Value("Linked", Path("install/linked"))
                .Value("UnderLinkedParent", Path("install-link/frame"))
                .Value("DotDotInParent", Path("install/dir/../frame"))
                .Value("Empty", "")
                .Write(Path("registry/lookup.reg")));
    QVERIFY(UseMachineRegistry(Path("registry/lookup.reg")));

    // A file of the executable's name lies in the working directory, for the cases where the
    // registry names no directory.
    workingDirectory = QDir::currentPath();
    // From here on a relative path starts at cwd, where Frame.exe and relative/Frame.exe exist. A
    // lookup that let a relative directory through would find a file, and its row would fail.
    QVERIFY(QDir::setCurrent(Path("cwd")));
}

void TestInstalled::cleanupTestCase()
{
    // Leaves the temporary tree before it is deleted, as some systems do not remove a directory in
    // use.
    QDir::setCurrent(workingDirectory);
    ClearMachineRegistry();
}

void TestInstalled::resolvesAnInstalledModule()
{
    const auto record = ResolveLocalApp(App(), families);
    QVERIFY(record.has_value());
    QCOMPARE(record->appId, QStringLiteral("frame"));
    QCOMPARE(record->appName, QStringLiteral("Каркас"));
    QCOMPARE(record->family, Family);
    QCOMPARE(record->tooltip, QStringLiteral("Расчёт каркасов"));
    QCOMPARE(record->exeUrl, QUrl::fromLocalFile(Path("install/frame/Frame.exe")));
    QVERIFY(record->exeUrl.isLocalFile());
    QCOMPARE(record->linkedApps, (std::set<QString>{"graph", "report"}));
    // Three numbers fill the last three positions and leave the first at 0.
    QCOMPARE(record->version, (AppVersion{0, 3, 0, 3428}));
    QVERIFY(!record->isFavorite);
}

void TestInstalled::findsTheExecutableInsideTheDirectory_data()
{
    QTest::addColumn<QJsonObject>("app");
    QTest::addColumn<QString>("expected");

    QTest::newRow("file in the directory") << App() << Path("install/frame/Frame.exe");
    QTest::newRow("file in a subfolder") << App({{"exe_name", "sub/Tool.exe"}}) << Path("install/frame/sub/Tool.exe");
    // sub/.. leads back to install/frame, so dots alone are no reason to refuse a path.
    QTest::newRow("dot-dot that stays inside")
        << App({{"exe_name", "sub/../Frame.exe"}}) << Path("install/frame/Frame.exe");
    QTest::newRow("directory with dot-dot above it")
        << App({{"reg_exe_key", "DotDotInParent"}}) << Path("install/frame/Frame.exe");
#ifndef Q_OS_WIN
    QTest::newRow("link to a file inside") << App({{"exe_name", "Inner.exe"}}) << Path("install/frame/Frame.exe");
    QTest::newRow("directory value that is a link")
        << App({{"reg_exe_key", "Linked"}}) << Path("install/frame/Frame.exe");
    QTest::newRow("directory under a linked parent")
        << App({{"reg_exe_key", "UnderLinkedParent"}}) << Path("install/frame/Frame.exe");
#endif
}

void TestInstalled::findsTheExecutableInsideTheDirectory()
{
    QFETCH(QJsonObject, app);
    QFETCH(QString, expected);

    // The path that is started is the real one that was checked, not the text that led to it.
    const auto record = ResolveLocalApp(app, families);
    QVERIFY(record.has_value());
    // canonicalFilePath also resolves links above the tree, for systems where the temporary
    // directory is itself reached through one. For Inner.exe the expected path is the target,
    // Frame.exe, not the link.
    QCOMPARE(record->exeUrl.toLocalFile(), QFileInfo(expected).canonicalFilePath());
}

void TestInstalled::leavesModulesOut_data()
{
    QTest::addColumn<QJsonObject>("app");

    // linked_apps is not in this list: a module without it still resolves, as
    // linksAppsOnlyFromAnArray checks.
    for (const char* key : {"app_id", "app_name", "family", "tooltip", "reg_exe_key", "exe_name", "reg_version_folder"})
        QTest::addRow("no %s", key) << AppWithout(key);
    QTest::newRow("unknown family") << App({{"family", "Other"}});
    QTest::newRow("family in another letter case") << App({{"family", Family.toLower()}});
    QTest::newRow("no such executable") << App({{"exe_name", "Absent.exe"}});
    QTest::newRow("directory named like the executable") << App({{"reg_exe_key", "Dir"}});
    // The files these would name exist: outside the directory, or in the working directory.
    QTest::newRow("absolute exe_name") << App({{"exe_name", Path("outside.exe")}});
    // Refused for being absolute, although it is the very file that "Frame.exe" would find.
    QTest::newRow("absolute exe_name inside the directory") << App({{"exe_name", Path("install/frame/Frame.exe")}});
    // Two levels up from install/frame is the root of the tree, where outside.exe exists, so a
    // missing file cannot be the reason for the refusal.
    QTest::newRow("exe_name leaving the directory") << App({{"exe_name", "../../outside.exe"}});
    QTest::newRow("no directory value") << App({{"reg_exe_key", "Missing"}});
    QTest::newRow("empty directory value") << App({{"reg_exe_key", "Empty"}});
    QTest::newRow("relative directory, found in the working directory") << App({{"reg_exe_key", "Relative"}});
    // The path exists and does not leave the directory, but it is a folder and not a file.
    QTest::newRow("exe_name naming the directory itself") << App({{"exe_name", "."}});
#ifndef Q_OS_WIN
    QTest::newRow("Windows-style directory, relative here") << App({{"reg_exe_key", "WindowsStyle"}});
    QTest::newRow("link to a file outside") << App({{"exe_name", "Out.exe"}});
    QTest::newRow("dot-dot after a link that leads out") << App({{"exe_name", "away/../Prog.exe"}});
#endif
}

void TestInstalled::leavesModulesOut()
{
    QFETCH(QJsonObject, app);

    QVERIFY(!ResolveLocalApp(app, families).has_value());
}

void TestInstalled::readsTheInstalledVersion_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<AppVersion>("expected");

    QTest::newRow("subkey of the family") << "Frame" << VersionPath + "\\Frame" << AppVersion{0, 3, 0, 3428};
    // 24.0512 is read as a date: 24 becomes the year 2024, and 0512 is split into month 5 and day
    // 12.
    QTest::newRow("empty folder reads the family key") << "" << VersionPath << AppVersion{0, 2024, 5, 12};
    // A module with no version in the registry still counts as installed; the positions after the
    // first are then -1.
    QTest::newRow("no Version value") << "Unversioned" << VersionPath + "\\Unversioned" << AppVersion{0, -1, -1, -1};
}

void TestInstalled::readsTheInstalledVersion()
{
    QFETCH(QString, folder);
    QFETCH(QString, keyPath);
    QFETCH(AppVersion, expected);

    const QJsonObject app = App({{"reg_version_folder", folder}});
    // Checks the key text on its own: an empty folder must give the family key with no backslash
    // at its end.
    QCOMPARE(VersionKeyPath(folder, *families.begin()), keyPath);
    const auto record = ResolveLocalApp(app, families);
    QVERIFY(record.has_value());
    QCOMPARE(record->version, expected);
}

void TestInstalled::linksAppsOnlyFromAnArray_data()
{
    QTest::addColumn<QJsonObject>("app");
    QTest::addColumn<QStringList>("expected");

    // The repeated "report" is stored once, and the set hands the ids back sorted, hence graph
    // before report.
    QTest::newRow("array") << App({{"linked_apps", QJsonArray{"report", "graph", "report"}}})
                           << QStringList{"graph", "report"};
    // A lone string is not taken for a list of one; the module resolves with no linked apps.
    QTest::newRow("string") << App({{"linked_apps", "graph"}}) << QStringList{};
    QTest::newRow("missing") << AppWithout("linked_apps") << QStringList{};
}

void TestInstalled::linksAppsOnlyFromAnArray()
{
    QFETCH(QJsonObject, app);
    QFETCH(QStringList, expected);

    const auto record = ResolveLocalApp(app, families);
    QVERIFY(record.has_value());
    QCOMPARE(QStringList(record->linkedApps.begin(), record->linkedApps.end()), expected);
}

void TestInstalled::keepsTheOrderOfTheArray_data()
{
    QTest::addColumn<int>("repeats");

    QTest::newRow("short array") << 1;
    // Long enough to be looked up in two halves at once, with an odd number of elements.
    QTest::newRow("long array") << 61;
}

void TestInstalled::keepsTheOrderOfTheArray()
{
    QFETCH(int, repeats);

    QJsonArray apps;
    QStringList expected;
    for (int i = 0; i < repeats; ++i) {
        const QString n = QString::number(i);
        // Each round adds seven elements, of which three resolve. The number and the string are
        // not objects, "stranger" has an unknown family and "absent" has no file. With 61 rounds
        // that is 427 elements and 183 records, and the round number in the ids makes a swap
        // between rounds visible.
        for (const QJsonValue& value : QJsonArray{
                 5,
                 App({{"app_id", "tool" + n}, {"exe_name", "sub/Tool.exe"}}),
                 App({{"app_id", "stranger" + n}, {"family", "Other"}}),
                 "frame",
                 App({{"app_id", "frame" + n}}),
                 App({{"app_id", "absent" + n}, {"exe_name", "Absent.exe"}}),
                 App({{"app_id", "again" + n}, {"exe_name", "sub/Tool.exe"}}),
             })
            apps.append(value);
        expected << "tool" + n << "frame" + n << "again" + n;
    }
    const std::vector<LocalAppModel> records = ParseLocalApps(apps, families);
    QCOMPARE(Ids(records), expected);
    for (const LocalAppModel& record : records) {
        QCOMPARE(record.family, Family);
        QCOMPARE(record.linkedApps, (std::set<QString>{"graph", "report"}));
    }
    // Without families no entry can be matched, so even the complete ones are left out.
    QVERIFY(ParseLocalApps(apps, {}).empty());
}

void TestInstalled::catalogResolvesTheModulesWhoseFilesExist()
{
    QFile resource(QStringLiteral(":/res/info.json"));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    const QJsonObject document = QJsonDocument::fromJson(resource.readAll()).object();
    const FamilySet catalogFamilies = ParseFamilies(document.value("families").toArray());

    // Every module of the built-in catalog is in the registry; every third one lacks its file.
    RegFixture reg;
    // Writes registry entries for one array of the catalog and collects the ids and versions that
    // should come back. A failed QVERIFY in here leaves only the lambda, so the test itself asks
    // for failures after both calls.
    const auto install = [&](const QString& arrayName, QStringList& expected, QList<AppVersion>& versions) {
        const QJsonArray apps = document.value(arrayName).toArray();
        for (int index = 0; index < apps.size(); ++index) {
            const QJsonObject app = apps.at(index).toObject();
            const auto family = catalogFamilies.find(app.value("family").toString());
            QVERIFY(family != catalogFamilies.end());
            const QString id = app.value("app_id").toString();
            const QString folder = Path("catalog/" + arrayName + "/" + id);
            // The index is the last number, so each module of an array has its own version and a
            // record paired with the wrong key shows up.
            const QString version = QStringLiteral("1.2.3.%1").arg(index);
            reg.Key(family->regExePath).Value(app.value("reg_exe_key").toString(), folder);
            reg.Key(family->regVersionPath + "\\" + app.value("reg_version_folder").toString())
                .Value("Version", version);
            // Indexes 1, 4, 7 and so on keep their registry entries but get no file and are not
            // expected back.
            if (index % 3 == 1)
                continue;
            QVERIFY(MakeFile(folder + "/" + app.value("exe_name").toString()));
            expected << id;
            versions << ParseVersion(version);
        }
    };
    QStringList expectedApps, expectedAdditional;
    QList<AppVersion> appVersions, additionalVersions;
    install("apps", expectedApps, appVersions);
    install("additional_apps", expectedAdditional, additionalVersions);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(reg.Write(Path("registry/catalog.reg"), RegEncoding::Utf8));
    QVERIFY(UseMachineRegistry(Path("registry/catalog.reg")));
    // Guards against a catalog so short that the comparisons below would prove little.
    QVERIFY(expectedApps.size() > 10);

    Catalog catalog;
    catalog.SetJson(document);
    const std::vector<LocalAppModel> installed = catalog.InstalledApps();
    QCOMPARE(Ids(installed), expectedApps);
    for (size_t index = 0; index < installed.size(); ++index)
        QCOMPARE(installed[index].version, appVersions.at(int(index)));
    const std::vector<LocalAppModel> additional = catalog.AdditionalApps();
    QCOMPARE(Ids(additional), expectedAdditional);
    for (size_t index = 0; index < additional.size(); ++index)
        QCOMPARE(additional[index].version, additionalVersions.at(int(index)));

    // The same catalog object must now find nothing, so it may not answer from the list it gave
    // before. Afterwards the shared registry is put back.
    ClearMachineRegistry();
    QVERIFY(catalog.InstalledApps().empty());
    QVERIFY(UseMachineRegistry(Path("registry/lookup.reg")));
}

// The moc output is included below because a class with Q_OBJECT is defined in this source file,
// not in a header.
PARVEL_TEST_MAIN(TestInstalled)
#include "test_installed.moc"
