#include "lists/ListModels.h"
#include "records/AppVersion.h"
#include "support/CatalogFiles.h"
#include "support/CatalogMachine.h"
#include "support/HttpTestServer.h"
#include "support/StartupFixture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>

#include <functional>
#include <utility>

namespace {

const QString Hub = QStringLiteral(PARVEL_EXECUTABLE);
const QStringList InstalledIds = {"frame", "steel", "beam", "profiles"};

// The display texts of catalog modules, in the lists' order (by name), with the versions shown.
QStringList RowTexts(const QJsonArray& apps, const std::function<bool(const QJsonObject&)>& listed)
{
    QMap<QString, QString> texts;
    for (const QJsonValue& value : apps) {
        const QJsonObject app = value.toObject();
        if (listed(app))
            texts.insert(app.value("app_name").toString(),
                         AppDisplayText(app.value("app_name").toString(),
                                        ParseVersion(app.value("available_version").toString())));
    }
    return texts.values();
}

QStringList Strings(const QJsonArray& array)
{
    QStringList strings;
    for (const QJsonValue& value : array)
        strings << value.toString();
    return strings;
}

} // namespace

// The hub as a screen reader on Linux meets it: through AT-SPI, on an X display of its own, with a
// session bus and an accessibility bus of its own.
class TestAccessibilityLinux : public QObject, public StartupFixture
{
    Q_OBJECT
private slots:
    void init() { Init(); }
    void cleanup();
    void screenReaderReadsAndStars();

private:
    // A line a program prints at its start, or an empty text when none comes in time.
    static QString FirstLine(QProcess* process);
    // Runs a tool to its end and gives its output.
    QString Run(const QString& program, const QStringList& arguments);
    void StartSession();

    QList<QProcess*> session; // ended in reverse order, each given the chance to end its own children
};

QString TestAccessibilityLinux::FirstLine(QProcess* process)
{
    return process->waitForReadyRead(10000) ? QString::fromUtf8(process->readLine()).trimmed() : QString();
}

QString TestAccessibilityLinux::Run(const QString& program, const QStringList& arguments)
{
    QProcess* tool = Start(program, arguments);
    tool->waitForFinished(10000);
    return QString::fromUtf8(tool->readAllStandardOutput()).trimmed();
}

void TestAccessibilityLinux::StartSession()
{
    // Xvfb picks a free display and writes its number to the given descriptor, here its output; it
    // keeps its root window's properties while clients come and go.
    QProcess* server =
        Start("Xvfb", {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "1920x1080x24"});
    session << server;
    const QString display = ":" + FirstLine(server);
    QVERIFY(display.size() > 1);
    environment.insert("DISPLAY", display);
    environment.insert("QT_QPA_PLATFORM", "xcb");

    QProcess* bus = Start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    session << bus;
    const QString busAddress = FirstLine(bus);
    QVERIFY(!busAddress.isEmpty());
    environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);

    // The accessibility bus, with the registry that assistive technologies and programs meet at.
    session << Start(PARVEL_ATSPI_BUS_LAUNCHER, {"--launch-immediately"});
    QString a11yAddress;
    QVERIFY(QTest::qWaitFor(
        [&] {
            a11yAddress = Run("dbus-send", {"--session", "--dest=org.a11y.Bus", "--print-reply=literal",
                                            "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
            return !a11yAddress.isEmpty();
        },
        5000));
    QVERIFY(a11yAddress.startsWith("unix:"));
    // Qt looks for the accessibility bus on the root window first.
    Run("xprop", {"-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", a11yAddress});
    QVERIFY(Run("xprop", {"-root", "AT_SPI_BUS"}).contains(a11yAddress));
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    // Under AddressSanitizer: libxkbcommon-x11 copies the X server's names, which carry no
    // terminating zero, with strndup and their exact length, a sound use that only the strict
    // string checks count as a fault.
    QString sanitizer = environment.value("ASAN_OPTIONS");
    if (!sanitizer.isEmpty())
        environment.insert("ASAN_OPTIONS", sanitizer.replace("strict_string_checks=1", "strict_string_checks=0"));
}

void TestAccessibilityLinux::cleanup()
{
    // The hub first, then the session from the top: the bus launcher ends the accessibility bus
    // and its registry when told to end.
    for (auto& process : processes) {
        if (!session.contains(process.get()))
            process->kill();
    }
    for (auto it = session.rbegin(); it != session.rend(); ++it) {
        (*it)->terminate();
        (*it)->waitForFinished(5000);
    }
    session.clear();
    Cleanup();
}

// Every control is found by its role and name, each row with its tooltip as description; a row
// starred and unstarred with Space tells the screen reader its new name each time.
void TestAccessibilityLinux::screenReaderReadsAndStars()
{
    StartSession();
    if (QTest::currentTestFailed())
        return;

    // A machine with some modules installed, a home of its own, and a catalog whose links lead to
    // a local server that has none of them: the update check falls back to the catalog's versions.
    const QJsonObject builtIn = BuiltInCatalog();
    const QString registry = InstallCatalogModules(builtIn, InstalledIds, root->filePath("machine"));
    QVERIFY(!registry.isEmpty());
    environment.insert("PARVELBIM_REGISTRY", registry);
    environment.insert("XDG_CONFIG_HOME", root->filePath("config"));
    environment.insert("XDG_DATA_HOME", root->filePath("data"));
    HttpTestServer server;
    QJsonObject catalog = builtIn;
    for (const char* link : {"json_link", "parvelIII_link", "parvel_dat_link"})
        catalog.insert(link, server.Url(QString("/%1").arg(link)).toString());
    const QString cache = CachedCatalogFile(root->filePath("data"));
    QVERIFY(QDir().mkpath(QFileInfo(cache).path()));
    QFile cacheFile(cache);
    QVERIFY(cacheFile.open(QIODevice::WriteOnly));
    cacheFile.write(QJsonDocument(catalog).toJson());
    cacheFile.close();

    QProcess* hub = Start(Hub);
    PARVEL_WAIT_FOR_PRIMARY(hub, runtime);
    PARVEL_WAIT_WHILE_RUNNING(hub, server.RequestCount("/parvel_dat_link") == 1, 15000);
    // A second start brings the window to the front, where the keyboard reaches it.
    CheckSecondStart(Hub);

    QProcess* reader = Start(PARVEL_DEBIAN_PYTHON, {QStringLiteral(PARVEL_ATSPI_READER)});
    QVERIFY(QTest::qWaitFor([reader] { return reader->state() == QProcess::NotRunning; }, 120000));
    const QByteArray output = reader->readAllStandardOutput();
    const QJsonObject report = QJsonDocument::fromJson(output).object();
    QVERIFY2(!report.isEmpty(), (output + reader->readAllStandardError()).constData());
    QVERIFY2(!report.contains("error"), qPrintable(report.value("error").toString()));
    QCOMPARE(reader->exitCode(), 0);

    QMap<QString, QStringList> found; // role -> names
    QMap<QString, QStringList> rows; // list -> row names, in order
    QMap<QString, QString> descriptions; // row name -> description
    for (const QJsonValue& value : report.value("controls").toArray()) {
        const QJsonObject control = value.toObject();
        const QString role = control.value("role").toString();
        const QString name = control.value("name").toString();
        found[role] << name;
        if (role == "row") {
            rows[control.value("list").toString()] << name;
            descriptions.insert(name, control.value("description").toString());
        }
    }

    QStringList tabs;
    for (const auto& [side, key] : {std::pair("Установленные модули", "installed_categories"),
                                    std::pair("Доступные модули", "available_categories")}) {
        for (const QJsonValue& category : builtIn.value(key).toArray())
            tabs << QString("%1: %2").arg(side, category.toObject().value("name").toString());
    }
    QCOMPARE(found.value("tab"), tabs);
    QCOMPARE(found.value("tab list").size(), 2);
    for (const QJsonValue& button : builtIn.value("url_buttons").toArray())
        QVERIFY2(found.value("button").contains(button.toObject().value("name").toString()),
                 qPrintable(found.value("button").join(", ")));
    QCOMPARE(found.value("check box"), QStringList({"Проверять обновления"}));
    QCOMPARE(found.value("list"),
             QStringList({"Установленные модули", "Дополнительные компоненты", "Доступные модули"}));

    // The first tab of each side shows every installed module and the first available category.
    const QJsonArray apps = builtIn.value("apps").toArray();
    const QStringList installed =
        RowTexts(apps, [](const QJsonObject& app) { return InstalledIds.contains(app.value("app_id").toString()); });
    const QStringList firstCategory =
        Strings(builtIn.value("available_categories").toArray().first().toObject().value("apps").toArray());
    const QStringList available = RowTexts(apps, [&firstCategory](const QJsonObject& app) {
        return firstCategory.contains(app.value("app_id").toString());
    });
    QCOMPARE(rows.value("Установленные модули"), installed);
    QCOMPARE(rows.value("Доступные модули"), available);
    QVERIFY(!rows.contains("Дополнительные компоненты"));
    QHash<QString, QString> tooltips; // display text -> tooltip
    for (const QJsonValue& value : apps) {
        const QJsonObject app = value.toObject();
        tooltips.insert(
            AppDisplayText(app.value("app_name").toString(), ParseVersion(app.value("available_version").toString())),
            app.value("tooltip").toString());
    }
    // A module installed as new as offered shows the same text in both lists.
    QCOMPARE(descriptions.size(), QSet<QString>(installed.begin(), installed.end())
                                      .unite(QSet<QString>(available.begin(), available.end()))
                                      .size());
    for (auto row = descriptions.cbegin(); row != descriptions.cend(); ++row)
        QCOMPARE(row.value(), tooltips.value(row.key()));

    // The first installed row, starred and unstarred with Space.
    const QJsonObject star = report.value("star").toObject();
    const QString first = installed.first();
    QCOMPARE(star.value("before").toString(), first);
    QCOMPARE(star.value("starred").toString(), first + ", в избранном");
    QCOMPARE(star.value("unstarred").toString(), first);
    QStringList announced;
    for (const QJsonValue& value : star.value("announced").toArray()) {
        const QJsonObject change = value.toObject();
        QCOMPARE(change.value("list").toString(), QString("Установленные модули"));
        QCOMPARE(change.value("index").toInt(), 0);
        announced << change.value("name").toString();
    }
    QCOMPARE(announced, QStringList({first + ", в избранном", first}));
}

PARVEL_TEST_MAIN(TestAccessibilityLinux)
#include "test_accessibility_linux.moc"
