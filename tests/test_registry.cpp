/*
 * Exercises the reader of exported registry text at two levels: ParseRegFile turns bytes in memory
 * into keys and values, and ReadMachineRegistryValue finds export files on disk and answers from
 * them. Most tests build an export with RegFixture, write it to a temporary folder, point
 * PARVELBIM_REGISTRY at the file or folder, and compare the value read back. Without that variable
 * the reader goes to the XDG configuration folders, which outlive a single test, so tests that
 * write there also remove what they wrote. MachineRegistrySnapshot freezes the files for the
 * length of one lookup, and ReasonCapture collects the log lines that explain what was refused; it
 * has to exist before the read it observes.
 */
#include "support/ReasonCapture.h"
#include "support/RegFixture.h"
#include "support/TestEnvironment.h"

#include "platform/MachineRegistry.h"
#include "platform/RegFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(RegEncoding)

namespace {

// Written without a hive. The reader takes HKEY_LOCAL_MACHINE as the root, so a key below it is
// looked up by the rest of its path, and the hive itself by an empty key.
const QString ModuleKey = QStringLiteral("SOFTWARE\\Parvel-Dalvex\\Parvel-III");

// One export that holds every form the reader knows, among lines it has to skip.
RegFixture RichExport()
{
    // The order of the lines is part of the test data. "Orphan" has to stay ahead of the first
    // key, "Again" has to come once in each of the two ModuleKey sections, and "AtRoot" has to
    // stay last, because finding it shows that the reader got past every line it skipped.
    RegFixture reg;
    // Value escapes backslashes and quotes for the export, while Line puts the text down as it
    // stands. Malformed or unusual forms therefore go through Line: "Lone" reaches the reader with
    // a single backslash in C:\temp, which Value would have doubled.
    reg.Line(QStringLiteral("\"Orphan\"=\"before any key\""))
        .Line(QStringLiteral("; a comment line"))
        .Key(ModuleKey)
        .Value(QStringLiteral("Plain"), QStringLiteral("3.00.3428"))
        .Value(QStringLiteral("Escaped"), QStringLiteral("C:\\Program Files\\\"Q\"\\"))
        .Value(QString(), QStringLiteral("default text"))
        .Value(QStringLiteral("Empty"), QString())
        .Value(QStringLiteral("Cyrillic"), QStringLiteral("C:\\Программы\\Модуль"))
        .Line(QStringLiteral("\"Lone\"=\"C:\\temp\""))
        .Line(QStringLiteral("\"Count\"=dword:0000001f"))
        .Line(QStringLiteral("\"Negative\"=dword:FFFFFFFF"))
        .Line(QStringLiteral("\"TooLong\"=dword:000000001"))
        .Line(QStringLiteral("\"NotHex\"=dword:0x1f"))
        .Line(QStringLiteral("\"Binary\"=hex:01,02,03,\\"))
        .Line(QStringLiteral("  04,05"))
        .Line(QStringLiteral("\"Multi\"=hex(7):41,00,00,00"))
        .Line(QStringLiteral("\"Continued\"=\"first \\"))
        .Line(QStringLiteral("    second\""))
        .Line(QStringLiteral("\"Unclosed\"=\"no end"))
        .Line(QStringLiteral("\"Trailing\"=\"text\" junk"))
        .Line(QStringLiteral("\"Spaced\" = \"around the sign\""))
        .Line(QStringLiteral("this line means nothing"))
        .Line(QStringLiteral("\"Twice\"=\"first\""))
        .Line(QStringLiteral("\"Twice\"=\"second\""))
        .Line(QStringLiteral("\"Deleted\"=-"))
        .Value(QStringLiteral("Again"), QStringLiteral("first section"))
        .Key(QStringLiteral("SOFTWARE\\Parvel-Dalvex\\Parvel-III\\Paths"))
        .Value(QStringLiteral("Module"), QStringLiteral("/opt/parvel/module"))
        .Key(ModuleKey.toUpper())
        .Value(QStringLiteral("Again"), QStringLiteral("second section"))
        .Value(QStringLiteral("SecondOnly"), QStringLiteral("second section"))
        .Line(QStringLiteral("[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]"))
        .Value(QStringLiteral("AfterDeletion"), QStringLiteral("x"))
        .Line(QStringLiteral("[HKEY_CURRENT_USER\\SOFTWARE\\Parvel-Dalvex\\Parvel-III]"))
        .Value(QStringLiteral("UserOnly"), QStringLiteral("x"))
        .Line(QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Broken"))
        .Value(QStringLiteral("AfterBrokenKey"), QStringLiteral("x"))
        .Line(QStringLiteral("[hkey_local_machine]"))
        .Value(QStringLiteral("AtRoot"), QStringLiteral("root value"));
    return reg;
}

// A failed check returns from this helper only. The test is marked as failed, but the caller
// carries on with its next statement, so later failures in the same test may just follow from a
// file that was not written.
void WriteOrFail(const RegFixture& reg, const QString& path, RegEncoding encoding = RegEncoding::Utf16)
{
    QVERIFY2(reg.Write(path, encoding), qPrintable(path));
}

} // namespace

// QtTest runs each function ending in _data before its namesake and then calls the namesake once
// for each row. The rows share one object but no fields: what links the tests is the process
// environment and the XDG folders.
class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void parsesValueForms_data();
    void parsesValueForms();
    void skipsWhatItCannotRead_data();
    void skipsWhatItCannotRead();
    void readsLargeExportsWhole_data();
    void readsLargeExportsWhole();

    void readsTheFileNamedByTheEnvironment();
    void laterFilesOfAFolderOverrideEarlierOnes();
    void fallsBackToTheXdgConfigFolders();
    void readsTheFilesOncePerLookup();
    void unreadableOrMissingFilesReadAsEmpty();
    void readsOnlyRegularFiles_data();
    void readsOnlyRegularFiles();
    void readsFilesUpToTheSizeLimit_data();
    void readsFilesUpToTheSizeLimit();
    void oneLookupReadsAllFilesWithinTheLimit();
    void unreadFilesReportedInFew_data();
    void unreadFilesReportedInFew();
};

// Runs after each test function and each data row, also when a check failed and returned early, so
// a path into a deleted temporary folder is not carried over to the next test.
void TestRegistry::cleanup()
{
    qunsetenv("PARVELBIM_REGISTRY");
}

void TestRegistry::parsesValueForms_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // One fixture is rendered in both encodings and the other three inputs are derived from these
    // bytes, so a difference between the rows of one case comes from the encoding or the line
    // ends, not from the content.
    const QByteArray utf16 = RichExport().Bytes(RegEncoding::Utf16);
    const QByteArray utf8 = RichExport().Bytes(RegEncoding::Utf8);
    const QByteArray utf8Bom = "\xEF\xBB\xBF" + utf8;
    // Some tools write UTF-16 without the mark; a NUL ends a line, as a line feed does.
    const QByteArray utf16NoBom = utf16.mid(2);
    // Replace changes the array in place, hence the copy. The NUL is built by length, because the
    // literal "\0" would be taken as an empty C string and the lines would run together.
    const QByteArray utf8Nuls = QByteArray(utf8).replace("\r\n", QByteArray(1, '\0'));
    const QString paths = ModuleKey + QStringLiteral("\\Paths");
    // The expected texts are those after decoding. dword:0000001f is 1 * 16 + 15 and reads as
    // "31", while dword:FFFFFFFF has its top bit set and reads as "-1". For "Continued" the
    // closing backslash and the blanks that open the next line are dropped, but the blank before
    // the backslash stays, which gives "first second".
    const struct
    {
        const char* tag;
        // An empty key stands for the hive root and an empty name for the default value of a key.
        QString key;
        QString name;
        QString expected;
    } cases[] = {
        {"plain", ModuleKey, QStringLiteral("Plain"), QStringLiteral("3.00.3428")},
        {"escapes", ModuleKey, QStringLiteral("Escaped"), QStringLiteral("C:\\Program Files\\\"Q\"\\")},
        {"other backslashes as they stand", ModuleKey, QStringLiteral("Lone"), QStringLiteral("C:\\temp")},
        {"default value", ModuleKey, QString(), QStringLiteral("default text")},
        {"cyrillic", ModuleKey, QStringLiteral("Cyrillic"), QStringLiteral("C:\\Программы\\Модуль")},
        {"dword as decimal", ModuleKey, QStringLiteral("Count"), QStringLiteral("31")},
        {"dword is signed", ModuleKey, QStringLiteral("Negative"), QStringLiteral("-1")},
        {"continued line", ModuleKey, QStringLiteral("Continued"), QStringLiteral("first second")},
        {"blanks around the sign", ModuleKey, QStringLiteral("Spaced"), QStringLiteral("around the sign")},
        {"the later of two lines", ModuleKey, QStringLiteral("Twice"), QStringLiteral("second")},
        // A key given again adds to its values; a value given again in a later section wins.
        {"key given again, new value", ModuleKey, QStringLiteral("SecondOnly"), QStringLiteral("second section")},
        {"key given again, value given again", ModuleKey, QStringLiteral("Again"), QStringLiteral("second section")},
        {"key and name in another case", QStringLiteral("software\\PARVEL-DALVEX\\parvel-iii"), QStringLiteral("pLAIN"),
         QStringLiteral("3.00.3428")},
        {"subkey", paths, QStringLiteral("Module"), QStringLiteral("/opt/parvel/module")},
        {"hive root in lower case", QString(), QStringLiteral("AtRoot"), QStringLiteral("root value")},
    };
    for (const auto& row : cases) {
        // The first element spells out std::pair so that the type of the list can be deduced; the
        // other braces are converted to it. With 15 cases and 5 byte forms this makes 75 rows.
        for (const auto& [encoding, bytes] : {std::pair{"utf16", utf16},
                                              {"utf8", utf8},
                                              {"utf8 bom", utf8Bom},
                                              {"utf16 without bom", utf16NoBom},
                                              {"utf8, lines ended by NUL", utf8Nuls}}) {
            QTest::addRow("%s, %s", row.tag, encoding) << bytes << row.key << row.name << row.expected;
        }
    }
}

void TestRegistry::parsesValueForms()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    // The lookup goes by key and name without regard to case. The result is an optional, so a
    // value that is absent differs from one that is present but empty.
    const auto value = ParseRegFile(bytes).Find(key, name);
    // Has to come before the comparison: QVERIFY returns from the test when it fails, so the empty
    // optional is not dereferenced.
    QVERIFY(value.has_value());
    QCOMPARE(*value, expected);
}

void TestRegistry::skipsWhatItCannotRead_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");

    // Stored under the root by mistake, "Orphan" would turn up with an empty key, so that is where
    // the row looks for it.
    QTest::newRow("value before any key") << QString() << QStringLiteral("Orphan");
    // A dword is read only with one to eight plain hexadecimal digits at most; 000000001 has nine
    // and is dropped, although its numeric value would fit.
    QTest::newRow("dword of nine digits") << ModuleKey << QStringLiteral("TooLong");
    QTest::newRow("dword with a prefix") << ModuleKey << QStringLiteral("NotHex");
    QTest::newRow("hex value over two lines") << ModuleKey << QStringLiteral("Binary");
    QTest::newRow("multi-string value") << ModuleKey << QStringLiteral("Multi");
    QTest::newRow("unclosed text") << ModuleKey << QStringLiteral("Unclosed");
    QTest::newRow("junk after the text") << ModuleKey << QStringLiteral("Trailing");
    // The export holds no earlier "Deleted" value, so this row shows only that the minus sign is
    // not taken for text.
    QTest::newRow("value deletion") << ModuleKey << QStringLiteral("Deleted");
    QTest::newRow("under a key deletion") << QStringLiteral("SOFTWARE\\Gone") << QStringLiteral("AfterDeletion");
    QTest::newRow("other hive") << ModuleKey << QStringLiteral("UserOnly");
    QTest::newRow("under a broken key line")
        << ModuleKey + QStringLiteral("\\Paths") << QStringLiteral("AfterBrokenKey");
    QTest::newRow("absent key") << QStringLiteral("SOFTWARE\\Nowhere") << QStringLiteral("Plain");
}

void TestRegistry::skipsWhatItCannotRead()
{
    QFETCH(QString, key);
    QFETCH(QString, name);

    // Both encodings are tried inside one row, so a failure does not tell by its row name which of
    // them it was.
    for (const RegEncoding encoding : {RegEncoding::Utf16, RegEncoding::Utf8}) {
        const RegFile file = ParseRegFile(RichExport().Bytes(encoding));
        QVERIFY(!file.Find(key, name).has_value());
        // The lines after a skipped one are still read.
        QVERIFY(file.Find(QString(), QStringLiteral("AtRoot")).has_value());
    }
    // Input without a key line gives an empty result rather than an error.
    QVERIFY(ParseRegFile(QByteArray()).keys.isEmpty());
    // A UTF-16 mark followed by half a character. The length is passed because the array ends in a
    // NUL, which a plain C string would lose.
    QVERIFY(ParseRegFile(QByteArray("\xFF\xFE\x00", 3)).keys.isEmpty());
}

void TestRegistry::readsLargeExportsWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Thousands of keys, each with a value continued on a second line and text that is not
    // ASCII: a large export is decoded a part at a time, and wherever the parts meet, in a
    // continued value or between a character's bytes, nothing may be lost.
    RegFixture reg;
    // Each key gets its own number in the heading, the continued value and the version, so a line
    // filed under a neighbouring key shows as a wrong number. The numbers also grow from one digit
    // to four, which shifts the lines against any fixed part size.
    for (int i = 0; i < 3000; ++i) {
        reg.Key(ModuleKey + QStringLiteral("\\Module%1").arg(i))
            .Line(QStringLiteral("\"Path\"=\"Модуль %1 \\").arg(i))
            .Line(QStringLiteral("    часть %1\"").arg(i))
            .Value(QStringLiteral("Version"), QStringLiteral("3.00.%1").arg(i));
    }
    const QByteArray utf8 = reg.Bytes(RegEncoding::Utf8);
    QTest::newRow("utf16") << reg.Bytes(RegEncoding::Utf16);
    // Dropping the first two bytes takes away the mark and leaves the characters aligned, so the
    // encoding has to be told from the content.
    QTest::newRow("utf16 without bom") << reg.Bytes(RegEncoding::Utf16).mid(2);
    QTest::newRow("utf8") << utf8;
    QTest::newRow("utf8 bom") << "\xEF\xBB\xBF" + utf8;
    QTest::newRow("utf8, lines ended by NUL") << QByteArray(utf8).replace("\r\n", QByteArray(1, '\0'));
}

void TestRegistry::readsLargeExportsWhole()
{
    QFETCH(QByteArray, bytes);

    const RegFile file = ParseRegFile(bytes);
    // One entry for each key line and no more: the count would fall if a heading were lost where
    // parts meet, and rise if one were cut in two or if parent keys were added by themselves.
    QCOMPARE(file.keys.size(), 3000);
    for (int i = 0; i < 3000; ++i) {
        const QString key = ModuleKey + QStringLiteral("\\Module%1").arg(i);
        // QString::arg replaces each occurrence of %1, so for 7 the expected text is "Модуль 7
        // часть 7". Wrapping it in an optional lets a missing value fail as a plain mismatch.
        QCOMPARE(file.Find(key, QStringLiteral("Path")), std::optional(QStringLiteral("Модуль %1 часть %1").arg(i)));
        QCOMPARE(file.Find(key, QStringLiteral("Version")), std::optional(QStringLiteral("3.00.%1").arg(i)));
    }
}

void TestRegistry::readsTheFileNamedByTheEnvironment()
{
    QTemporaryDir dir;
    // A file named directly by the variable is read whatever its ending; the .reg ending counts
    // only for files found in a folder.
    const QString path = dir.filePath(QStringLiteral("machine.txt"));
    WriteOrFail(RegFixture().Key(ModuleKey).Value(QStringLiteral("Version"), QStringLiteral("4.30.0057")), path,
                RegEncoding::Utf8);
    // Files in the XDG folders are not read while the variable names a registry.
    WriteOrFail(RegFixture()
                    .Key(ModuleKey)
                    .Value(QStringLiteral("Version"), QStringLiteral("1.1.1"))
                    .Value(QStringLiteral("XdgOnly"), QStringLiteral("x")),
                qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Parvel-Dalvex/registry.d/user.reg"));

    qputenv("PARVELBIM_REGISTRY", QFile::encodeName(path));
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("Version")), QStringLiteral("4.30.0057"));
    QCOMPARE(ReadMachineRegistryValue(ModuleKey.toUpper(), QStringLiteral("version")), QStringLiteral("4.30.0057"));
    // "XdgOnly" exists only in the XDG file, so an empty answer shows that the two sources are not
    // merged.
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("XdgOnly")), QString());
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("Absent")), QString());
    QCOMPARE(ReadMachineRegistryValue(QStringLiteral("SOFTWARE\\Nowhere"), QStringLiteral("Version")), QString());

    // An empty variable counts as unset.
    qputenv("PARVELBIM_REGISTRY", QByteArray());
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("XdgOnly")), QStringLiteral("x"));
    // Left behind, user.reg would sort after aa-user.reg in fallsBackToTheXdgConfigFolders and
    // answer "1.1.1" there.
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Parvel-Dalvex/registry.d/user.reg"));
}

void TestRegistry::laterFilesOfAFolderOverrideEarlierOnes()
{
    QTemporaryDir dir;
    WriteOrFail(RegFixture()
                    .Key(ModuleKey)
                    .Value(QStringLiteral("Version"), QStringLiteral("1.0"))
                    .Value(QStringLiteral("FirstOnly"), QStringLiteral("first"))
                    .Value(QStringLiteral("Emptied"), QStringLiteral("not yet")),
                dir.filePath(QStringLiteral("10-base.reg")), RegEncoding::Utf8);
    // Key and value names are in another case and the file is in the other encoding, yet its
    // values have to land on those of 10-base.reg: "VERSION" replaces "Version".
    WriteOrFail(RegFixture()
                    .Key(ModuleKey.toLower())
                    .Value(QStringLiteral("VERSION"), QStringLiteral("2.0"))
                    .Value(QStringLiteral("Emptied"), QString()),
                dir.filePath(QStringLiteral("20-update.reg")));
    // Not an export file by its name.
    WriteOrFail(RegFixture().Key(ModuleKey).Value(QStringLiteral("Version"), QStringLiteral("9.9")),
                dir.filePath(QStringLiteral("30-notes.txt")));

    // The variable may name a folder as well as a file. Its .reg files are then applied in order
    // of name, so 20-update.reg goes over 10-base.reg.
    qputenv("PARVELBIM_REGISTRY", QFile::encodeName(dir.path()));
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("Version")), QStringLiteral("2.0"));
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("FirstOnly")), QStringLiteral("first"));
    // A value set to empty text in a later file replaces the earlier one. Were empty values
    // skipped in the merge, "not yet" would come back.
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("Emptied")), QString());
}

void TestRegistry::fallsBackToTheXdgConfigFolders()
{
    const QString relative = QStringLiteral("/Parvel-Dalvex/registry.d/");
    // The variable is used as one path, so this test needs XDG_CONFIG_DIRS to hold a single folder
    // and not a list separated by colons.
    const QString system = qEnvironmentVariable("XDG_CONFIG_DIRS") + relative;
    const QString user = qEnvironmentVariable("XDG_CONFIG_HOME") + relative;
    // The names are chosen against the expected result: sorted by name across both folders,
    // zz-system.reg would come last and win.
    WriteOrFail(RegFixture()
                    .Key(ModuleKey)
                    .Value(QStringLiteral("Version"), QStringLiteral("system"))
                    .Value(QStringLiteral("SystemOnly"), QStringLiteral("system")),
                system + QStringLiteral("zz-system.reg"));
    WriteOrFail(RegFixture().Key(ModuleKey).Value(QStringLiteral("Version"), QStringLiteral("user")),
                user + QStringLiteral("aa-user.reg"), RegEncoding::Utf8);

    // The user's folder comes last and overrides the system's, whatever the file names.
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("Version")), QStringLiteral("user"));
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("SystemOnly")), QStringLiteral("system"));

    // Removing the folders cleans up for later tests and also sets up the last check: with the
    // exports gone the value reads as empty, so nothing is kept from the lookups before.
    QVERIFY(QDir(system).removeRecursively());
    QVERIFY(QDir(user).removeRecursively());
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("Version")), QString());
}

void TestRegistry::readsTheFilesOncePerLookup()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("machine.reg"));
    const auto writeVersion = [&path](const QString& version) {
        WriteOrFail(RegFixture().Key(ModuleKey).Value(QStringLiteral("Version"), version), path);
    };
    const auto version = [] { return ReadMachineRegistryValue(ModuleKey, QStringLiteral("Version")); };
    qputenv("PARVELBIM_REGISTRY", QFile::encodeName(path));

    writeVersion(QStringLiteral("1.0.0"));
    // Taken before the second write, so that the time can be put back afterwards. The two versions
    // are equally long, which leaves size and time the same for both contents.
    const QDateTime modified = QFileInfo(path).lastModified();
    {
        // A lookup, nested ones included, sees the files as they were when it began.
        const MachineRegistrySnapshot lookup;
        QCOMPARE(version(), QStringLiteral("1.0.0"));
        // The file changes on disk while the lookup is open; the checks that follow still expect
        // the old version.
        writeVersion(QStringLiteral("2.0.0"));
        {
            const MachineRegistrySnapshot nested;
            QCOMPARE(version(), QStringLiteral("1.0.0"));
        }
        // Checked again after the nested snapshot has gone: its end must not drop or refresh what
        // the outer one holds.
        QCOMPARE(version(), QStringLiteral("1.0.0"));
    }
    // The next one reads them again: a change of the same size and time is seen too.
    QFile file(path);
    // ReadWrite keeps the content, whereas WriteOnly alone would truncate the file. It has to be
    // open for setFileTime to work.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    QCOMPARE(version(), QStringLiteral("2.0.0"));
}

void TestRegistry::unreadableOrMissingFilesReadAsEmpty()
{
    QTemporaryDir dir;
    const RegFixture reg = RegFixture().Key(ModuleKey).Value(QStringLiteral("Version"), QStringLiteral("1.0.0"));
    const QString path = dir.filePath(QStringLiteral("machine.reg"));
    qputenv("PARVELBIM_REGISTRY", QFile::encodeName(path));
    {
        // An administrator learns why, once per lookup.
        const ReasonCapture reasons;
        // The file does not exist yet. The caller gets an empty text, the same as for an absent
        // value, and only the log line tells the two apart.
        QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("Version")), QString());
        QCOMPARE(reasons.Count("parvel.registry", {path, "No such file"}), 1);
        QCOMPARE(reasons.Lines().size(), 1);
    }
    WriteOrFail(reg, path);
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("Version")), QStringLiteral("1.0.0"));

    if (geteuid() == 0)
        QSKIP("File permissions do not bind the superuser");
    const QString locked = dir.filePath(QStringLiteral("locked.reg"));
    WriteOrFail(reg, locked);
    // Leaves the owner the right to write but not to read, so opening the export for reading fails
    // although it exists and is well formed.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    qputenv("PARVELBIM_REGISTRY", QFile::encodeName(locked));
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("Version")), QString());
    // Readable again without a change of content or time: read, not remembered as empty.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("Version")), QStringLiteral("1.0.0"));
}

void TestRegistry::readsOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("named"); // named by PARVELBIM_REGISTRY rather than found in the folder

    for (const bool named : {false, true}) {
        const char* where = named ? "named" : "in the folder";
        QTest::addRow("fifo, %s", where) << "fifo" << named;
        QTest::addRow("link to /dev/zero, %s", where) << "zero" << named;
        QTest::addRow("link to a fifo, %s", where) << "fifo link" << named;
    }
}

// A FIFO or a device in place of an export could block the hub or never end: none is read, and
// the regular files beside it still are. Should a read block on the FIFO, a helper thread feeds
// it an export of another version, so the fault shows as a wrong value instead of a hang.
void TestRegistry::readsOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, named);
    QTemporaryDir dir;
    // a.reg sorts before b.reg, so if the special file were read as well, its "9.9.9" would
    // override "1.0.0" and show up in the comparison.
    WriteOrFail(RegFixture().Key(ModuleKey).Value(QStringLiteral("Version"), QStringLiteral("1.0.0")),
                dir.filePath(QStringLiteral("a.reg")));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Created under a name without the .reg ending, so in the link cases the folder search meets
    // it only through b.reg.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString special = dir.filePath(QStringLiteral("b.reg"));
    if (kind == "fifo")
        QVERIFY(QFile::rename(fifo, special));
    else
        QVERIFY(QFile::link(kind == "zero" ? QStringLiteral("/dev/zero") : fifo, special));
    qputenv("PARVELBIM_REGISTRY", QFile::encodeName(named ? special : dir.path()));

    std::atomic<bool> done{false};
    // The path is that of the FIFO itself in each case: b.reg after the rename, otherwise the
    // original name. In the /dev/zero case nobody opens the FIFO, and the thread just polls until
    // it is told to stop.
    std::thread feeder([&done, path = QFile::encodeName(kind == "fifo" ? special : fifo)] {
        // The hub opens the FIFO only to look at it, so the reader may be gone before this
        // writes: the write must then fail with EPIPE rather than kill the test with SIGPIPE.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        // Blocks the signal for this thread only. SIGPIPE goes to the thread whose write caused
        // it, so that is enough, and the rest of the process keeps its own mask.
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const QByteArray other = RegFixture()
                                     .Key(ModuleKey)
                                     .Value(QStringLiteral("Version"), QStringLiteral("9.9.9"))
                                     .Bytes(RegEncoding::Utf8);
        // At most 200 attempts with 20 ms between them, about four seconds, so the thread ends
        // even if the flag is not set.
        for (int attempt = 0; attempt < 200 && !done; ++attempt) {
            // Opening the writing end without blocking succeeds only while a reader waits.
            const int descriptor = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (descriptor >= 0) {
                (void)::write(descriptor, other.constData(), std::size_t(other.size()));
                ::close(descriptor);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const ReasonCapture reasons;
    const QString version = ReadMachineRegistryValue(ModuleKey, QStringLiteral("Version"));
    // The flag and the join come before the checks: QCOMPARE returns when it fails, and destroying
    // a thread that was not joined would terminate the whole test program.
    done = true;
    feeder.join();
    // A refused file named by the variable leaves nothing to read, hence the empty text; in a
    // folder a.reg still supplies "1.0.0".
    QCOMPARE(version, named ? QString() : QStringLiteral("1.0.0"));
    // A folder's listing passes over a FIFO itself; what is read and refused is reported.
    QCOMPARE(reasons.Count("parvel.registry", {special, "not a regular file"}), kind == "fifo" && !named ? 0 : 1);
}

void TestRegistry::readsFilesUpToTheSizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("expected");

    // The limit is inclusive: a file of exactly MaxRegistryBytes is read, and one more byte makes
    // the whole file read as empty instead of being cut off at the limit.
    QTest::newRow("at the limit") << MaxRegistryBytes << "1.0.0";
    QTest::newRow("one byte over") << MaxRegistryBytes + 1 << "";
}

// An export followed by NULs up to the size: line ends all, so they cost time and memory to read.
void TestRegistry::readsFilesUpToTheSizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("machine.reg"));
    WriteOrFail(RegFixture().Key(ModuleKey).Value(QStringLiteral("Version"), QStringLiteral("1.0.0")), path,
                RegEncoding::Utf8);
    // Growing the file fills it with zero bytes after the export, so the value stands at the start
    // and only the size decides between the two rows.
    QVERIFY(QFile(path).resize(size));
    qputenv("PARVELBIM_REGISTRY", QFile::encodeName(path));
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("Version")), expected);
}

// The limit holds for all the files of a lookup together: a folder of files each below it must not
// take several times the limit. A file that would pass it reads as empty; later ones that fit
// are still read.
void TestRegistry::oneLookupReadsAllFilesWithinTheLimit()
{
    QTemporaryDir dir;
    const auto write = [&dir](const QString& file, const QString& name, qint64 size) {
        const QString path = dir.filePath(file);
        WriteOrFail(RegFixture().Key(ModuleKey).Value(name, QStringLiteral("1")), path, RegEncoding::Utf8);
        if (size > 0)
            QVERIFY(QFile(path).resize(size));
    };
    // a.reg leaves 1000 bytes of the allowance. b.reg with 2000 does not fit and is refused
    // without using any of it, so the small c.reg, kept at its written length by the size of 0,
    // still fits.
    write(QStringLiteral("a.reg"), QStringLiteral("First"), MaxRegistryBytes - 1000);
    write(QStringLiteral("b.reg"), QStringLiteral("Second"), 2000);
    write(QStringLiteral("c.reg"), QStringLiteral("Third"), 0);
    qputenv("PARVELBIM_REGISTRY", QFile::encodeName(dir.path()));

    const ReasonCapture reasons;
    const MachineRegistrySnapshot lookup;
    // The line is there before a value has been asked for, so the snapshot reads the files when it
    // is constructed. The 1000 bytes in the message are what was left of the allowance, not the
    // full limit.
    QCOMPARE(reasons.Lines(),
             QStringList({QStringLiteral("parvel.registry: Registry export %1 not read: larger than 1000 bytes")
                              .arg(dir.filePath(QStringLiteral("b.reg")))}));
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("First")), QStringLiteral("1"));
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("Second")), QString());
    QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("Third")), QStringLiteral("1"));
}

void TestRegistry::unreadFilesReportedInFew_data()
{
    QTest::addColumn<int>("unread");
    QTest::addColumn<int>("named");

    QTest::newRow("one") << 1 << 1;
    QTest::newRow("five") << 5 << 5;
    // The first row past the cap of five: five files are named and one line counts the remaining
    // one. For two hundred, that line says 195.
    QTest::newRow("six") << 6 << 5;
    QTest::newRow("two hundred") << 200 << 5;
}

// A folder of many unusable exports: a few are named per lookup, and one line counts the rest.
void TestRegistry::unreadFilesReportedInFew()
{
    QFETCH(int, unread);
    QFETCH(int, named);
    QTemporaryDir dir;
    WriteOrFail(RegFixture().Key(ModuleKey).Value(QStringLiteral("Version"), QStringLiteral("1.0.0")),
                dir.filePath(QStringLiteral("0.reg")));
    // Padding to three digits gives 001.reg to 200.reg, so none of the links clashes with the
    // regular 0.reg.
    for (int i = 1; i <= unread; ++i)
        QVERIFY(
            QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("%1.reg").arg(i, 3, 10, QChar('0')))));
    qputenv("PARVELBIM_REGISTRY", QFile::encodeName(dir.path()));

    // The second round expects the same lines again: the cap and the count start afresh with each
    // lookup and are not kept for the life of the process.
    for (int lookup = 1; lookup <= 2; ++lookup) {
        const ReasonCapture reasons;
        QCOMPARE(ReadMachineRegistryValue(ModuleKey, QStringLiteral("Version")), QStringLiteral("1.0.0"));
        QCOMPARE(reasons.Count("parvel.registry", {"not a regular file"}), named);
        QStringList expected;
        if (unread > named)
            expected << QStringLiteral("parvel.registry: %1 more registry exports not read").arg(unread - named);
        // Skips the lines that name files and compares what is left. With one or five unread files
        // nothing may remain, so no line saying "0 more" is allowed.
        QCOMPARE(reasons.Lines().mid(named), expected);
    }
}

// The Q_OBJECT class is defined in a source file and not in a header, so the code moc generates
// for it has to be included here, after the class.
PARVEL_TEST_MAIN(TestRegistry)
#include "test_registry.moc"
