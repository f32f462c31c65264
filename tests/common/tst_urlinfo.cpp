/*
 * Checks which source each CUrlInfo getter takes its value from: the URL file, the installation
 * settings or a built-in default. Most tests are tables of getter pointers with the expected text,
 * and writeUrlFile() puts a row's content in place before the getter is called. The URL table and
 * the settings path are shared by the whole process, so state passes from one test to the next and
 * the declaration order matters: the tests for built-in defaults run before any URL file has been
 * written. Some getters keep their first answer for the life of the process, which readOnce()
 * relies on.
 */
#include "common/CUrlInfo.h"
#include "common/UrlTable.h"
#include "platform/PlatformSettings.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

using Getter = QString (*)();
using ArgGetter = QString (*)(const QString &);
// Qt Test keeps column values by meta type, so both function pointer types must be declared before
// they can be used in addColumn().
Q_DECLARE_METATYPE(Getter)
Q_DECLARE_METATYPE(ArgGetter)

class TestUrlInfo : public QObject
{
    Q_OBJECT

private:
    // Holds both allurl.ini and IM.ini, so the tests read neither from an installed client.
    QTemporaryDir m_dir;
    // The path exists as a name from the start, but the file itself appears with the first
    // writeUrlFile() call.
    QString urlFile() const { return m_dir.filePath(QStringLiteral("allurl.ini")); }
    void writeUrlFile(const QByteArray &content)
    {
        QFile file(urlFile());
        // Truncating removes the keys of the previous row, which would otherwise still be found.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // The file is closed first so that buffered bytes are on disk before the table opens it
        // again.
        file.close();
        UrlTable::instance()->reopen(urlFile());
    }

private slots:
    void initTestCase()
    {
        // Test mode moves the standard locations to separate test folders, away from the user's
        // own files.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        PlatformSettings::setFilePath(m_dir.filePath(QStringLiteral("IM.ini")));
        // Points the table at a file that does not exist yet, which is the state
        // defaultsWithoutFile() needs.
        UrlTable::instance()->reopen(urlFile());
    }

    void defaultsWithoutFile_data()
    {
        QTest::addColumn<Getter>("getter");
        QTest::addColumn<QString>("expected");
        // Getter(...) fixes the type of the streamed pointer, which has to match the type of the
        // column.
        QTest::newRow("im centre") << Getter(&CUrlInfo::getImFileUploadFileUrl)
                                   << "https://im.tavrin.invalid/center/im/uploadFile.do";
        QTest::newRow("plain http becomes https") << Getter(&CUrlInfo::getPassportImauthurl)
                                                  << "https://im.tavrin.invalid/center/auth";
        // The two slashes after "roster" belong to the expected address and must not be folded
        // into one.
        QTest::newRow("double slash kept") << Getter(&CUrlInfo::getRosterBatchAddFriendUrl)
                                           << "https://im.tavrin.invalid/center/roster//batchCreateRosterItem.do";
        QTest::newRow("second host") << Getter(&CUrlInfo::getApplicationCenterGetinfo)
                                     << "https://im2.tavrin.invalid/center/iapp/getAppInfo.do";
        QTest::newRow("passport") << Getter(&CUrlInfo::getPassportInternalpassporturl)
                                  << "https://passport.tavrin.invalid/ids/login";
        QTest::newRow("passport second") << Getter(&CUrlInfo::getPassportResendsms)
                                         << "https://passport2.tavrin.invalid/ids/sendSmsVerifyCode";
        QTest::newRow("single sign-on") << Getter(&CUrlInfo::getPassportLoginurl)
                                        << "https://sso.tavrin.invalid/ids/login";
        QTest::newRow("monitor custom") << Getter(&CUrlInfo::getLoguploadMotitorCustom)
                                        << "https://monitor.tavrin.invalid/customSDK.gif";
        QTest::newRow("monitor sampling") << Getter(&CUrlInfo::getLoguploadMonitorSmapling)
                                          << "https://monitor.tavrin.invalid/httpSampling.gif";
        QTest::newRow("customer platform") << Getter(&CUrlInfo::getAgentCustomerPlat)
                                           << "https://csp.tavrin.invalid/imcsp-web";
        QTest::newRow("verify code") << Getter(&CUrlInfo::getPassportVerifycodeurl)
                                     << "https://vcs.tavrin.invalid/vcs/imageCode.htm";
        QTest::newRow("irregular name") << Getter(&CUrlInfo::getVexorCallbackUrl)
                                        << "https://im.tavrin.invalid/center/im/vexorCallback.do";
        // Not an address: the getters also hand out plain values, which come through without a
        // server base.
        QTest::newRow("client id") << Getter(&CUrlInfo::getPassportClient_id) << "im_01";
        // With no built-in value and no file the answer is an empty string.
        // serverBaseFromInstallationSettings() shows how the settings supply this address.
        QTest::newRow("no built-in template") << Getter(&CUrlInfo::getImportTempImportTemplateUrl) << "";
        QTest::newRow("plain key") << Getter(&CUrlInfo::getCloudDowncloudfile) << "";
        QTest::newRow("plain download point") << Getter(&CUrlInfo::getImFileDownloadPointUrl) << "";
        // The addresses are nested, so the encoding is too. The service value is percent-encoded
        // once, turning ':' into %3A; the targetUrl inside it was encoded before that, so its ':'
        // became %3A and then %253A. Encoding both levels once would give a different address.
        QTest::newRow("enterprise single")
            << Getter(&CUrlInfo::getEnterpriseEnterpriseBackgroundSingleUrl)
            << "https://passport.tavrin.invalid/ids/login?service="
               "https%3A%2F%2Feadmin.tavrin.invalid%2Feadmin-web%2Fauth%3FtargetUrl%3D"
               "https%253A%252F%252Feadmin.tavrin.invalid%252Feadmin-web%252Flogin%252Flogin.do"
               "&loginTheme=eadmin-web";
    }

    void defaultsWithoutFile()
    {
        QFETCH(Getter, getter);
        QFETCH(QString, expected);
        QCOMPARE(getter(), expected);
    }

    void moduleListStartsWithThisModule()
    {
        QVERIFY(CUrlInfo::getPluginsDlls().startsWith(QLatin1String("libParlix.so,")));
        // Nine entries means eight commas and no trailing one, as split() would count an empty
        // last piece.
        QCOMPARE(CUrlInfo::getPluginsDlls().split(QLatin1Char(',')).size(), 9);
    }

    void serverBaseFromInstallationSettings()
    {
        // The stored base ends in a slash, yet the resulting address has a single slash before
        // "center". The change is seen by the next call, so this getter does not remember its
        // earlier result.
        PlatformSettings::setValue(QStringLiteral("Servers/imCenter"), QStringLiteral("https://im.example.invalid:8443/"));
        QCOMPARE(CUrlInfo::getImFileUploadFileUrl(), QStringLiteral("https://im.example.invalid:8443/center/im/uploadFile.do"));
        // This setting holds a complete address, and it comes back unchanged with its query part.
        PlatformSettings::setValue(QStringLiteral("ImportTemp/importTemplateUrl"), QStringLiteral("https://oss.example.invalid/t.txt?a=1"));
        QCOMPARE(CUrlInfo::getImportTempImportTemplateUrl(), QStringLiteral("https://oss.example.invalid/t.txt?a=1"));
        // Removing the file brings the built-in server back. Later tests expect that server too,
        // so the settings must not be left behind.
        QFile::remove(PlatformSettings::filePath());
        QCOMPARE(CUrlInfo::getImFileUploadFileUrl(), QStringLiteral("https://im.tavrin.invalid/center/im/uploadFile.do"));
    }

    // A value in the file beats the default, and an empty value counts as absent. Blanks count as
    // a value and are not trimmed; the quotes in the file keep them from being lost when it is
    // parsed.
    void fileValues_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Getter>("getter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("value replaces default")
            << QByteArray("[ImFile]\nuploadFileUrl=https://files.example.invalid/up.do\n")
            << Getter(&CUrlInfo::getImFileUploadFileUrl) << "https://files.example.invalid/up.do";
        QTest::newRow("empty value gives default")
            << QByteArray("[ImFile]\nuploadFileUrl=\n")
            << Getter(&CUrlInfo::getImFileUploadFileUrl) << "https://im.tavrin.invalid/center/im/uploadFile.do";
        QTest::newRow("blanks kept with default")
            << QByteArray("[ImFile]\nuploadFileUrl=\"   \"\n")
            << Getter(&CUrlInfo::getImFileUploadFileUrl) << "   ";
        QTest::newRow("blanks kept plain")
            << QByteArray("[Cloud]\ndowncloudfile=\"  \"\n")
            << Getter(&CUrlInfo::getCloudDowncloudfile) << "  ";
        QTest::newRow("plain value")
            << QByteArray("[Cloud]\ndowncloudfile=https://cloud.example.invalid/d.do\n")
            << Getter(&CUrlInfo::getCloudDowncloudfile) << "https://cloud.example.invalid/d.do";
        // An unquoted comma separates list items in Qt's INI format, so the pieces must come back
        // as one address with the comma in place.
        QTest::newRow("comma in value kept whole")
            << QByteArray("[Passport]\nloginurl=https://sso.example.invalid/a?x=1,2\n")
            << Getter(&CUrlInfo::getPassportLoginurl) << "https://sso.example.invalid/a?x=1,2";
        // The key in the file has the same spelling as the getter. Changing it in one place would
        // make existing files lose their value.
        QTest::newRow("misspelt key")
            << QByteArray("[logupload]\nmotitorCustom=https://m.example.invalid/c.gif\n")
            << Getter(&CUrlInfo::getLoguploadMotitorCustom) << "https://m.example.invalid/c.gif";
        QTest::newRow("trailing slash key")
            << QByteArray("[roster]\ncontactsurl=https://r.example.invalid/c\n")
            << Getter(&CUrlInfo::getRosterContactsurl) << "https://r.example.invalid/c";
    }

    void fileValues()
    {
        QFETCH(QByteArray, content);
        QFETCH(Getter, getter);
        QFETCH(QString, expected);
        // The getters in this table look the value up again after a reopen, so one getter can
        // serve several rows. One that keeps its first answer could not.
        writeUrlFile(content);
        QCOMPARE(getter(), expected);
    }

    // The argument replaces the marker in the configured address, either %1 or its localized form
    // %L1. An address without a marker is returned as it stands, and an absent key gives an empty
    // string.
    void argumentGetters_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<ArgGetter>("getter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("marker replaced")
            << QByteArray("[roster]\nmodifygroupurl=https://r.example.invalid/g/%1/m.do\n")
            << ArgGetter(&CUrlInfo::getRosterModifygroupurl) << "https://r.example.invalid/g/42/m.do";
        QTest::newRow("localized marker replaced")
            << QByteArray("[roster]\nmodifygroupurl=https://r.example.invalid/g/%L1/m.do\n")
            << ArgGetter(&CUrlInfo::getRosterModifygroupurl) << "https://r.example.invalid/g/42/m.do";
        QTest::newRow("no marker unchanged")
            << QByteArray("[roster]\ndeletegroupurl=https://r.example.invalid/d.do\n")
            << ArgGetter(&CUrlInfo::getRosterDeletegroupurl) << "https://r.example.invalid/d.do";
        QTest::newRow("absent empty")
            << QByteArray() << ArgGetter(&CUrlInfo::getRosterContactsbygroupidurl) << "";
        // The argument fills %1 in theurl, and tarurl is percent-encoded and appended at the end.
        // In "a b/c-d._~e" the blank becomes %20 and the slash %2F, while '-', '.', '_' and '~'
        // stay as they are.
        QTest::newRow("web-mail encoding")
            << QByteArray("[oaurl]\ntheurl=https://mail.example.invalid/login?u=%1&t=\ntarurl=a b/c-d._~e\n")
            << ArgGetter(&CUrlInfo::getOaUrl) << "https://mail.example.invalid/login?u=42&t=a%20b%2Fc-d._~e";
        QTest::newRow("web-mail absent") << QByteArray() << ArgGetter(&CUrlInfo::getOaUrl) << "";
    }

    void argumentGetters()
    {
        QFETCH(QByteArray, content);
        QFETCH(ArgGetter, getter);
        QFETCH(QString, expected);
        writeUrlFile(content);
        QCOMPARE(getter(QStringLiteral("42")), expected);
    }

    // Text that is not a number and a missing key both give 0, so a caller cannot tell the two
    // apart.
    void upgradePort_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("expected");
        QTest::newRow("number") << QByteArray("[upgrade]\nport=8080\n") << 8080;
        QTest::newRow("letters") << QByteArray("[upgrade]\nport=abc\n") << 0;
        QTest::newRow("absent") << QByteArray() << 0;
    }

    void upgradePort()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, expected);
        writeUrlFile(content);
        QCOMPARE(CUrlInfo::getUpgradePort(), expected);
    }

    // These two getters keep the result of their first call, even across the reopen in
    // writeUrlFile(). The test therefore needs both to be uncalled until now: a row that used
    // either of them in an earlier table would fix its value and make this test fail.
    void readOnce()
    {
        writeUrlFile("[favorite]\naddUrl=https://fav.example.invalid/add.do\n");
        QCOMPARE(CUrlInfo::getFavoriteAddUrl(), QStringLiteral("https://fav.example.invalid/add.do"));
        // The key is absent at this first call, so the default is what gets remembered.
        QCOMPARE(CUrlInfo::getHistorymsgServermsg(),
                 QStringLiteral("https://im.tavrin.invalid/center/message/searchById.do"));
        // Both keys now have new values in the file, and neither may show up below.
        writeUrlFile("[favorite]\naddUrl=https://other.example.invalid/add.do\n"
                     "[historymsg]\nservermsg=https://h.example.invalid/s.do\n");
        QCOMPARE(CUrlInfo::getFavoriteAddUrl(), QStringLiteral("https://fav.example.invalid/add.do"));
        QCOMPARE(CUrlInfo::getHistorymsgServermsg(),
                 QStringLiteral("https://im.tavrin.invalid/center/message/searchById.do"));
    }

    // Each number range maps to a domain, with domainN paired with numrangeN by index. A domain
    // without a range key goes under "000000", and so does the built-in domain when the file names
    // none. Where two indexes claim the same range the later one wins: 200 belongs first to
    // a.invalid, then to b.invalid.
    void sipDomains_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected"); // range=domain pairs
        QTest::newRow("none") << QByteArray() << QStringList {"000000=sip.tavrin.invalid"};
        QTest::newRow("domain without ranges")
            << QByteArray("[sipphone]\ndomain0=sip0.example.invalid\n") << QStringList {"000000=sip0.example.invalid"};
        QTest::newRow("two ranges")
            << QByteArray("[sipphone]\ndomain0=sip0.example.invalid\nnumrange0=100,200\n")
            << QStringList {"100=sip0.example.invalid", "200=sip0.example.invalid"};
        QTest::newRow("single range")
            << QByteArray("[sipphone]\ndomain0=sip0.example.invalid\nnumrange0=300\n")
            << QStringList {"300=sip0.example.invalid"};
        QTest::newRow("later index wins")
            << QByteArray("[sipphone]\ndomain0=a.invalid\nnumrange0=100,200\ndomain1=b.invalid\nnumrange1=200\n")
            << QStringList {"100=a.invalid", "200=b.invalid"};
        QTest::newRow("last domain without ranges")
            << QByteArray("[sipphone]\ndomain0=a.invalid\nnumrange0=100\ndomain1=b.invalid\n")
            << QStringList {"000000=b.invalid", "100=a.invalid"};
        // A range key that is present but empty differs from a missing one: it gives an entry with
        // an empty key, not "000000".
        QTest::newRow("empty range entry kept")
            << QByteArray("[sipphone]\ndomain0=a.invalid\nnumrange0=\ndomain1=b.invalid\nnumrange1=100\n")
            << QStringList {"=a.invalid", "100=b.invalid"};
        // The list has three pieces, "100", "" and "200", and the empty one is stored as a key as
        // well.
        QTest::newRow("empty piece of a list kept")
            << QByteArray("[sipphone]\ndomain0=a.invalid\nnumrange0=100,,200\n")
            << QStringList {"=a.invalid", "100=a.invalid", "200=a.invalid"};
    }

    void sipDomains()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        writeUrlFile(content);
        QMap<QString, QString> domains;
        CUrlInfo::getSipPhoneDomains(domains);
        QStringList pairs;
        // QMap iterates in key order, so the expected pairs are listed by key and not in file
        // order; the empty key comes first.
        for (auto it = domains.cbegin(); it != domains.cend(); ++it)
            pairs << it.key() + QLatin1Char('=') + it.value();
        QCOMPARE(pairs, expected);
    }

    // Entries already in the caller's map are kept. The built-in "000000" entry, which an empty
    // map receives in the "none" row, is not added here.
    void sipDomainsKeepCallerEntries()
    {
        writeUrlFile(QByteArray());
        QMap<QString, QString> domains {{QStringLiteral("999"), QStringLiteral("mine.invalid")}};
        CUrlInfo::getSipPhoneDomains(domains);
        QCOMPARE(domains.size(), 1);
        QCOMPARE(domains.value(QStringLiteral("999")), QStringLiteral("mine.invalid"));
    }

    void gettersFromManyThreads()
    {
        // Written before the threads start, so they read while nothing changes the file.
        writeUrlFile("[ImFile]\nuploadFileUrl=https://files.example.invalid/up.do\n");
        std::vector<std::thread> threads;
        // Threads count mismatches in an atomic, and the single comparison is made on the test's
        // own thread after the joins.
        std::atomic<int> wrong {0};
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&wrong] {
                for (int i = 0; i < 500; ++i) {
                    if (CUrlInfo::getImFileUploadFileUrl() != QLatin1String("https://files.example.invalid/up.do"))
                        ++wrong;
                    // No earlier test calls this getter, so the threads may meet in its very first
                    // read. The file has no value for it, so the text must come from the built-in
                    // default.
                    if (CUrlInfo::getFavoriteRemoveUrl().isEmpty())
                        ++wrong;
                }
            });
        }
        // Joining here also keeps the counter alive for as long as the threads hold a reference to
        // it.
        for (auto &t : threads)
            t.join();
        QCOMPARE(wrong.load(), 0);
    }
};

// No window or font is involved, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestUrlInfo)
#include "tst_urlinfo.moc"
