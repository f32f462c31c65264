/*
 * Tests how UserSettings finds its folders, loads one user's INI file and writes corrected values
 * back to it. Most tests pass file content to readWith(), which writes the file and loads it into
 * a local record, and then compare the fields; stored() reads the file again to see what loading
 * has changed. The message folder, the documents location and the client file are shared by all
 * tests, and saveLocationsDefaultCreatesFolder() needs to run before anything has created the
 * default folder.
 */
#include "common/CommonFun.h"
#include "common/UserSettings.h"
#include "platform/PlatformPaths.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Works with one fixed user name, which appears both in the path built here and in the call to
// readUserSettings(); the two must agree or the file is not found.
class TestUserSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Empty until initTestCase() sets it, and configPath() depends on it. The folder itself is not
    // created there.
    QString m_msgFolder;

    QString configPath() const { return m_msgFolder + QStringLiteral("/alice/newConfig.ini"); }

    // Writes the per-user file and reads a fresh record from it.
    void readWith(const QByteArray &content, UserSettings &settings)
    {
        // QFile::open() does not create missing folders, so the user's folder has to be made
        // first.
        QDir().mkpath(m_msgFolder + QStringLiteral("/alice"));
        QFile file(configPath());
        // Truncating also discards values that an earlier load wrote back, so a row sees nothing
        // but its own content.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // The folder must be set before reading, because the path of the user's file is derived
        // from it.
        settings.setMsgfilepath(m_msgFolder);
        settings.readUserSettings(QStringLiteral("alice"));
    }

    // Reads a key from the file itself and not from a record, to show what loading left on disk.
    // The codec is set before the first read so that text outside ASCII decodes correctly.
    QVariant stored(const QString &key) const
    {
        QSettings file(configPath(), QSettings::IniFormat);
        file.setIniCodec("UTF-8");
        return file.value(key);
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // Has to happen before the first UserSettings is made, as the constructor takes
        // filesFolder from CommonFun.
        PlatformPaths::setDocumentsLocation(m_dir.filePath(QStringLiteral("Documents")));
        m_msgFolder = m_dir.filePath(QStringLiteral("msg"));
    }

    // A new record has no user data: autoSort is false here, although loading a file without the
    // key turns it on, as flagRules_data() shows.
    void constructorDefaults()
    {
        const UserSettings settings;
        QCOMPARE(settings.filesFolder, CommonFun::getImFilesFolder());
        QVERIFY(settings.msgfilepath.isEmpty());
        QVERIFY(!settings.chatTextColor.isValid());
        QCOMPARE(settings.chatFontSize, 0.0);
        QVERIFY(!settings.autoSort);
        QCOMPARE(UserSettings::instance()->filesFolder, CommonFun::getImFilesFolder());
        // The other tests load into local records, so the shared instance has no user.
        QVERIFY(UserSettings::instance()->getUserFolderName().isEmpty());
    }

    void saveLocationsDefaultCreatesFolder()
    {
        // Without the client file there is no configured folder, which forces the default.
        QFile::remove(CommonFun::getImInfoIniPath());
        // Confirms the starting point: making records has not created the folder, so its existence
        // below is the work of readSaveLocations().
        QVERIFY(!QFileInfo(CommonFun::getImFilesFolder()).exists());
        UserSettings settings;
        settings.readSaveLocations();
        QCOMPARE(settings.msgfilepath, CommonFun::getImFilesFolder());
        QVERIFY(QFileInfo(CommonFun::getImFilesFolder()).isDir());
    }

    void saveLocationsFromClientFile()
    {
        CommonFun::writeIniValue(CommonFun::getImInfoIniPath(), QStringLiteral("/msgSetting/msgfilepath"), m_msgFolder);
        CommonFun::writeIniValue(CommonFun::getImInfoIniPath(), QStringLiteral("/msgSetting/SaveToMyDoc"), QStringLiteral("1"));
        UserSettings settings;
        settings.readSaveLocations();
        QCOMPARE(settings.msgfilepath, m_msgFolder);
        QCOMPARE(settings.SaveToMyDoc, QStringLiteral("1"));
        // No earlier test creates this folder, so finding it here shows that a configured folder
        // is created as well as the default one.
        QVERIFY(QFileInfo(m_msgFolder).isDir());
    }

    void derivedPaths()
    {
        UserSettings settings;
        // An empty file is enough, because these paths come from the folder and the user name. The
        // "allusers" folder lies beside the user's folder, not inside it.
        readWith(QByteArray(), settings);
        QCOMPARE(settings.getMsgFileFolder(), m_msgFolder + "/alice");
        QCOMPARE(settings.getUserConfigPath(), configPath());
        QCOMPARE(settings.getHeadImageFolder(), m_msgFolder + "/alice/designHeadImage/");
        QCOMPARE(settings.allUsersInfoPath, m_msgFolder + "/allusers/usersInfo.ini");
        QCOMPARE(settings.clientInfoPath, CommonFun::getImInfoIniPath());
        QCOMPARE(settings.localDatabasePath, QFileInfo(m_msgFolder + "/alice/localData.db").absoluteFilePath());
        QCOMPARE(settings.defaultTransFilePath, settings.filesFolder + "/alice/fileRec");
        // With no transfilepath key in the file, the transfer folder falls back to the default
        // one.
        QCOMPARE(settings.transfilepath, settings.defaultTransFilePath);
        QCOMPARE(settings.getUserFolderName(), QStringLiteral("alice"));
    }

    // SnapHide is off for the exact text "0" and any other content counts as "1". When autoLogin
    // and autoLunch disagree, autoLunch decides: 1 and 0 give "0".
    void textRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("send key default") << QByteArray() << "SendMsgFastkey" << "Ctrl+Enter";
        QTest::newRow("send key set") << QByteArray("[hotkeySetting]\nSendMsgFastkey=Enter\n") << "SendMsgFastkey" << "Enter";
        QTest::newRow("snap hide default") << QByteArray() << "SnapHide" << "1";
        QTest::newRow("snap hide off") << QByteArray("[hotkeySetting]\nSnapHide=0\n") << "SnapHide" << "0";
        QTest::newRow("snap hide other") << QByteArray("[hotkeySetting]\nSnapHide=x\n") << "SnapHide" << "1";
        QTest::newRow("auto launch wins")
            << QByteArray("[basicSetting]\nautoLogin=1\nautoLunch=0\n") << "autoLogin" << "0";
        QTest::newRow("transfer path") << QByteArray("[msgSetting]\ntransfilepath=/tmp/rec\n") << "transfilepath" << "/tmp/rec";
        QTest::newRow("auto reply") << QByteArray("[statusSetting]\nAutoReplyStr=我不在\n") << "AutoReplyStr" << "我不在";
    }

    void textRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        UserSettings s;
        readWith(content, s);
        // Maps the names used in the table to the loaded fields. A name missing here would give an
        // empty string, which no row expects, so the row would fail.
        const QMap<QString, QString> fields {{"SendMsgFastkey", s.SendMsgFastkey}, {"SnapHide", s.SnapHide},
                                             {"autoLogin", s.autoLogin}, {"transfilepath", s.transfilepath},
                                             {"AutoReplyStr", s.getAutoReplyStr()}};
        QCOMPARE(fields.value(field), expected);
    }

    // autoSort is the inverse of the stored NotAutoSort, so an absent key or 0 means true and 1
    // means false. The other defaults differ from flag to flag: airBubbleMode is on when absent,
    // showAllRoom is off.
    void flagRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("expected");
        QTest::newRow("autoSort absent") << QByteArray() << "autoSort" << true;
        QTest::newRow("autoSort 0") << QByteArray("[msgSetting]\nNotAutoSort=0\n") << "autoSort" << true;
        QTest::newRow("autoSort 1") << QByteArray("[msgSetting]\nNotAutoSort=1\n") << "autoSort" << false;
        QTest::newRow("bubble absent") << QByteArray() << "airBubbleMode" << true;
        QTest::newRow("bubble 0") << QByteArray("[msgSetting]\nairBubbleMode=0\n") << "airBubbleMode" << false;
        QTest::newRow("rooms absent") << QByteArray() << "showAllRoom" << false;
        QTest::newRow("rooms 1") << QByteArray("[msgSetting]\nshowAllRoom=1\n") << "showAllRoom" << true;
        QTest::newRow("burn absent") << QByteArray() << "FirstOpenBurn" << true;
        QTest::newRow("burn false") << QByteArray("[BurnMsg]\nFirstOpenBurn=false\n") << "FirstOpenBurn" << false;
        // FirstOpenBurn is switched off by the word "false"; a 0 leaves it on, unlike
        // airBubbleMode.
        QTest::newRow("burn 0") << QByteArray("[BurnMsg]\nFirstOpenBurn=0\n") << "FirstOpenBurn" << true;
        QTest::newRow("recall false") << QByteArray("[RecallMsg]\nFirstRecallMsg=false\n") << "FirstRecallMsg" << false;
        QTest::newRow("bold true") << QByteArray("[chatFontSetting]\nisbold=true\n") << "chatFontBold" << true;
    }

    void flagRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, flag);
        QFETCH(bool, expected);
        UserSettings s;
        readWith(content, s);
        const QMap<QString, bool> flags {{"autoSort", s.autoSort}, {"airBubbleMode", s.airBubbleMode},
                                         {"showAllRoom", s.showAllRoom}, {"FirstOpenBurn", s.FirstOpenBurn},
                                         {"FirstRecallMsg", s.FirstRecallMsg}, {"chatFontBold", s.chatFontBold}};
        // QMap::value() gives false for an unknown name, so without this check a mistyped flag
        // would pass each row that expects false.
        QVERIFY(flags.contains(flag));
        QCOMPARE(flags.value(flag), expected);
    }

    // Old sizes are replaced once, and the fontSizeRewrited mark stops that from happening again.
    // Without the mark a chat size of 12 or an agent size of 16 becomes 14; with it, 12 stays 12.
    // A chat size of 16 is left alone, so 16 in both groups loads as 16 and 14.
    void fontSizeRewrite_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<double>("chatSize");
        QTest::addColumn<double>("agentSize");
        QTest::addColumn<int>("storedChatSize");
        QTest::newRow("chat 12 rewritten")
            << QByteArray("[chatFontSetting]\nfontsize=12\n[agentChatFontSetting]\nfontsize=14\nfontSizeRewrited=true\n")
            << 14.0 << 14.0 << 14;
        QTest::newRow("chat 12 with mark kept")
            << QByteArray("[chatFontSetting]\nfontsize=12\nfontSizeRewrited=true\n"
                          "[agentChatFontSetting]\nfontsize=11\nfontSizeRewrited=true\n")
            << 12.0 << 11.0 << 12;
        QTest::newRow("chat 16 kept, agent 16 rewritten")
            << QByteArray("[chatFontSetting]\nfontsize=16\n[agentChatFontSetting]\nfontsize=16\n")
            << 16.0 << 14.0 << 16;
    }

    void fontSizeRewrite()
    {
        QFETCH(QByteArray, content);
        QFETCH(double, chatSize);
        QFETCH(double, agentSize);
        QFETCH(int, storedChatSize);
        UserSettings s;
        readWith(content, s);
        QCOMPARE(s.chatFontSize, chatSize);
        QCOMPARE(s.agentFontSize, agentSize);
        QCOMPARE(stored(QStringLiteral("/chatFontSetting/fontsize")).toInt(), storedChatSize);
        QCOMPARE(stored(QStringLiteral("/agentChatFontSetting/fontsize")).toDouble(), agentSize);
        // In each row the agent mark is either in the content already or added by the load.
        QVERIFY(stored(QStringLiteral("/agentChatFontSetting/fontSizeRewrited")).toBool());
        // The row with chat size 16 had nothing to rewrite, so no chat mark is written there. In
        // the other two rows the mark was added or was already present.
        QCOMPARE(stored(QStringLiteral("/chatFontSetting/fontSizeRewrited")).toBool(), chatSize != 16.0);
    }

    // An empty value and a missing key are both treated as "1", and that value is saved to the
    // file. An explicit "0" survives the load, so a user's choice is not overwritten.
    void privacyDefaultsWrittenBack()
    {
        UserSettings s;
        readWith("[privacySetting]\nCanSearch=0\nCanViewMobile=\n", s);
        QCOMPARE(s.CanSearch, QStringLiteral("0"));
        QCOMPARE(s.CanViewMobile, QStringLiteral("1"));
        QCOMPARE(s.CanViewCompanyInfo, QStringLiteral("1"));
        QCOMPARE(stored(QStringLiteral("/privacySetting/CanViewMobile")).toString(), QStringLiteral("1"));
        QCOMPARE(stored(QStringLiteral("/privacySetting/CanViewCompanyInfo")).toString(), QStringLiteral("1"));
        QCOMPARE(stored(QStringLiteral("/privacySetting/CanSearch")).toString(), QStringLiteral("0"));
    }

    void fontFamilyAndColour()
    {
        UserSettings s;
        readWith("[chatFontSetting]\nfontfamily=Noto Sans\ntextcolor=#ff0000\n"
                 "[agentChatFontSetting]\ntextcolor=nosuchcolour\n", s);
        QCOMPARE(s.getChatFontFamily(), QStringLiteral("Noto Sans"));
        QCOMPARE(s.chatTextColor, QColor(Qt::red));
        // A colour name that QColor does not know gives an invalid colour, not a substitute.
        QVERIFY(!s.agentTextColor.isValid());
        // A family name may have up to 50 characters. At 51, or when empty, the setter stores the
        // default family and does not keep the previous name.
        s.setChatFontFamily(QString(51, QLatin1Char('a')));
        QCOMPARE(s.getChatFontFamily(), QStringLiteral("微软雅黑"));
        s.setChatFontFamily(QString(50, QLatin1Char('a')));
        QCOMPARE(s.getChatFontFamily(), QString(50, QLatin1Char('a')));
        s.setChatFontFamily(QString());
        QCOMPARE(s.getChatFontFamily(), QStringLiteral("微软雅黑"));
    }

    void listsAndCopy()
    {
        UserSettings s;
        readWith("[statusSetting]\nIsAutoReply=1\nAutoReplyList=a, b, c\n[HideSetting]\nNeedHide=3\n", s);
        // The unquoted commas make a list in the INI format, and the blanks after them are
        // dropped. The extra parentheses keep the macro from taking the commas in the braces as
        // argument separators.
        QCOMPARE(s.AutoReplyList, (QStringList {"a", "b", "c"}));
        QCOMPARE(s.NeedHide, 3);
        // The copy must carry the values behind the getters and the derived path too, not just the
        // public fields.
        const UserSettings copy(s);
        QCOMPARE(copy.getIsAutoReply(), QStringLiteral("1"));
        QCOMPARE(copy.getUserConfigPath(), s.getUserConfigPath());
        QCOMPARE(copy.AutoReplyList, s.AutoReplyList);
    }
};

// QColor is a plain value class, so these tests run without a GUI application.
QTEST_GUILESS_MAIN(TestUserSettings)
#include "tst_usersettings.moc"
