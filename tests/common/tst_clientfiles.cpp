/*
 * Exercises the client's file, settings and path helpers against a temporary directory, so that
 * the documents folder and the settings file are redirected away from the user's own. The
 * redirection is set up once before the tests and undone after the last. The tests write or delete
 * ini files under that directory, call CommonFun, and compare what it returns or stores. Because
 * they share the directory and the two overrides, a test that needs a missing file deletes it
 * first, and one that changes the documents location puts it back.
 */
#include "tests/support/TestFileIo.h"
#include "common/CommonFun.h"
#include "platform/PlatformPaths.h"
#include "platform/PlatformSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs the private slots in declaration order, and a slot ending in _data supplies the
// rows for the slot it is named after.
class TestClientFiles : public QObject
{
    Q_OBJECT

private:
    // Owns every file the tests create; its destructor deletes the tree after cleanupTestCase has
    // dropped the overrides pointing into it.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // QVERIFY returns from the enclosing function on failure, so here it leaves just this helper:
    // the calling test is marked failed but carries on.
    static void writeFile(const QString &file, const QByteArray &content)
    {
        QVERIFY(TestFileIo::write(file, content));
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        PlatformSettings::setFilePath(path(QStringLiteral("IM.ini")));
        PlatformPaths::setDocumentsLocation(path(QStringLiteral("Documents")));
    }

    void cleanupTestCase()
    {
        // An empty string means no override, as documentsFolderWithoutOverride also relies on.
        PlatformPaths::setDocumentsLocation(QString());
        PlatformSettings::setFilePath(QString());
    }

    void documentsFolderSlashes_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected");
        QTest::newRow("backslashes") << "C:\\Users\\x\\Documents" << "C:/Users/x/Documents";
        QTest::newRow("doubled") << "/home//x//Documents" << "/home/x/Documents";
        // Pins a single replacement pass: in three slashes the first two become one and the third
        // stays, leaving two.
        QTest::newRow("three in a row") << "/home///x" << "/home//x";
        QTest::newRow("plain") << "/home/x/Documents" << "/home/x/Documents";
    }

    void documentsFolderSlashes()
    {
        QFETCH(QString, location);
        QFETCH(QString, expected);
        PlatformPaths::setDocumentsLocation(location);
        QCOMPARE(CommonFun::documentsFolder(), expected);
        PlatformPaths::setDocumentsLocation(path(QStringLiteral("Documents")));
    }

    void documentsFolderWithoutOverride()
    {
        PlatformPaths::setDocumentsLocation(QString());
        const QString folder = CommonFun::documentsFolder();
        // Restored before the checks, since a failing QVERIFY returns at once and would leave
        // later tests without the override.
        PlatformPaths::setDocumentsLocation(path(QStringLiteral("Documents")));
        QVERIFY(!folder.isEmpty());
        QVERIFY(!folder.contains(QLatin1Char('\\')));
    }

    void productFolders()
    {
        const QString docs = path(QStringLiteral("Documents"));
        QCOMPARE(CommonFun::getImFilesFolder(), docs + "/TavrinImFiles");
        QCOMPARE(CommonFun::getImInfoFolder(), docs + "/TavrinIm");
        QCOMPARE(CommonFun::getImInfoIniPath(), docs + "/TavrinIm/newIMInfo.ini");
        QCOMPARE(CommonFun::getVersionIniPath(), docs + "/TavrinIm/Version.ini");
    }

    void iniHelpersRoundTrip()
    {
        // Nothing here creates the user subfolder, so the first read covers a missing file and
        // must give back the default, 7.
        const QString file = path(QStringLiteral("user/newConfig.ini"));
        QCOMPARE(CommonFun::readIniValue(file, QStringLiteral("/session/loadall"), 7).toInt(), 7);
        CommonFun::writeIniValue(file, QStringLiteral("/session/loadall"), 1);
        // Non-ASCII text checks that writing and reading agree on the encoding.
        CommonFun::writeIniValue(file, QStringLiteral("RoomMsgSet/room1"), QStringLiteral("群聊"));
        QCOMPARE(CommonFun::readIniValue(file, QStringLiteral("/session/loadall"), 7).toInt(), 1);
        QCOMPARE(CommonFun::readIniValue(file, QStringLiteral("RoomMsgSet/room1")).toString(), QStringLiteral("群聊"));
    }

    void languageSetting()
    {
        // Without the ini there is no saved language, so the result must match the code derived
        // from the system locale.
        QFile::remove(CommonFun::getImInfoIniPath());
        QCOMPARE(CommonFun::getLanguageSetting(),
                 CommonFun::languageCodeForLocale(QLocale::system().language(), QLocale::system().country()));
        // A saved value is returned as it stands: "ja" comes back although languageCodeForLocale
        // maps Japanese to zh_CN.
        CommonFun::writeIniValue(CommonFun::getImInfoIniPath(), QStringLiteral("/languageSetting/language"),
                                 QStringLiteral("ja"));
        QCOMPARE(CommonFun::getLanguageSetting(), QStringLiteral("ja"));
    }

    // Chinese with Taiwan or Hong Kong gives zh_TW; the other rows, including non-Chinese
    // languages, fall back to zh_CN. Enums travel as int columns and are cast back in the test.
    void languageCodeForLocale_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("expected");
        QTest::newRow("taiwan") << int(QLocale::Chinese) << int(QLocale::Taiwan) << "zh_TW";
        QTest::newRow("hong kong") << int(QLocale::Chinese) << int(QLocale::HongKong) << "zh_TW";
        QTest::newRow("china") << int(QLocale::Chinese) << int(QLocale::China) << "zh_CN";
        QTest::newRow("english") << int(QLocale::English) << int(QLocale::UnitedKingdom) << "zh_CN";
        QTest::newRow("japanese") << int(QLocale::Japanese) << int(QLocale::Japan) << "zh_CN";
    }

    void languageCodeForLocale()
    {
        QFETCH(int, language);
        QFETCH(int, country);
        QFETCH(QString, expected);
        QCOMPARE(CommonFun::languageCodeForLocale(QLocale::Language(language), QLocale::Country(country)), expected);
    }

    void productTitleAndVersion()
    {
        QCOMPARE(CommonFun::getClientVersion(), QStringLiteral("4.5.1.0"));
        // Removes any stored title so that the next check sees the fallback.
        QFile::remove(CommonFun::getVersionIniPath());
        QCOMPARE(CommonFun::getProductTitle(), QStringLiteral("pelmoShowName"));
        CommonFun::writeIniValue(CommonFun::getVersionIniPath(), QStringLiteral("/ThisVersion/title"),
                                 QStringLiteral("Tavrin 办公"));
        QCOMPARE(CommonFun::getProductTitle(), QStringLiteral("Tavrin 办公"));

        // Must reach both the version ini and the registry value, while leaving the title already
        // stored in the same ini section intact.
        CommonFun::setThisVersion(QStringLiteral("4.5.1.7"));
        QCOMPARE(CommonFun::readIniValue(CommonFun::getVersionIniPath(), QStringLiteral("/ThisVersion/thisversion")).toString(),
                 QStringLiteral("4.5.1.7"));
        QCOMPARE(PlatformSettings::registryValue(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavrin\\IM"),
                                                 QStringLiteral("ThisVersion")),
                 QStringLiteral("4.5.1.7"));
        QCOMPARE(CommonFun::getProductTitle(), QStringLiteral("Tavrin 办公"));
    }

    // Entries have the form account^^uid, separated by commas. The account must match in full, so
    // "2" finds nothing in "12^^a, 123^^b". With duplicates the later entry wins, but one lacking
    // ^^ is skipped: "7^^x, 7" still yields x. Failed lookups give an empty string.
    void accountUid_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("expected");
        const QByteArray twoEntries("[accounts]\naccountuidmap=12^^a, 123^^b\n");
        QTest::newRow("exact account, not a prefix") << twoEntries << "12" << "a";
        QTest::newRow("longer account") << twoEntries << "123" << "b";
        QTest::newRow("part of an account") << twoEntries << "2" << "";
        QTest::newRow("no entry") << twoEntries << "99" << "";
        QTest::newRow("empty account") << twoEntries << "" << "";
        QTest::newRow("last match wins") << QByteArray("[accounts]\naccountuidmap=7^^x, 7^^y\n") << "7" << "y";
        QTest::newRow("entry without separator")
            << QByteArray("[accounts]\naccountuidmap=7^^x, 7\n") << "7" << "x";
        QTest::newRow("single entry") << QByteArray("[accounts]\naccountuidmap=alice^^u1\n") << "alice" << "u1";
        QTest::newRow("no file") << QByteArray() << "alice" << "";
    }

    void accountUid()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, account);
        QFETCH(QString, expected);
        const QString file = path(QStringLiteral("accounts.ini"));
        // Rows share one file name, so the previous row's file has to go; empty content then
        // stands for a missing file.
        QFile::remove(file);
        if (!content.isEmpty())
            writeFile(file, content);
        QCOMPARE(CommonFun::getAccountUid(file, account), expected);
    }

    void migrateSettings()
    {
        const QString source = path(QStringLiteral("old.ini"));
        const QString destination = path(QStringLiteral("new.ini"));
        PlatformSettings::setValue(QStringLiteral("Migration/oldConferenceHost"), QStringLiteral("oldhost.invalid"));
        writeFile(source, "toplevel=1\n"
                          "[RoomMsgSet]\nroom1@conference.oldhost.invalid=3\n"
                          "[DialogOpen]\nlist=room2@conference.oldhost.invalid, bob@oldhost.invalid\n"
                          "[Other]\nname=value\n");
        CommonFun::migrateSettingsFile(source, destination);
        QSettings migrated(destination, QSettings::IniFormat);
        migrated.setIniCodec("UTF-8");
        QCOMPARE(migrated.value(QStringLiteral("RoomMsgSet/room1@c.im")).toInt(), 3);
        // QSettings splits an unquoted comma-separated ini value into a string list, so each
        // address is compared separately.
        QCOMPARE(migrated.value(QStringLiteral("DialogOpen/list")).toStringList(),
                 (QStringList {QStringLiteral("room2@c.im"), QStringLiteral("bob@im")}));
        QCOMPARE(migrated.value(QStringLiteral("Other/name")).toString(), QStringLiteral("value"));
        // Keys outside a section are not carried over, while unrelated sections such as Other are
        // copied unchanged.
        QVERIFY(!migrated.contains(QStringLiteral("toplevel")));
    }

    void secretsHaveNoBuiltInValue()
    {
        // Drops what earlier tests stored, so both getters must report empty when nothing is
        // configured.
        QFile::remove(PlatformSettings::filePath());
        QVERIFY(PlatformSettings::monitorSigningKey().isEmpty());
        QVERIFY(PlatformSettings::importTemplateUrl().isEmpty());
        PlatformSettings::setValue(QStringLiteral("Monitor/signKey"), QStringLiteral("k3y9Abc12"));
        QCOMPARE(PlatformSettings::monitorSigningKey(), QStringLiteral("k3y9Abc12"));
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc include follows because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestClientFiles)
#include "tst_clientfiles.moc"
