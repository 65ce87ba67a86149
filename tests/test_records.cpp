/*
 * Feeds short texts and JSON snippets to the parsers of versions, modules, families, string sets,
 * link buttons and categories, and compares the records that come out. The parsers lean on one
 * another: a module's version follows the version rules, and a category's id list treats
 * non-strings as a string set does. The filters are then tried directly, for installed and
 * available modules alike, including replaced ids, a move and deletion through the base class. The
 * last table covers how text from outside is escaped and shortened. The tests share no state, so
 * they can run alone or in any order.
 */
#include "platform/Reasons.h"
#include "records/AppModels.h"
#include "records/AppVersion.h"
#include "records/CatalogLimits.h"
#include "records/CategoryFilters.h"
#include "records/CategoryParsing.h"
#include "support/AppRecords.h"
#include "support/CatalogFiles.h"
#include "support/TestEnvironment.h"

#include <map>
#include <memory>
#include <type_traits>

// Needed to keep an AppVersion in a QVariant, which is how Qt Test stores the columns of a table.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(AppVersion)

namespace {

// A std::set iterates in sorted order and without duplicates, so the expected lists have to be
// written that way too.
QStringList ToList(const std::set<QString>& set)
{
    return QStringList(set.begin(), set.end());
}

// Checks the kind, caption and id test of a filter parsed from one category object.
template <typename T>
void CheckCategory(const QJsonObject& category, const QString& kind, const QString& name, const QStringList& accepted,
                   const QStringList& rejected)
{
    // A failed check in here returns only from this helper. The caller has to ask whether the test
    // has failed before it goes on.
    const std::unique_ptr<CategoryFilterBase<T>> filter = ParseCategoryFilter<T>(category);
    QVERIFY(filter);
    QCOMPARE(filter->Name(), name);
    // All three kinds are tested for each category, so a filter has to be the expected kind and
    // none of the others.
    const bool isAll = dynamic_cast<const TrueCategoryFilter<T>*>(filter.get()) != nullptr;
    const bool isFavorite = dynamic_cast<const FavoriteCategoryFilter<T>*>(filter.get()) != nullptr;
    const bool isList = dynamic_cast<const ListCategoryFilter<T>*>(filter.get()) != nullptr;
    QCOMPARE(isAll, kind == "all");
    QCOMPARE(isFavorite, kind == "favorite");
    QCOMPARE(isList, kind == "list");
    // Only the id is filled in and no favourite mark is set, so a favourite filter has nothing to
    // accept here; filterAccept covers the mark.
    T app;
    for (const QString& id : accepted) {
        app.appId = id;
        QVERIFY2(filter->Accept(app), qPrintable(id));
    }
    for (const QString& id : rejected) {
        app.appId = id;
        QVERIFY2(!filter->Accept(app), qPrintable(id));
    }
}

} // namespace

// Versions, the records read from the catalog and the category filters: plain values, alike on
// every platform.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void parseVersion_data();
    void parseVersion();
    void compareVersions_data();
    void compareVersions();

    void parseAvailableApps_data();
    void parseAvailableApps();
    void availableAppFields_data();
    void availableAppFields();
    void namesAndTooltipsCut_data();
    void namesAndTooltipsCut();
    void parseFamilies_data();
    void parseFamilies();
    void parseStringSet_data();
    void parseStringSet();
    void parseUrlButtons_data();
    void parseUrlButtons();
    void makeAvailableAppJson_data();
    void makeAvailableAppJson();
    void availableAppSetKeepsFirst();
    void familyPredicates_data();
    void familyPredicates();

    void categoryKinds_data();
    void categoryKinds();
    void filterAccept();
    void listFilterSetIds();
    void filterDeletedThroughBase();
    void reasonText_data();
    void reasonText();
};

// clang-format off
void TestRecords::parseVersion_data()
{
    QTest::addColumn<QString>("text");
    // What ExpandDateVersion makes of the split text. Left empty where the row does not check it.
    QTest::addColumn<QStringList>("parts");
    // The fields are major, minor, patch and build, in this order; -1 stands for a part the text
    // does not have.
    QTest::addColumn<AppVersion>("version");
    QTest::addColumn<bool>("valid");
    // The text of a valid version; rows with an invalid one leave it empty and it is not compared.
    QTest::addColumn<QString>("display");

    const QStringList noParts;
    // Three numbers fill minor, patch and build, with major at 0. As text, a major of 0 is left
    // out and the build is padded to four digits, so 57 in the next row is shown as 0057.
    QTest::newRow("3.00.3428") << "3.00.3428" << noParts << AppVersion{0, 3, 0, 3428} << true << "3.0.3428";
    QTest::newRow("4.30.0057") << "4.30.0057" << noParts << AppVersion{0, 4, 30, 57} << true << "4.30.0057";
    QTest::newRow("3.05.444") << "3.05.444" << noParts << AppVersion{0, 3, 5, 444} << true << "3.5.0444";
    QTest::newRow("1.2.3.4") << "1.2.3.4" << noParts << AppVersion{1, 2, 3, 4} << true << "1.2.3.0004";
    // Fewer than three numbers are not shifted: they fill the fields from major on. The build
    // stays at -1, which makes the version invalid.
    QTest::newRow("5.7") << "5.7" << noParts << AppVersion{5, 7, -1, -1} << false << "";
    QTest::newRow("10") << "10" << noParts << AppVersion{10, -1, -1, -1} << false << "";
    // Splitting an empty text still gives one empty part, which reads as 0 and lands in major.
    QTest::newRow("empty") << "" << noParts << AppVersion{0, -1, -1, -1} << false << "";
    // A date version: 24 becomes 2024 and "0512" becomes "05" and "12". The three parts then
    // follow the rule for three numbers, so the year lands in minor and not in major.
    QTest::newRow("24.0512") << "24.0512" << QStringList{"2024", "05", "12"} << AppVersion{0, 2024, 5, 12} << true
                             << "2024.5.0012";
    // A single digit is not split into month and day, so only two parts remain and the version is
    // invalid.
    QTest::newRow("24.1") << "24.1" << QStringList{"2024", "1"} << AppVersion{2024, 1, -1, -1} << false << "";
    // With a further number after the date there are four parts, so here the year does land in
    // major.
    QTest::newRow("30.1203.5") << "30.1203.5" << QStringList{"2030", "12", "03", "5"} << AppVersion{2030, 12, 3, 5}
                               << true << "2030.12.3.0005";
    QTest::newRow("2024.0512") << "2024.0512" << QStringList{"2024", "05", "12"} << AppVersion{0, 2024, 5, 12} << true
                               << "2024.5.0012";
    // 24 is the first number read as a year. 23 is not, so "0512" stays one number and reads as
    // 512.
    QTest::newRow("23.0512") << "23.0512" << noParts << AppVersion{23, 512, -1, -1} << false << "";
    // Further cases.
    QTest::newRow("24.0512.7.9") << "24.0512.7.9" << QStringList{"2024", "05", "12", "7", "9"}
                                 << AppVersion{2024, 5, 12, 7} << true << "2024.5.12.0007";
    QTest::newRow("25") << "25" << QStringList{"2025"} << AppVersion{2025, -1, -1, -1} << false << "";
    // 2000 is added from 24 up to 1999, so 1999 becomes 3999, while 2024 in a row above is taken
    // as a full year already.
    QTest::newRow("1999 is the last year moved") << "1999.1" << QStringList{"3999", "1"}
                                                 << AppVersion{3999, 1, -1, -1} << false << "";
    // The last two digits are the day and what precedes them is the month: "123" gives "1" and
    // "23".
    QTest::newRow("odd month-day length") << "24.123" << QStringList{"2024", "1", "23"} << AppVersion{0, 2024, 1, 23}
                                          << true << "2024.1.0023";
    // A part that is not a number reads as 0 and keeps its place, so the parts after it do not
    // move up.
    QTest::newRow("abc.1.2") << "abc.1.2" << noParts << AppVersion{0, 0, 1, 2} << true << "0.1.0002";
    // An explicit leading 0 gives the same fields as the three-number form "1.2.3", so the text
    // does not show it.
    QTest::newRow("0.1.2.3") << "0.1.2.3" << noParts << AppVersion{0, 1, 2, 3} << true << "1.2.0003";
    QTest::newRow("empty middle part") << "5..7" << noParts << AppVersion{0, 5, 0, 7} << true << "5.0.0007";
    // Parts after the fourth are dropped.
    QTest::newRow("five numbers") << "1.2.3.4.5" << noParts << AppVersion{1, 2, 3, 4} << true << "1.2.3.0004";
    QTest::newRow("long build") << "3.00.123456" << noParts << AppVersion{0, 3, 0, 123456} << true << "3.0.123456";
    // The -1 is read as a number and then cannot be told from an absent build, so the version is
    // invalid.
    QTest::newRow("signs and blanks read as numbers") << "+3. 4.-1" << noParts << AppVersion{0, 3, 4, -1} << false << "";
    QTest::newRow("too large or not decimal reads as 0") << "99999999999.1e3.7" << noParts << AppVersion{0, 0, 0, 7}
                                                          << true << "0.0.0007";
}
// clang-format on

void TestRecords::parseVersion()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QFETCH(AppVersion, version);
    QFETCH(bool, valid);
    QFETCH(QString, display);

    const AppVersion parsed = ParseVersion(text);
    // Compared field by field, so a failure names the field that differs.
    QCOMPARE(parsed.major, version.major);
    QCOMPARE(parsed.minor, version.minor);
    QCOMPARE(parsed.patch, version.patch);
    QCOMPARE(parsed.build, version.build);
    QCOMPARE(parsed.IsValid(), valid);
    if (valid)
        QCOMPARE(parsed.ToString(), display);
    // ExpandDateVersion takes the parts already split at the dots. Its result is checked on its
    // own, before the parts are given to the four fields.
    if (!parts.isEmpty())
        QCOMPARE(ExpandDateVersion(text.split('.')), parts);
}

void TestRecords::compareVersions_data()
{
    QTest::addColumn<AppVersion>("left");
    QTest::addColumn<AppVersion>("right");
    QTest::addColumn<int>("order");

    // Leading zeros vanish when the parts are read as numbers, so both spellings give equal
    // fields.
    QTest::newRow("3.0.3428 equals 3.00.3428") << ParseVersion("3.0.3428") << ParseVersion("3.00.3428") << 0;
    // Patch 0 against 5 settles it, although the build 3428 is larger than 444: a later field
    // counts only when the earlier ones are equal.
    QTest::newRow("patch decides") << AppVersion{0, 3, 0, 3428} << AppVersion{0, 3, 5, 444} << -1;
    // An absent part is held as -1 and therefore sorts before an explicit 0. The two versions are
    // not equal.
    QTest::newRow("missing before zero") << AppVersion{5, 7, -1, -1} << AppVersion{5, 7, 0, 0} << -1;
    QTest::newRow("missing minor before zero") << AppVersion{10, -1, -1, -1} << AppVersion{10, 0, -1, -1} << -1;
    QTest::newRow("major decides first") << AppVersion{0, 9, 9, 9999} << AppVersion{1, 0, 0, 0} << -1;
    QTest::newRow("build decides last") << AppVersion{1, 2, 3, 5} << AppVersion{1, 2, 3, 4} << 1;
    QTest::newRow("signed fields") << AppVersion{-2, 0, 0, 0} << AppVersion{-1, 0, 0, 0} << -1;
    QTest::newRow("four equal fields") << AppVersion{1, 2, 3, 4} << AppVersion{1, 2, 3, 4} << 0;
}

void TestRecords::compareVersions()
{
    QFETCH(AppVersion, left);
    QFETCH(AppVersion, right);
    QFETCH(int, order);

    // Only the sign of the order matters. Comparing both ways round catches an operator that would
    // call each side smaller than the other.
    QCOMPARE(left < right, order < 0);
    QCOMPARE(bool(right < left), order > 0);
    QCOMPARE(left == right, order == 0);
}

void TestRecords::parseAvailableApps_data()
{
    QTest::addColumn<QByteArray>("apps");
    QTest::addColumn<QStringList>("ids");

    // The number and the object without "url" are skipped, and the entries around them are kept in
    // their order.
    QTest::newRow("mixed") << QByteArray(R"([5,
        {"app_id": "a", "app_name": "", "family": "", "tooltip": "", "url": "", "available_version": ""},
        {"app_id": "x", "app_name": "", "family": "", "tooltip": "", "available_version": ""},
        {"app_id": "b", "app_name": "", "family": "", "tooltip": "", "url": "", "available_version": ""}])")
                           << QStringList{"a", "b"};
    // The parser does not look for repeated ids. They are dropped later, when the records go into
    // an AvailableAppSet.
    QTest::newRow("duplicates stay") << QByteArray(R"([
        {"app_id": "a", "app_name": "1", "family": "", "tooltip": "", "url": "", "available_version": ""},
        {"app_id": "a", "app_name": "2", "family": "", "tooltip": "", "url": "", "available_version": ""}])")
                                     << QStringList{"a", "a"};
    // Each object lacks one key: the first has no app_id, "1" no app_name, "2" no family, "3" no
    // tooltip, "4" no available_version and "5" no url. One absent key is enough to drop an entry.
    QTest::newRow("each needed key") << QByteArray(R"([
        {"app_name": "", "family": "", "tooltip": "", "url": "", "available_version": ""},
        {"app_id": "1", "family": "", "tooltip": "", "url": "", "available_version": ""},
        {"app_id": "2", "app_name": "", "tooltip": "", "url": "", "available_version": ""},
        {"app_id": "3", "app_name": "", "family": "", "url": "", "available_version": ""},
        {"app_id": "4", "app_name": "", "family": "", "tooltip": "", "url": ""},
        {"app_id": "5", "app_name": "", "family": "", "tooltip": "", "available_version": ""}])")
                                     << QStringList();
    // Only the presence of a key is tested. A null or a value of another type passes, and
    // availableAppFields shows what such a value turns into.
    QTest::newRow("presence is enough") << QByteArray(R"([
        {"app_id": "n", "app_name": null, "family": 1, "tooltip": [], "url": null, "available_version": 3}])")
                                        << QStringList{"n"};
    QTest::newRow("no objects") << QByteArray(R"(["a", null, true, [], 1.5])") << QStringList();
    QTest::newRow("empty") << QByteArray("[]") << QStringList();
}

void TestRecords::parseAvailableApps()
{
    QFETCH(QByteArray, apps);
    QFETCH(QStringList, ids);

    QStringList parsed;
    for (const AvailableAppModel& app : ParseAvailableApps(ArrayOf(apps)))
        parsed << app.appId;
    QCOMPARE(parsed, ids);
}

void TestRecords::availableAppFields_data()
{
    QTest::addColumn<QByteArray>("app");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<AppVersion>("version");

    // Keys the parser does not know, such as "extra", are ignored.
    QTest::newRow("complete") << QByteArray(R"({"app_id": "frame", "app_name": "Каркас", "family": "Parvel-III",
        "tooltip": "Расчёт", "url": "https://example.org/frame", "available_version": "3.00.3428", "extra": 1})")
                              << QStringList{"frame", "Каркас", "Parvel-III", "Расчёт"}
                              << QUrl("https://example.org/frame") << AppVersion{0, 3, 0, 3428};
    // A JSON number is not turned into text. The version is read as if it were empty, which gives
    // 0 in major and -1 in the rest.
    QTest::newRow("version as number") << QByteArray(R"({"app_id": "a", "app_name": "A", "family": "DAT",
        "tooltip": "", "url": "https://example.org/a", "available_version": 3})")
                                       << QStringList{"a", "A", "DAT", ""} << QUrl("https://example.org/a")
                                       << AppVersion{0, -1, -1, -1};
    // Texts and links of another type become empty values and do not cost the record its other
    // fields: the version here is still read.
    QTest::newRow("mistyped texts") << QByteArray(R"({"app_id": 7, "app_name": null, "family": ["DAT"],
        "tooltip": {}, "url": true, "available_version": "1.2.3.4"})")
                                    << QStringList{"", "", "", ""} << QUrl() << AppVersion{1, 2, 3, 4};
}

void TestRecords::availableAppFields()
{
    QFETCH(QByteArray, app);
    QFETCH(QStringList, texts);
    QFETCH(QUrl, url);
    QFETCH(AppVersion, version);

    const std::optional<AvailableAppModel> record = ParseAvailableApp(ObjectOf(app));
    QVERIFY(record);
    QCOMPARE((QStringList{record->appId, record->appName, record->family, record->tooltip}), texts);
    // Held at their exact size, Cyrillic ones too, for as long as a list shows the module.
    for (const QString& text : {record->appId, record->appName, record->family, record->tooltip})
        QCOMPARE(text.capacity(), text.size());
    QCOMPARE(record->url, url);
    QVERIFY(record->availableVersion == version);
    // Validity is compared as well, so a version that was only partly read is not taken for a
    // usable one.
    QCOMPARE(record->availableVersion.IsValid(), version.IsValid());
}

void TestRecords::namesAndTooltipsCut_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");

    // One character outside the Basic Multilingual Plane, which a QString holds as a surrogate
    // pair, two units long.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (const char* key : {"app_name", "tooltip"}) {
        QTest::addRow("%s at the limit", key)
            << key << QString(MaxVisibleTextLength, 'a') << QString(MaxVisibleTextLength, 'a');
        QTest::addRow("%s of 700,000 characters", key)
            << key << QString(700000, QChar(0x0416)) << QString(MaxVisibleTextLength, QChar(0x0416));
        // The text is one unit over the limit: (limit - 1) letters and a pair of two. A cut at the
        // limit would leave half a pair, so the whole pair goes and the result is one unit short
        // of the limit.
        QTest::addRow("%s cut inside a pair", key)
            << key << QString(MaxVisibleTextLength - 1, 'a') + smile << QString(MaxVisibleTextLength - 1, 'a');
    }
    // An id is the module's identity and a family a registry key's name: neither is shown, neither is cut.
    for (const char* key : {"app_id", "family"})
        QTest::addRow("%s", key) << key << QString(5000, 'x') << QString(5000, 'x');
}

// A module's name and tooltip are cut as the window's other texts are, and held at their size.
void TestRecords::namesAndTooltipsCut()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, kept);
    // A complete entry, so the record is parsed whichever key is replaced. Inserting under a key
    // that exists overwrites its value.
    QJsonObject app{{"app_id", "frame"},   {"app_name", "Каркас"},          {"family", "DAT"},
                    {"tooltip", "Расчёт"}, {"url", "https://example.org/"}, {"available_version", "1.0"}};
    app.insert(key, text);
    const std::optional<AvailableAppModel> record = ParseAvailableApp(app);
    QVERIFY(record);
    // Maps the key in the JSON to the field it ends up in, so one comparison serves all rows.
    const std::map<QString, QString> fields{{"app_id", record->appId},
                                            {"app_name", record->appName},
                                            {"family", record->family},
                                            {"tooltip", record->tooltip}};
    QCOMPARE(fields.at(key), kept);
    // Equal capacity and size show that the cut text is a copy of its own. If it still held the
    // long original's memory, 700,000 characters would stay behind a short name.
    QCOMPARE(fields.at(key).capacity(), kept.size());
}

void TestRecords::parseFamilies_data()
{
    QTest::addColumn<QByteArray>("families");
    QTest::addColumn<QStringList>("parsed");

    // A second entry with the same family is ignored as a whole; its paths are not merged into the
    // first. The doubled backslash is JSON's escape for a single one.
    QTest::newRow("first wins") << QByteArray(R"([
        {"family": "DAT", "reg_exe_path": "first\\Paths", "reg_version_path": "first"},
        {"family": "DAT", "reg_exe_path": "second\\Paths", "reg_version_path": "second"}])")
                                << QStringList{"DAT|first\\Paths|first"};
    // Families are told apart by exact case here, while IsDatFamily and its siblings ignore case.
    QTest::newRow("case makes two") << QByteArray(R"([
        {"family": "DAT", "reg_exe_path": "upper", "reg_version_path": "u"},
        {"family": "dat", "reg_exe_path": "lower", "reg_version_path": "l"}])")
                                    << QStringList{"DAT|upper|u", "dat|lower|l"};
    // Looser than for modules: an object without a "family" is kept with an empty name, and values
    // of another type become empty. Only entries that are not objects are skipped.
    QTest::newRow("missing and mistyped keys") << QByteArray(R"([
        {"reg_exe_path": "no name"}, 7, "SMALL", {"family": "SMALL", "reg_version_path": 1}])")
                                               << QStringList{"|no name|", "SMALL||"};
    QTest::newRow("empty") << QByteArray("[]") << QStringList();
}

void TestRecords::parseFamilies()
{
    QFETCH(QByteArray, families);
    QFETCH(QStringList, parsed);

    QStringList result;
    for (const FamilyData& family : ParseFamilies(ArrayOf(families)))
        result << family.family + "|" + family.regExePath + "|" + family.regVersionPath;
    QCOMPARE(result, parsed);
}

void TestRecords::parseStringSet_data()
{
    QTest::addColumn<QByteArray>("strings");
    QTest::addColumn<QStringList>("set");

    // The 5 is not skipped but becomes an empty string, which sorts first. The second "b"
    // disappears in the set.
    QTest::newRow("b a b 5") << QByteArray(R"(["b", "a", "b", 5])") << QStringList{"", "a", "b"};
    // Neither case nor blanks are evened out, so all three stay apart. Capitals sort before small
    // letters.
    QTest::newRow("case kept") << QByteArray(R"(["a", "A", "a "])") << QStringList{"A", "a", "a "};
    QTest::newRow("non-strings collapse") << QByteArray(R"([null, true, {}, []])") << QStringList{""};
    QTest::newRow("empty") << QByteArray("[]") << QStringList();
}

void TestRecords::parseStringSet()
{
    QFETCH(QByteArray, strings);
    QFETCH(QStringList, set);

    QCOMPARE(ToList(ParseStringSet(ArrayOf(strings))), set);
}

void TestRecords::parseUrlButtons_data()
{
    QTest::addColumn<QByteArray>("buttons");
    QTest::addColumn<QStringList>("parsed");

    QTest::newRow("order and duplicates kept")
        << QByteArray(R"([
        {"name": "Сайт", "url": "https://example.org/"}, {"name": "Форум", "url": "https://example.org/f"},
        {"name": "Сайт", "url": "https://example.org/"}])")
        << QStringList{"Сайт|https://example.org/", "Форум|https://example.org/f", "Сайт|https://example.org/"};
    // Unlike a module, a button needs neither key. Whatever is absent is left empty, and even an
    // empty object gives a button.
    QTest::newRow("no key required") << QByteArray(R"([{}, {"url": "https://example.org/"}, {"name": "Без ссылки"}])")
                                     << QStringList{"|", "|https://example.org/", "Без ссылки|"};
    // Entries that are not objects are skipped, but an object with values of another type stays as
    // a button with an empty name and link.
    QTest::newRow("mistyped and non-objects") << QByteArray(R"(["x", 1, {"name": 5, "url": 5}])") << QStringList{"|"};
    QTest::newRow("empty") << QByteArray("[]") << QStringList();
}

void TestRecords::parseUrlButtons()
{
    QFETCH(QByteArray, buttons);
    QFETCH(QStringList, parsed);

    QStringList result;
    for (const UrlButtonData& button : ParseUrlButtons(ArrayOf(buttons)))
        result << button.name + "|" + button.url.toString();
    QCOMPARE(result, parsed);
}

void TestRecords::makeAvailableAppJson_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("expected");

    // Name, family, tooltip and link come from the catalog's record and the version from the
    // entry: the result says 5.8 although the catalog has 5.7.
    QTest::newRow("exact id") << "beam" << QByteArray(R"({"id": "beam", "version": "5.8"})")
                              << QByteArray(R"({"app_id": "beam", "app_name": "Балка", "family": "DAT",
        "tooltip": "Расчёт балок", "url": "https://example.org/beam", "available_version": "5.8"})");
    // Without a version in the entry the result is an empty one, not the catalog's 5.7.
    QTest::newRow("entry without version") << "beam" << QByteArray(R"({"id": "beam"})")
                                           << QByteArray(R"({"app_id": "beam", "app_name": "Балка", "family": "DAT",
        "tooltip": "Расчёт балок", "url": "https://example.org/beam", "available_version": ""})");
    // The id is looked up with its exact case. One that is not found gives an empty object, the
    // same as an unknown id.
    QTest::newRow("id differs in case") << "Beam" << QByteArray(R"({"version": "5.8"})") << QByteArray("{}");
    QTest::newRow("unknown id") << "column" << QByteArray(R"({"version": "5.8"})") << QByteArray("{}");
}

void TestRecords::makeAvailableAppJson()
{
    QFETCH(QString, appId);
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, expected);

    const std::vector<AvailableAppModel> catalogApps = ParseAvailableApps(ArrayOf(R"([
        {"app_id": "beam", "app_name": "Балка", "family": "DAT", "tooltip": "Расчёт балок",
         "url": "https://example.org/beam", "available_version": "5.7"},
        {"app_id": "slab", "app_name": "Плита", "family": "DAT", "tooltip": "",
         "url": "https://example.org/slab", "available_version": "5.7"}])"));
    const AvailableAppSet set(catalogApps.begin(), catalogApps.end());

    const QJsonObject made = MakeAvailableAppJson(set, appId, ObjectOf(entry));
    QCOMPARE(made, ObjectOf(expected));
    // The object made must pass the parser again, which needs all six keys to be present. That
    // includes the row whose version is an empty string.
    if (!made.isEmpty()) {
        const std::optional<AvailableAppModel> record = ParseAvailableApp(made);
        QVERIFY(record);
        QCOMPARE(record->appName, QString("Балка"));
        QCOMPARE(record->url, QUrl("https://example.org/beam"));
    }
}

void TestRecords::availableAppSetKeepsFirst()
{
    const std::vector<AvailableAppModel> apps = ParseAvailableApps(ArrayOf(R"([
        {"app_id": "a", "app_name": "first", "family": "", "tooltip": "", "url": "", "available_version": ""},
        {"app_id": "b", "app_name": "other", "family": "", "tooltip": "", "url": "", "available_version": ""},
        {"app_id": "a", "app_name": "second", "family": "", "tooltip": "", "url": "", "available_version": ""}])"));
    // The parser returns both entries named "a", so it is the set that drops one of them below.
    QCOMPARE(apps.size(), size_t(3));

    // A set ignores an element equal to one it already holds, so inserting in catalog order keeps
    // the first "a", whose name is "first".
    const AvailableAppSet set(apps.begin(), apps.end());
    QCOMPARE(set.size(), size_t(2));
    QCOMPARE(set.find(QString("a"))->appName, QString("first"));
}

void TestRecords::familyPredicates_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("parvelIII");
    QTest::addColumn<bool>("dat");
    QTest::addColumn<bool>("small");

    // Case is ignored, but the name has to match in full: the rows with a blank before, after or
    // in place of the dash belong to no family.
    QTest::newRow("Parvel-III") << "Parvel-III" << true << false << false;
    QTest::newRow("PARVEL-iii") << "PARVEL-iii" << true << false << false;
    QTest::newRow("DAT") << "DAT" << false << true << false;
    QTest::newRow("dat") << "dat" << false << true << false;
    QTest::newRow("dAt") << "dAt" << false << true << false;
    QTest::newRow("SMALL") << "SMALL" << false << false << true;
    QTest::newRow("Small") << "Small" << false << false << true;
    QTest::newRow("trailing blank") << "DAT " << false << false << false;
    QTest::newRow("leading blank") << " SMALL" << false << false << false;
    QTest::newRow("blank for dash") << "Parvel III" << false << false << false;
    QTest::newRow("empty") << "" << false << false << false;
}

void TestRecords::familyPredicates()
{
    QFETCH(QString, family);
    QFETCH(bool, parvelIII);
    QFETCH(bool, dat);
    QFETCH(bool, small);

    // Nothing but the family is filled in, so the predicates can depend on no other field.
    BaseAppModel app;
    app.family = family;
    QCOMPARE(IsParvelIIIFamily(app), parvelIII);
    QCOMPARE(IsDatFamily(app), dat);
    QCOMPARE(IsSmallFamily(app), small);
}

// clang-format off
void TestRecords::categoryKinds_data()
{
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("accepted");
    QTest::addColumn<QStringList>("rejected");

    const QStringList none;
    QTest::newRow("all") << QByteArray(R"({"name": "Все", "is_all": true})") << "all" << "Все"
                         << QStringList{"a", ""} << none;
    // The flags are asked in a fixed order: "is_all" wins over "is_favorite", and the id list
    // counts only when neither is set.
    QTest::newRow("all before favorite") << QByteArray(R"({"name": "Все", "is_all": true, "is_favorite": true})")
                                          << "all" << "Все" << QStringList{"a"} << none;
    QTest::newRow("all ignores its list") << QByteArray(R"({"name": "Все", "is_all": true, "apps": ["a"]})") << "all"
                                          << "Все" << QStringList{"a", "b"} << none;
    // "a" is in the category's list and still rejected: a favourite filter goes by the module's
    // mark and ignores the list.
    QTest::newRow("favorite") << QByteArray(R"({"name": "Избранное", "is_all": false, "is_favorite": true,
        "apps": ["a"]})") << "favorite" << "Избранное" << none << QStringList{"a"};
    // The 5 becomes an empty id, as in a parsed string set, so a module with an empty id is
    // accepted. Ids are compared exactly, with case and blanks.
    QTest::newRow("list") << QByteArray(R"({"name": "Расчёты", "apps": ["frame", "beam", 5]})") << "list" << "Расчёты"
                          << QStringList{"frame", "beam", ""} << QStringList{"Frame", "beam ", "slab"};
    QTest::newRow("apps true") << QByteArray(R"({"name": "Новинки", "apps": true})") << "list" << "Новинки" << none
                               << QStringList{"a", ""};
    QTest::newRow("apps missing") << QByteArray(R"({"name": "Пусто"})") << "list" << "Пусто" << none
                                  << QStringList{"a", ""};
    // A plain string is not taken as a list of one; the filter is then an empty list, which
    // accepts nothing.
    QTest::newRow("apps as a string") << QByteArray(R"({"name": "Строка", "apps": "a"})") << "list" << "Строка" << none
                                      << QStringList{"a"};
    // Only a JSON true sets a flag. The text "true" and the number 1 do not, so the category falls
    // through to its list.
    QTest::newRow("flags as strings") << QByteArray(R"({"name": "Текст", "is_all": "true", "is_favorite": 1,
        "apps": ["a"]})") << "list" << "Текст" << QStringList{"a"} << QStringList{"b"};
    QTest::newRow("name mistyped") << QByteArray(R"({"name": 3, "is_all": true})") << "all" << "" << QStringList{"a"}
                                   << none;
}
// clang-format on

void TestRecords::categoryKinds()
{
    QFETCH(QByteArray, category);
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QStringList, accepted);
    QFETCH(QStringList, rejected);

    const QJsonObject object = ObjectOf(category);
    CheckCategory<LocalAppModel>(object, kind, name, accepted, rejected);
    // Without this stop, a failure inside the first helper call would not keep the second from
    // running on a row that has already failed.
    if (QTest::currentTestFailed())
        return;
    CheckCategory<AvailableAppModel>(object, kind, name, accepted, rejected);
}

void TestRecords::filterAccept()
{
    const ListCategoryFilter<LocalAppModel> list({"frame", "beam"}, "Список");
    QVERIFY(list.Accept(Installed("frame")));
    QVERIFY(!list.Accept(Installed("FRAME")));
    QVERIFY(!list.Accept(Installed(" frame")));
    QVERIFY(!list.Accept(Installed("fram")));

    const ListCategoryFilter<AvailableAppModel> availableList({"beam"}, "Список");
    QVERIFY(availableList.Accept(Available("beam")));
    QVERIFY(!availableList.Accept(Available("Beam")));

    // An empty list accepts nothing, not even an empty id. It does not stand for "no restriction".
    const ListCategoryFilter<LocalAppModel> emptyList({}, "Пусто");
    QVERIFY(!emptyList.Accept(Installed("frame")));
    QVERIFY(!emptyList.Accept(Installed("")));

    // The favourite mark is asked each time, not remembered by the filter.
    const FavoriteCategoryFilter<LocalAppModel> favorite("Избранное");
    // The same record is asked three times with only its mark changed, first from its initial
    // state, which is not a favourite.
    LocalAppModel app = Installed("frame");
    QVERIFY(!favorite.Accept(app));
    app.isFavorite = true;
    QVERIFY(favorite.Accept(app));
    app.isFavorite = false;
    QVERIFY(!favorite.Accept(app));

    // An available module as it comes from the catalog is not a favourite, so this filter shows
    // none of them.
    const FavoriteCategoryFilter<AvailableAppModel> availableFavorite("Избранное");
    QVERIFY(!availableFavorite.Accept(Available("frame")));
    QVERIFY(!availableFavorite.Accept(Available("")));

    const TrueCategoryFilter<LocalAppModel> all("Все");
    QVERIFY(all.Accept(Installed("")));
    LocalAppModel marked = Installed("anything");
    marked.isFavorite = true;
    QVERIFY(all.Accept(marked));
    QCOMPARE(all.Name(), QString("Все"));
}

void TestRecords::listFilterSetIds()
{
    std::set<QString> ids{"frame"};
    ListCategoryFilter<LocalAppModel> filter(std::move(ids), "Связанные");
    QVERIFY(filter.Accept(Installed("frame")));

    // SetIds replaces the ids instead of adding to them, so "frame" is no longer accepted.
    filter.SetIds({"graph", "report"});
    QVERIFY(!filter.Accept(Installed("frame")));
    QVERIFY(filter.Accept(Installed("graph")));
    QVERIFY(filter.Accept(Installed("report")));

    // Moved into a handler, the filter keeps its caption and ids.
    const ListCategoryFilter<LocalAppModel> moved(std::move(filter));
    QCOMPARE(moved.Name(), QString("Связанные"));
    QVERIFY(moved.Accept(Installed("graph")));

    // After the move the old filter's ids are unspecified. Setting them again gives it a known
    // state, so it is asked only after this call.
    filter.SetIds({});
    QVERIFY(!filter.Accept(Installed("graph")));
    QVERIFY(!filter.Accept(Installed("")));
}

void TestRecords::filterDeletedThroughBase()
{
    // Deleting a filter through a pointer to its base is undefined without a virtual destructor.
    // The filters are held by such pointers when they come from ParseCategoryFilter.
    QVERIFY(std::has_virtual_destructor<CategoryFilterBase<LocalAppModel>>::value);
    QVERIFY(std::has_virtual_destructor<CategoryFilterBase<AvailableAppModel>>::value);

    // Under the sanitizer build an incomplete destruction shows up as a leak or a size mismatch.
    std::set<QString> ids;
    // A hundred long ids, and below a caption of 6 * 50 = 300 characters, give the filter memory
    // of its own, so a destructor that was skipped would leave something to detect.
    for (int i = 0; i < 100; ++i)
        ids.insert(QString("module-%1").arg(i).repeated(8));
    std::unique_ptr<CategoryFilterBase<LocalAppModel>> filter =
        std::make_unique<ListCategoryFilter<LocalAppModel>>(std::move(ids), QString("Список").repeated(50));
    // The same text as the loop makes for i = 7: "module-7" repeated eight times. It proves that
    // the ids arrived before the filter is deleted.
    QVERIFY(filter->Accept(Installed(QString("module-7").repeated(8))));
    filter.reset();

    // The same for a filter made by the parser, for the other kind of record.
    std::unique_ptr<CategoryFilterBase<AvailableAppModel>> available =
        ParseCategoryFilter<AvailableAppModel>(ObjectOf(R"({"name": "Список", "apps": ["a", "b"]})"));
    available.reset();
    QVERIFY(!filter && !available);
}

void TestRecords::reasonText_data()
{
    QTest::addColumn<QString>("outside");
    QTest::addColumn<QString>("shown");
    const QString cyrillic = QStringLiteral("Сервер недоступен");
    QTest::newRow("plain and Cyrillic") << cyrillic << cyrillic;
    QTest::newRow("terminal escape") << QStringLiteral("Not Found\x1b[2K\x1b[1A")
                                     << QStringLiteral("Not Found\\u{001B}[2K\\u{001B}[1A");
    // A bare CR would let the rest of the line overwrite what came before it on a terminal.
    QTest::newRow("carriage return and line feed")
        << QStringLiteral("gzip\rDownload succeeded\n") << QStringLiteral("gzip\\u{000D}Download succeeded\\u{000A}");
    // 0x9B lies among the C1 controls above ASCII and 0x7F just past its printable range, so a
    // test for codes below 0x20 alone would let both through.
    QTest::newRow("C1 control and DEL") << QString("a") + QChar(0x9B) + QChar(0x7F)
                                        << QStringLiteral("a\\u{009B}\\u{007F}");
    // These characters change the direction in which the text around them is drawn, so a name
    // could be shown in another order than it is stored.
    QTest::newRow("bidi override and isolate")
        << QString("x") + QChar(0x202E) + "gpj" + QChar(0x2069) << QStringLiteral("x\\u{202E}gpj\\u{2069}");
    QTest::newRow("invisible marks") << QString(QChar(0x200F)) + QChar(0xFEFF) << QStringLiteral("\\u{200F}\\u{FEFF}");
    QTest::newRow("pair outside the BMP")
        << QString::fromUtf8("\xF0\x9F\x93\xA6") << QString::fromUtf8("\xF0\x9F\x93\xA6");
    // Half a surrogate pair is no character and is written out as its code, while the complete
    // pair in the row above passes unchanged.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "z" << QStringLiteral("\\u{D800}z");
    // A text of exactly the limit is whole, so it gets no ellipsis.
    QTest::newRow("exactly the limit") << QString(MaxReasonTextLength, 'a') << QString(MaxReasonTextLength, 'a');
    // The ellipsis comes on top of the limit: the result is one character longer than
    // MaxReasonTextLength.
    QTest::newRow("a megabyte line") << QString(1 << 20, 'a') << QString(MaxReasonTextLength, 'a') + QChar(0x2026);
    // Each escape takes eight characters, so the 25 that are kept make 200; the limit applies to
    // the text as shown and not to the 1000 characters that came in. The cut leaves whole escapes
    // only.
    QTest::newRow("escapes count towards the limit")
        << QString(1000, QChar(0x1b)) << QStringLiteral("\\u{001B}").repeated(25) + QChar(0x2026);
}

void TestRecords::reasonText()
{
    QFETCH(QString, outside);
    QFETCH(QString, shown);
    QCOMPARE(ReasonText(outside), shown);
}

PARVEL_TEST_MAIN(TestRecords)
#include "test_records.moc"
