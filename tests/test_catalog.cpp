/*
 * Feeds JSON documents to a catalog object and reads the results back through its getters.
 * Families and filters are derived on first read and then kept, even if SetJson later brings
 * another document, while the header follows the current one. Values of the wrong type count as
 * absent, and lists and texts that are too long are cut to the shared limits. The lazy holder is
 * tested on its own first, because pointers into kept values are compared later on.
 */
#include "catalog/Catalog.h"
#include "catalog/Lazy.h"
#include "records/CatalogLimits.h"
#include "records/CategoryFilters.h"
#include "support/AppRecords.h"
#include "support/CatalogFiles.h"
#include "support/TestEnvironment.h"

#include <stdexcept>

// The catalog object and its lazily derived values, given a document: no files are involved.
class TestCatalog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the tests through these private slots and runs them in order of declaration. A
    // slot ending in _data is not a test: it fills the rows for the slot of the same name without
    // the suffix.
    void lazyComputesOnce();
    void catalogKeepsDerivedValues();
    void catalogTexts();
    void catalogBounds();
    void catalogTextLines_data();
    void catalogTextLines();
    void categoriesSkipNonObjects();
};

void TestCatalog::lazyComputesOnce()
{
    int calls = 0;
    // The counter is captured by reference and goes into the text, so the value itself tells which
    // run of the producer made it.
    Lazy<QString> lazy([&calls] {
        ++calls;
        return QString("value %1").arg(calls);
    });
    // Constructing the holder must not run the producer; the first Get does.
    QCOMPARE(calls, 0);
    const QString* first = &lazy.Get();
    QCOMPARE(*first, QString("value 1"));
    // Comparing addresses, not texts, shows that both calls refer to one stored object.
    QCOMPARE(&lazy.Get(), first);
    QCOMPARE(calls, 1);

    // A producer that throws stores nothing, so the next Get tries again.
    int attempts = 0;
    Lazy<int> flaky([&attempts] {
        // The count rises before the throw, so the failed run is included: run 1 throws, run 2
        // returns 42, and attempts ends at 2.
        if (++attempts == 1)
            throw std::runtime_error("not yet");
        return 42;
    });
    QVERIFY_EXCEPTION_THROWN(flaky.Get(), std::runtime_error);
    QCOMPARE(flaky.Get(), 42);
    QCOMPARE(attempts, 2);
}

void TestCatalog::catalogKeepsDerivedValues()
{
    Catalog catalog;
    // Nothing is derived before the document arrives.
    catalog.SetJson(ObjectOf(R"({
        "header": "Первый",
        "families": [{"family": "DAT", "reg_exe_path": "first"}],
        "installed_categories": [{"name": "Все", "is_all": true}, {"name": "Список", "apps": ["a"]}],
        "available_categories": [{"name": "Новинки", "apps": ["n"]}]})"));

    // These reads must come before the second SetJson. They derive the values from the first
    // document; without them nothing would be kept from it to compare.
    const FamilySet* families = &catalog.Families();
    const CategoryFilterBase<LocalAppModel>* installedAll = catalog.InstalledFilters().at(0).get();
    const CategoryFilterBase<AvailableAppModel>* available = catalog.AvailableFilters().at(0).get();
    QCOMPARE(families->size(), size_t(1));
    QCOMPARE(families->begin()->regExePath, QString("first"));
    QCOMPARE(&catalog.Families(), families);

    catalog.SetJson(ObjectOf(R"({
        "header": "Второй",
        "families": [{"family": "SMALL", "reg_exe_path": "second"}],
        "installed_categories": [{"name": "Избранное", "is_favorite": true}],
        "available_categories": []})"));

    // Same address and old contents: the second document names SMALL, yet DAT stays.
    QCOMPARE(&catalog.Families(), families);
    QCOMPARE(catalog.Families().size(), size_t(1));
    QCOMPARE(catalog.Families().begin()->family, QString("DAT"));
    QCOMPARE(catalog.InstalledFilters().size(), size_t(2));
    QCOMPARE(catalog.InstalledFilters().at(0).get(), installedAll);
    // The raw pointer is used after the second SetJson, so rebuilding the filters there would
    // leave it dangling.
    QCOMPARE(installedAll->Name(), QString("Все"));
    QCOMPARE(catalog.InstalledFilters().at(1)->Name(), QString("Список"));
    // The second document has an empty list here, so a size of 1 can only come from the first.
    QCOMPARE(catalog.AvailableFilters().size(), size_t(1));
    QCOMPARE(catalog.AvailableFilters().at(0).get(), available);
    QVERIFY(available->Accept(Available("n")));
    // Texts are derived afresh from the current document.
    QCOMPARE(catalog.Header(), QString("Второй"));
}

void TestCatalog::catalogTexts()
{
    // Without any SetJson the getters must return empty results, not fail.
    Catalog empty;
    QVERIFY(empty.Header().isEmpty());
    QVERIFY(empty.Families().empty());
    QVERIFY(empty.InstalledFilters().empty());
    QVERIFY(empty.AvailableFilters().empty());
    QVERIFY(empty.UrlButtons().empty());

    Catalog catalog;
    // Mistyped values: a number for the header, an object, a string and null where arrays belong.
    // Of the two buttons only the object counts, so one remains.
    catalog.SetJson(ObjectOf(R"({
        "header": 5, "sub_header": "Подзаголовок", "copyright": "строка 1\nстрока 2",
        "url_buttons": [{"name": "Сайт", "url": "https://example.org/"}, "x"],
        "families": {"family": "DAT"}, "installed_categories": "Все", "available_categories": null})"));
    // The number 5 is not turned into the text "5".
    QCOMPARE(catalog.Header(), QString());
    QCOMPARE(catalog.SubHeader(), QString("Подзаголовок"));
    QCOMPARE(catalog.Copyright(), QString("строка 1\nстрока 2"));
    const std::vector<UrlButtonData> buttons = catalog.UrlButtons();
    QCOMPARE(buttons.size(), size_t(1));
    QCOMPARE(buttons.front().url, QUrl("https://example.org/"));
    QVERIFY(catalog.Families().empty());
    QVERIFY(catalog.InstalledFilters().empty());
    QVERIFY(catalog.AvailableFilters().empty());
}

// A catalog far past any real one: the tabs and buttons past the bounds are ignored, long texts
// are cut, never inside a character that takes two code units.
void TestCatalog::catalogBounds()
{
    // The name must stay longer than MaxVisibleTextLength. Were the limit raised past 5000, left()
    // would return the whole string and the comparisons below would pass without any cut.
    const QString longName(5000, QChar(0x0416));
    // The two non-objects come first on purpose: if they used up places within the bound, the last
    // tab kept would not be number MaxCategoryTabs - 1.
    QJsonArray categories{"not a category", 7};
    for (int i = 0; i < MaxCategoryTabs + 50; ++i)
        categories.append(QJsonObject{{"name", i == 0 ? longName : QString::number(i)}, {"is_all", true}});
    QJsonArray buttons{"not a button"};
    for (int i = 0; i < MaxLinkButtons + 10; ++i)
        buttons.append(QJsonObject{{"name", i == 0 ? longName : QString::number(i)}, {"url", "https://example.org/"}});
    // Four bytes in UTF-8, one character, but two code units in a QString.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // With a limit of 10 this would be 9 letters, then the character at units 10 and 11. It does
    // not fit whole, so 9 units remain. In the next string it takes units 9 and 10, stays, and
    // only the "b" goes.
    const QString straddling = QString(MaxVisibleTextLength - 1, 'a') + smile + "b";
    const QString fitting = QString(MaxVisibleTextLength - 2, 'a') + smile + "b";

    Catalog catalog;
    catalog.SetJson({{"header", longName},
                     {"sub_header", straddling},
                     {"copyright", QString(MaxVisibleTextLength, 'c')},
                     {"url_buttons", buttons},
                     {"installed_categories", categories},
                     {"available_categories", categories}});
    QCOMPARE(catalog.Header(), longName.left(MaxVisibleTextLength));
    QCOMPARE(catalog.SubHeader(), straddling.left(MaxVisibleTextLength - 1));
    // A text of exactly the limit is left whole.
    QCOMPARE(catalog.Copyright(), QString(MaxVisibleTextLength, 'c'));
    QCOMPARE(VisibleText(fitting), fitting.left(MaxVisibleTextLength));

    const std::vector<UrlButtonData> shown = catalog.UrlButtons();
    QCOMPARE(shown.size(), std::size_t(MaxLinkButtons));
    QCOMPARE(shown.front().name, longName.left(MaxVisibleTextLength));
    // Names are loop indexes from 0, so the last one kept shows where the list was cut.
    QCOMPARE(shown.back().name, QString::number(MaxLinkButtons - 1));
    QCOMPARE(catalog.InstalledFilters().size(), std::size_t(MaxCategoryTabs));
    QCOMPARE(catalog.AvailableFilters().size(), std::size_t(MaxCategoryTabs));
    QCOMPARE(catalog.InstalledFilters().front()->Name(), longName.left(MaxVisibleTextLength));
    QCOMPARE(catalog.AvailableFilters().back()->Name(), QString::number(MaxCategoryTabs - 1));
}

void TestCatalog::catalogTextLines_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    const QString breaks(999, '\n');
    for (const char* key : {"header", "sub_header"}) {
        QTest::addRow("%s, two lines", key) << key << "ТИМ\nPARVEL"
                                            << "ТИМ PARVEL";
        // The Unicode line separator counts as a line break too. The escape takes exactly four hex
        // digits, so the "b" after it is a letter of its own.
        QTest::addRow("%s, line separator", key) << key << QString("a\u2028b") << "a b";
        QTest::addRow("%s, 999 line breaks", key) << key << breaks << QString(999, ' ');
    }
    QTest::newRow("copyright, two lines") << "copyright"
                                          << "© 2024\nПарвел"
                                          << "© 2024\nПарвел";
    QTest::newRow("copyright, four lines") << "copyright"
                                           << "1\n2\u20283\n4"
                                           << "1\n2\u20283\n4";
    // The first three breaks stay, which makes four lines; the fourth and fifth become spaces,
    // giving "4 5 6" on the last line.
    QTest::newRow("copyright, six lines") << "copyright"
                                          << "1\n2\n3\n4\u20285\n6"
                                          << "1\n2\n3\n4 5 6";
    // 3 breaks kept and 996 replaced make up the 999, so the length does not change.
    QTest::newRow("copyright, 999 line breaks") << "copyright" << breaks << "\n\n\n" + QString(996, ' ');
    // The length cut removes all the breaks here, so no trailing breaks or spaces are left.
    QTest::newRow("copyright, cut first")
        << "copyright" << QString(MaxVisibleTextLength, 'c') + breaks << QString(MaxVisibleTextLength, 'c');
}

// Line breaks cost a line's height each, however short the text: the header and the sub-header
// keep to one line, the copyright to a few; the breaks past those become spaces.
void TestCatalog::catalogTextLines()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    Catalog catalog;
    catalog.SetJson({{key, text}});
    const QString actual = key == "header"       ? catalog.Header()
                           : key == "sub_header" ? catalog.SubHeader()
                                                 : catalog.Copyright();
    QCOMPARE(actual, shown);
}

void TestCatalog::categoriesSkipNonObjects()
{
    Catalog catalog;
    catalog.SetJson(ObjectOf(R"({
        "installed_categories": [{"name": "Первая", "apps": ["a"]}, "Вторая", 5, null, {"name": "Избранное", "is_favorite": true}],
        "available_categories": [[], {"name": "Все", "is_all": true}]})"));

    const auto& installed = catalog.InstalledFilters();
    // Skipped entries leave no gaps: the objects at positions 0 and 4 of the document become
    // filters 0 and 1.
    QCOMPARE(installed.size(), size_t(2));
    QCOMPARE(installed.at(0)->Name(), QString("Первая"));
    // The cast gives null for another class, so it checks which filter the fields select: "apps" a
    // list, "is_favorite" favorites and "is_all" the one that is always true.
    QVERIFY(dynamic_cast<const ListCategoryFilter<LocalAppModel>*>(installed.at(0).get()));
    QCOMPARE(installed.at(1)->Name(), QString("Избранное"));
    QVERIFY(dynamic_cast<const FavoriteCategoryFilter<LocalAppModel>*>(installed.at(1).get()));

    const auto& available = catalog.AvailableFilters();
    QCOMPARE(available.size(), size_t(1));
    QVERIFY(dynamic_cast<const TrueCategoryFilter<AvailableAppModel>*>(available.at(0).get()));
}

// The class with Q_OBJECT is defined in a source file, so its moc code has to be included after
// it.
PARVEL_TEST_MAIN(TestCatalog)
#include "test_catalog.moc"
