/*
 * Sets machine-wide policies, then checks both the values read back and what a real main window
 * does with them. Most window checks rest on a local HTTP server that counts requests by path, so
 * a policy is judged by which links were asked for and which were not. The cached catalog, the
 * server's replies and the policy have to be in place before the window is made, since it starts
 * loading by itself. Policies, settings and the cached catalog outlive a test, so they are reset
 * before each row. Two tests write policy files for Linux, and the last compares the Group Policy
 * templates with the names the hub reads.
 */
#include "app/Policies.h"
#include "app/TeamMainWindow.h"
#include "catalog/CatalogStorage.h"
#include "lists/AvailableAppsWidget.h"
#include "lists/InstalledAppsWidget.h"
#include "platform/MachinePolicy.h"
#include "support/CatalogFiles.h"
#include "support/CatalogMachine.h"
#include "support/HttpTestServer.h"
#include "support/MachineSetup.h"
#include "support/ReasonCapture.h"
#include "support/TestEnvironment.h"
#include "updates/AppsDataSource.h"

#include <QCheckBox>
#include <QDir>
#include <QDomDocument>
#include <QJsonDocument>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The built-in catalog with its links at `folder` on the server, under this header.
QByteArray CatalogAt(const HttpTestServer& server, const QString& folder, const QString& header)
{
    // Only the links and the header change, so the window still gets the built-in modules. An
    // empty folder puts the files at the server's root: "/info.json", "/products.xml" and
    // "/version.json".
    QJsonObject catalog = BuiltInCatalog();
    catalog.insert("json_link", server.Url(folder + "/info.json").toString());
    catalog.insert("parvelIII_link", server.Url(folder + "/products.xml").toString());
    catalog.insert("parvel_dat_link", server.Url(folder + "/version.json").toString());
    catalog.insert("header", header);
    return QJsonDocument(catalog).toJson();
}

} // namespace

// Machine-wide policies that an administrator sets: read as they are set, malformed ones ignored,
// and what they decide in the window.
class TestPolicies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before each row of a data-driven test, not once per function, so no row
    // sees the requests or policies of the row before it.
    void init();
    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row.
    void readsPolicies_data();
    void readsPolicies();
    void checkUpdatesPolicyDecides_data();
    void checkUpdatesPolicyDecides();
    void catalogLinkPolicyServesAMirror();
    void catalogLinkPolicyTrustsOnlyTheMirror_data();
    void catalogLinkPolicyTrustsOnlyTheMirror();
    void linuxReadsTheFirstSystemPolicyFile();
    void linuxPolicyFileEdges_data();
    void linuxPolicyFileEdges();
    void templatesDeclareWhatIsRead();

private:
    // Replaced by init for each row, so replies and request counts start afresh. The windows are
    // locals of the test functions and are gone before the server they talk to is replaced.
    std::unique_ptr<HttpTestServer> server;
};

void TestPolicies::initTestCase()
{
    // QSettings() finds its store by these two names, so they have to be set before init first
    // clears the settings.
    QCoreApplication::setOrganizationName("Parvel-Dalvex");
    QCoreApplication::setApplicationName("ParvelBIM");
    // Shorter than the 10 seconds the tests wait for a window, so a transfer that stalls can end
    // before that wait gives up.
    WebDataSource::SetTransferTimeout(3s);
}

void TestPolicies::init()
{
    // Resetting at the start also covers a failed test: QVERIFY and QCOMPARE return from the
    // function at once, so cleanup written at its end would be skipped.
    ClearMachinePolicies();
    QSettings().clear();
    QFile::remove(CachedCatalogFile());
    server = std::make_unique<HttpTestServer>();
}

void TestPolicies::readsPolicies_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value"); // invalid: not set
    // A word for the three states of the optional: "true", "false" or "unset". A policy of 0 and
    // no policy at all must not look the same.
    QTest::addColumn<QString>("checkUpdates");
    // Empty when no usable link is set. Each row sets one policy and compares both, so a value
    // that turned up under the other policy would show.
    QTest::addColumn<QString>("catalogLink");

    const QString CheckUpdates = CheckUpdatesPolicyName;
    const QString CatalogLink = CatalogLinkPolicyName;
    QTest::newRow("nothing set") << CheckUpdates << QVariant() << "unset"
                                 << "";
    QTest::newRow("updates off") << CheckUpdates << QVariant(0) << "false"
                                 << "";
    QTest::newRow("updates on") << CheckUpdates << QVariant(1) << "true"
                                << "";
    // Only 0 and 1 count. A 2 is not read as "on" but leaves the policy unset, just as a word
    // does.
    QTest::newRow("updates 2") << CheckUpdates << QVariant(2) << "unset"
                               << "";
    QTest::newRow("updates as a word") << CheckUpdates << QVariant("yes") << "unset"
                                       << "";
    QTest::newRow("https mirror") << CatalogLink << QVariant("https://mirror.example/parvel/info.json") << "unset"
                                  << "https://mirror.example/parvel/info.json";
    // In QSettings' INI format a bare comma splits a value into a list, so this link checks that a
    // value with one comes back whole, with its port and query.
    QTest::newRow("http mirror, query with a comma")
        << CatalogLink << QVariant("http://10.1.2.3:8080/info.json?a=1,2") << "unset"
        << "http://10.1.2.3:8080/info.json?a=1,2";
    // A well-formed URL is not enough: the rows accept http and https, while a file link counts as
    // no policy.
    QTest::newRow("file link") << CatalogLink << QVariant("file:///etc/passwd") << "unset"
                               << "";
    QTest::newRow("link without a host") << CatalogLink << QVariant("https://") << "unset"
                                         << "";
    QTest::newRow("empty link") << CatalogLink << QVariant("") << "unset"
                                << "";
}

void TestPolicies::readsPolicies()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(QString, checkUpdates);
    QFETCH(QString, catalogLink);

    // An invalid value writes nothing, so "nothing set" tests a policy that is absent, unlike
    // "empty link", where one is present but empty.
    if (value.isValid())
        SetMachinePolicy(name, value);
    const std::optional<bool> updates = CheckUpdatesPolicy();
    QCOMPARE(updates ? QString(*updates ? "true" : "false") : QString("unset"), checkUpdates);
    QCOMPARE(CatalogLinkPolicy().value_or(QUrl()).toString(), catalogLink);
}

void TestPolicies::checkUpdatesPolicyDecides_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<bool>("users");

    // Policy and user disagree in both rows, so the state of the box tells which of them decided.
    QTest::newRow("off for a user who checks") << 0 << true;
    QTest::newRow("on for a user who does not") << 1 << false;
}

// The policy decides and the box shows it, unchangeable; the user's own choice stays stored for
// when the policy goes.
void TestPolicies::checkUpdatesPolicyDecides()
{
    QFETCH(int, policy);
    QFETCH(bool, users);
    WriteCatalog(CatalogAt(*server, QString(), "Каталог"));
    // The catalog itself cannot be refreshed, so the window goes on with the cached one, whose
    // links lead to this server and make the update requests countable.
    server->SetReply("/info.json", 404, "");
    QSettings().setValue("checkUpdates", users);
    SetMachinePolicy(CheckUpdatesPolicyName, policy);
    {
        // The test never calls show: the window shows itself when it is ready, so the tests wait
        // for that before they look inside.
        TeamMainWindow window;
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 10000);
        auto* box = window.findChild<QCheckBox*>();
        QCOMPARE(box->isChecked(), policy == 1);
        QVERIFY(!box->isEnabled());
        // Only the "on" row has a request to wait for. In the "off" row nothing is expected, and
        // the fixed wait below is all the time a wrong request gets.
        if (policy == 1)
            QTRY_COMPARE(server->RequestCount("/version.json"), 1);
        // Time for a request the policy forbids, or a second one, which must not come.
        QTest::qWait(100);
        // The policy number doubles as the expected count: 0 means no request at all, 1 means
        // exactly one.
        QCOMPARE(server->RequestCount("/info.json"), policy);
        QCOMPARE(server->RequestCount("/products.xml"), policy);
    }
    // Read after the window has been destroyed, so a value it stored while running or closing
    // would be noticed here.
    QCOMPARE(QSettings().value("checkUpdates"), QVariant(users));

    // Without the policy the user's choice counts again.
    ClearMachinePolicies();
    TeamMainWindow window;
    QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 10000);
    // The box now shows the opposite of before: checked in the row with policy 0, unchecked in the
    // row with policy 1.
    QCOMPARE(window.findChild<QCheckBox*>()->isChecked(), users);
    QVERIFY(window.findChild<QCheckBox*>()->isEnabled());
}

// A closed network serves a copy of the catalog whose links point at the mirror: the refresh
// fetches it from the policy's link, never from the cached catalog's own, and both lists fill.
void TestPolicies::catalogLinkPolicyServesAMirror()
{
    const QJsonObject builtIn = BuiltInCatalog();
    // One module of the catalog is installed on the test machine, so that the installed lists have
    // something to show at the end.
    const QString installed = builtIn.value("apps").toArray().at(0).toObject().value("app_id").toString();
    // Declared before the window, so the folder with the installed module is removed only after
    // the window is gone.
    QTemporaryDir machine;
    const QString registry = InstallCatalogModules(builtIn, {installed}, machine.path());
    QVERIFY(!registry.isEmpty());
    QVERIFY(UseMachineRegistry(registry));
    // The two catalogs differ in header and folder: the header tells which one is shown, the
    // request counts tell whose links were followed.
    WriteCatalog(CatalogAt(*server, "/origin", "Каталог"));
    const QByteArray mirror = CatalogAt(*server, "/mirror", "Зеркало");
    server->SetReply("/mirror/info.json", 200, mirror, "application/json");
    server->SetReply("/mirror/products.xml", 200, "<Products><Product version=\"99.0.0\"/></Products>", "text/xml");
    server->SetReply("/mirror/version.json", 200, "{}", "application/json");
    SetMachinePolicy(CatalogLinkPolicyName, server->Url("/mirror/info.json").toString());

    TeamMainWindow window;
    QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 10000);
    // Compared without a retry: the mirror's catalog has to be in use by the time the window is
    // visible, not swapped in later.
    QCOMPARE(window.findChild<QLabel*>("headerLabel")->text(), QString("Зеркало"));
    QTRY_COMPARE(server->RequestCount("/mirror/version.json"), 1);
    // No wait here either, so this file must have been asked for by the time the request for
    // version.json is counted.
    QCOMPARE(server->RequestCount("/mirror/products.xml"), 1);
    QCOMPARE(server->RequestCount("/origin/info.json"), 0);
    QCOMPARE(server->RequestCount("/origin/version.json"), 0);
    QTRY_VERIFY(window.findChild<AvailableAppsWidget*>()->model()->rowCount() > 0);
    QStringList shown;
    // The window may hold several installed lists, so the ids are gathered from all of them; if
    // the module is absent, the failure prints what was found instead.
    for (auto* list : window.findChildren<InstalledAppsWidget*>()) {
        for (const LocalAppModel& app : list->Apps())
            shown << app.appId;
    }
    QVERIFY2(shown.contains(installed), qPrintable(shown.join(", ")));
}

void TestPolicies::catalogLinkPolicyTrustsOnlyTheMirror_data()
{
    QTest::addColumn<bool>("cached");
    // Without a cached file the hub starts from the built-in catalog; the other row gives it a
    // cached one whose links lead to "/origin" on the test server.
    QTest::newRow("first start, built-in catalog") << false;
    QTest::newRow("cached catalog from elsewhere") << true;
}

// A closed network's mirror that has not answered yet: the update files' links of any other catalog
// (the built-in one names the vendor's public hosts) are not asked for; the list shows the catalog's
// own versions until the mirror has answered once, and its links from then on.
void TestPolicies::catalogLinkPolicyTrustsOnlyTheMirror()
{
    QFETCH(bool, cached);
    if (cached)
        WriteCatalog(CatalogAt(*server, "/origin", "Каталог"));
    server->SetReply("/mirror/info.json", 503, "Service Unavailable");
    // The mirror could serve its update files at once, so a count of 0 for them below is the hub's
    // decision and not the result of a failed connection.
    server->SetReply("/mirror/products.xml", 200, "<Products><Product version=\"99.0.0\"/></Products>", "text/xml");
    server->SetReply("/mirror/version.json", 200, "{}", "application/json");
    // The link carries a query, which the logged line must leave out. The server counts the
    // request under its path alone.
    const QUrl mirror = server->Url("/mirror/info.json?key=secret");
    SetMachinePolicy(CatalogLinkPolicyName, mirror.toString());
    // The test server cannot count a request sent to another host. The log is the witness here: it
    // must hold one line, and that line must not name this host.
    const QUrl builtInXml(BuiltInCatalog().value("parvelIII_link").toString());

    {
        // Made before the window, so it also captures what is logged while the window is being
        // built.
        const ReasonCapture reasons;
        TeamMainWindow window;
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 10000);
        QTRY_VERIFY(window.findChild<AvailableAppsWidget*>()->model()->rowCount() > 0);
        // Requests that must not come cannot be waited for, so they get a fixed time to show up
        // before the counts are read.
        QTest::qWait(200);
        QCOMPARE(server->RequestCount("/mirror/info.json"), 1);
        QCOMPARE(server->RequestCount("/origin/products.xml"), 0);
        QCOMPARE(server->RequestCount("/origin/version.json"), 0);
        QCOMPARE(server->RequestCount("/mirror/products.xml"), 0);
        // Exactly one network line is expected, for the catalog's failed download. An attempt at
        // an update file that failed and was logged would add a second.
        const QStringList lines = reasons.Lines().filter(QRegularExpression("^parvel.network: "));
        QVERIFY2(lines.size() == 1, qPrintable(lines.join("\n")));
        QVERIFY2(lines.first().contains("Download of " + server->Url("/mirror/info.json").toString() + " failed"),
                 qPrintable(lines.first()));
        QVERIFY2(!lines.first().contains("secret") && !lines.first().contains(builtInXml.host()),
                 qPrintable(lines.first()));
    }

    // Same server, same policy, but the mirror answers now. The counts go on from the first
    // window, where "/mirror/products.xml" stood at 0, so the 1 below belongs to the second
    // window.
    server->SetReply("/mirror/info.json", 200, CatalogAt(*server, "/mirror", "Зеркало"), "application/json");
    TeamMainWindow window;
    QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 10000);
    QCOMPARE(window.findChild<QLabel*>("headerLabel")->text(), QString("Зеркало"));
    QTRY_COMPARE(server->RequestCount("/mirror/products.xml"), 1);
    QTRY_COMPARE(server->RequestCount("/mirror/version.json"), 1);
    QCOMPARE(server->RequestCount("/origin/products.xml"), 0);
}

// On Linux the policies are the first policy file among the system's config folders; the user's
// own folder, which the user can write, is never asked.
void TestPolicies::linuxReadsTheFirstSystemPolicyFile()
{
    if (QSysInfo::kernelType() == "winnt")
        QSKIP("Windows keeps the policies in the registry");
    QTemporaryDir dir;
    const auto write = [&dir](const QString& folder, int checkUpdates) {
        // The temporary QSettings writes its file when it is destroyed at the end of the
        // statement, so the policy is on disk before the next read.
        QSettings(dir.filePath(folder + "/Parvel-Dalvex/ParvelBIM-policy.conf"), QSettings::IniFormat)
            .setValue(CheckUpdatesPolicyName, checkUpdates);
    };
    const QByteArray folders = qgetenv("XDG_CONFIG_DIRS");
    const QByteArray home = qgetenv("XDG_CONFIG_HOME");
    // The environment belongs to the whole process. The guard puts it back even when a comparison
    // fails and returns early.
    const auto restore = qScopeGuard([folders, home] {
        qputenv("XDG_CONFIG_DIRS", folders);
        qputenv("XDG_CONFIG_HOME", home);
    });
    // Colon-separated, in order of precedence: "first" is asked before "second".
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath("first") + ":" + dir.filePath("second")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("user")));
    // The files appear in rising order of precedence. The user's 1 changes nothing, the 1 in
    // "first" later hides the 0 in "second". Three answers in one process also mean that the files
    // are read again on each call.
    write("user", 1);
    QCOMPARE(CheckUpdatesPolicy(), std::nullopt);
    write("second", 0);
    QCOMPARE(CheckUpdatesPolicy(), std::optional(false));
    write("first", 1);
    QCOMPARE(CheckUpdatesPolicy(), std::optional(true));
}

void TestPolicies::linuxPolicyFileEdges_data()
{
    QTest::addColumn<QString>("first"); // the first entry of XDG_CONFIG_DIRS, in the test's folder
    // The policy file there; the second entry's sets CheckUpdates=0, and counts only without the first.
    QTest::addColumn<QByteArray>("policies");
    QTest::addColumn<qint64>("size"); // the file padded with a comment to this size; 0: as it is
    QTest::addColumn<QString>("checkUpdates");
    QTest::addColumn<QString>("catalogLink");

    const QByteArray updatesOn = "[General]\nCheckUpdates=1\n";
    // The result tells which file was used: "true" is the first file's 1, "false" the second
    // file's 0, and "unset" means the first was chosen but gave no usable value.
    QTest::newRow("absolute entry") << "/first" << updatesOn << qint64(0) << "true"
                                    << "";
    // A relative entry would name a folder wherever the hub was started.
    QTest::newRow("relative entry ignored") << "first" << updatesOn << qint64(0) << "false"
                                            << "";
    QTest::newRow("at the size limit") << "/first" << updatesOn << MaxPolicyFileSize << "true"
                                       << "";
    // "unset" and not "false": a file that is too large is not read, yet it still counts as the
    // first one, so the second is not asked in its place.
    QTest::newRow("one byte over the size limit") << "/first" << updatesOn << MaxPolicyFileSize + 1 << "unset"
                                                  << "";
    // A ";" starts a comment in an INI file, unless the value is written in quotes.
    QTest::newRow("link with a semicolon, quoted")
        << "/first" << QByteArray("[General]\nCatalogLink=\"https://mirror.example/parvel;v=2/info.json\"\n")
        << qint64(0) << "unset"
        << "https://mirror.example/parvel;v=2/info.json";
    // What is left before the ";" is still a valid https link and is therefore accepted. In both
    // link rows checkUpdates stays "unset" although the second file sets it, so the files are not
    // merged.
    QTest::newRow("link with a semicolon, bare")
        << "/first" << QByteArray("[General]\nCatalogLink=https://mirror.example/parvel;v=2/info.json\n") << qint64(0)
        << "unset"
        << "https://mirror.example/parvel";
}

void TestPolicies::linuxPolicyFileEdges()
{
    if (QSysInfo::kernelType() == "winnt")
        QSKIP("Windows keeps the policies in the registry");
    QFETCH(QString, first);
    QFETCH(QByteArray, policies);
    QFETCH(qint64, size);
    QFETCH(QString, checkUpdates);
    QFETCH(QString, catalogLink);
    QTemporaryDir dir;
    const QByteArray folders = qgetenv("XDG_CONFIG_DIRS");
    const QString current = QDir::currentPath();
    // Declared after the temporary folder and so destroyed before it: the process leaves that
    // folder before it is removed.
    const auto restore = qScopeGuard([folders, current] {
        qputenv("XDG_CONFIG_DIRS", folders);
        QDir::setCurrent(current);
    });
    // From here the relative entry "first" names a folder that does exist and holds a policy file,
    // so it is passed over for being relative and not for being absent.
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString firstFolder = first.startsWith('/') ? dir.path() + first : first;
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(firstFolder + ":" + dir.filePath("second")));
    QSettings(dir.filePath("second/") + MachinePolicyFile, QSettings::IniFormat).setValue(CheckUpdatesPolicyName, 0);
    // Both spellings lead to the same file: "/first" loses its slash and "first" stays, so either
    // way the file lies in "first" inside the temporary folder.
    const QString path = dir.filePath(first.mid(first.startsWith('/') ? 1 : 0) + "/" + MachinePolicyFile);
    // QFile creates the file but not the folders above it.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One byte goes to the ";" and the rest to the filler. The 25 bytes of updatesOn plus 1 plus
    // (size - 26) give exactly the size asked for.
    if (size > 0)
        policies += ';' + QByteArray(int(size - policies.size() - 1), 'x');
    QCOMPARE(file.write(policies), qint64(policies.size()));
    // Closing flushes the buffer, so the read below sees the file at its full size.
    file.close();

    const std::optional<bool> updates = CheckUpdatesPolicy();
    QCOMPARE(updates ? QString(*updates ? "true" : "false") : QString("unset"), checkUpdates);
    QCOMPARE(CatalogLinkPolicy().value_or(QUrl()).toString(), catalogLink);
}

// The Group Policy templates that administrators load declare each policy the hub reads, under
// its key and value name, with every text they name in both languages.
void TestPolicies::templatesDeclareWhatIsRead()
{
    // A lambda that returns a value cannot use QVERIFY, so a failure only warns and returns a null
    // element; the comparison of the tag name after each call then fails the test.
    const auto parse = [](const QString& path) {
        QFile file(path);
        QDomDocument document;
        QString error;
        if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file, true, &error))
            qWarning("%s: %s", qPrintable(path), qPrintable(error));
        return document.documentElement();
    };
    const QString Namespace = "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions";
    const QDomElement admx = parse(":/templates/ParvelBIM.admx");
    QCOMPARE(admx.tagName(), QString("policyDefinitions"));
    QCOMPARE(admx.namespaceURI(), Namespace);
    QCOMPARE(admx.attribute("schemaVersion"), QString("1.0"));
    // A step that finds nothing yields a null element with empty attributes, so an absent element
    // ends in a failed check and not in a crash.
    const QDomElement target = admx.firstChildElement("policyNamespaces").firstChildElement("target");
    QVERIFY(!target.attribute("prefix").isEmpty() && !target.attribute("namespace").isEmpty());
    QVERIFY(!admx.firstChildElement("resources").attribute("minRequiredRevision").isEmpty());

    QStringList valueNames;
    QStringList strings; // the ids of $(string.id)
    QStringList presentations;
    QStringList textIds;
    // Matches only when the reference is the whole attribute value: "$(string.Name)" gives
    // "string" and "Name".
    const QRegularExpression reference(R"(^\$\((string|presentation)\.(\w+)\)$)");
    // A std::function, because the lambda calls itself by name. It visits an element before its
    // children, so the ids are collected in document order, which the comparison of the
    // presentations relies on.
    const std::function<void(const QDomElement&)> collect = [&](const QDomElement& element) {
        const QDomNamedNodeMap attributes = element.attributes();
        for (int a = 0; a < attributes.size(); ++a) {
            const QRegularExpressionMatch match = reference.match(attributes.item(a).nodeValue());
            if (match.hasMatch())
                (match.captured(1) == "string" ? strings : presentations) << match.captured(2);
        }
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            collect(child);
    };
    collect(admx);
    // The category, the platform, and a name and an explanation for each policy.
    QCOMPARE(strings.size(), 6);
    const QDomNodeList policies = admx.elementsByTagName("policy");
    QCOMPARE(policies.size(), 2);
    for (int i = 0; i < policies.size(); ++i) {
        const QDomElement policy = policies.at(i).toElement();
        QCOMPARE(policy.attribute("key"), QString(MachinePolicyKey));
        QCOMPARE(policy.attribute("class"), QString("Machine"));
        QVERIFY(!policy.firstChildElement("supportedOn").isNull());
        // A value name can stand on the policy itself or on a text box inside it, so both places
        // are searched.
        if (policy.hasAttribute("valueName"))
            valueNames << policy.attribute("valueName");
        for (QDomElement text = policy.firstChildElement("elements").firstChildElement("text"); !text.isNull();
             text = text.nextSiblingElement("text")) {
            valueNames << text.attribute("valueName");
            textIds << text.attribute("id");
        }
        // The template has to write the same numbers that CheckUpdatesPolicy accepts: 1 for on and
        // 0 for off.
        if (policy.attribute("valueName") == CheckUpdatesPolicyName) {
            QCOMPARE(policy.firstChildElement("enabledValue").firstChildElement("decimal").attribute("value"),
                     QString("1"));
            QCOMPARE(policy.firstChildElement("disabledValue").firstChildElement("decimal").attribute("value"),
                     QString("0"));
        }
    }
    // Sorted, so the order of the policies in the template does not matter. The whole list is
    // compared, so a declared name that the hub does not read fails as well.
    valueNames.sort();
    QCOMPARE(valueNames, QStringList({CatalogLinkPolicyName, CheckUpdatesPolicyName}));

    for (const char* language : {"en-US", "ru-RU"}) {
        const QDomElement adml = parse(QString(":/templates/%1/ParvelBIM.adml").arg(language));
        QCOMPARE(adml.tagName(), QString("policyDefinitionResources"));
        QCOMPARE(adml.namespaceURI(), Namespace);
        const QDomElement resources = adml.firstChildElement("resources");
        QStringList defined;
        for (QDomElement text = resources.firstChildElement("stringTable").firstChildElement("string"); !text.isNull();
             text = text.nextSiblingElement("string"))
            defined << text.attribute("id");
        // Each id used must be defined; further strings in the language file do no harm.
        for (const QString& id : strings)
            QVERIFY2(defined.contains(id), qPrintable(QString("%1: %2").arg(language, id)));
        QStringList shown;
        QStringList boxes;
        for (QDomElement presentation = resources.firstChildElement("presentationTable").firstChildElement();
             !presentation.isNull(); presentation = presentation.nextSiblingElement()) {
            shown << presentation.attribute("id");
            // refId ties the box to the text element with the same id. A presentation without a
            // text box would add an empty entry here and fail the comparison.
            boxes << presentation.firstChildElement("textBox").attribute("refId");
        }
        // Compared as whole lists: the presentations have to stand in the order in which the
        // policies refer to them, with none left over.
        QCOMPARE(shown, presentations);
        QCOMPARE(boxes, textIds);
    }
}

// The class with Q_OBJECT is declared in this .cpp file, so the code moc generates for it has to
// be included here, after the class.
PARVEL_TEST_MAIN(TestPolicies)
#include "test_policies.moc"
