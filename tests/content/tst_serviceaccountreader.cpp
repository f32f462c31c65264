/*
 * Turns JSON literals into CServiceNumData records through ServiceAccountReader and checks fields,
 * icon paths, menu trees and the channel with its workgroups. Some tests go through fromJson(),
 * which fills the whole record; others call parseMenuList(), parseChannel(), setMenuJson() or
 * setIcon() directly to pin down one part. The tests share one context and one settings object,
 * set up before the first test and detached after the last, because head-image paths and log text
 * depend on them. The failure cases check that a refused account leaves the record as it was and
 * that the log names the bad member by its path, without its value.
 */
#include "common/CommonData.h"
#include "common/UserSettings.h"
#include "content/ServiceAccountReader.h"
#include "core/CServiceNumData.h"
#include "tests/support/TestContext.h"

#include <json/json.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

Json::Value parsed(const char *text)
{
    Json::Value root;
    Json::Reader reader;
    reader.parse(text, root);
    return root;
}

// Takes the names of one level only. Child menus are not walked, so a nested level needs its own
// call on the child list.
QStringList names(const QList<ServiceMenuData> &menus)
{
    QStringList list;
    for (const ServiceMenuData &menu : menus)
        list << menu.name;
    return list;
}

} // namespace

// The class has Q_OBJECT inside a .cpp, so the .moc include on the last line is needed for its
// slots and metaobject to link.
class ServiceAccountReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void account();
    void accountWithoutVersion();
    void icon_data();
    void icon();
    void systemAvatarOnDisk();
    void menus();
    void menuListTwice();
    void menuJsonText();
    void channelWithoutWorkgroups();
    void wrongKinds_data();
    void wrongKinds();

private:
    QString headFolder() const { return m_settings.getHeadImageFolder(); }

    // Declared first and so destroyed last: the directory outlives the context whose log path lies
    // in it.
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
    UserSettings m_settings;
};

void ServiceAccountReaderTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
    // The trailing slash matters, since expected paths are made by appending the file name
    // straight to headFolder().
    m_settings.headImageFolder = m_dir.filePath(QStringLiteral("msg/designHeadImage/"));
    m_context->data()->setUserSettings(&m_settings);
}

void ServiceAccountReaderTest::cleanupTestCase()
{
    // The context was handed the address of a member of this object, so the pointer is withdrawn
    // before the context itself goes.
    m_context->data()->setUserSettings(nullptr);
    m_context.reset();
}

void ServiceAccountReaderTest::account()
{
    CServiceNumData account;
    QVERIFY(ServiceAccountReader::fromJson(account, parsed(R"({
        "iServiceCode": "S1", "name": "News", "description": "D", "icon": "news.png",
        "subType": 3, "isBindApp": true, "isSub": 1, "isInteractive": false, "subject": "Sub",
        "contactWay": "CW", "fold": true, "status": 2, "version": "7",
        "menuList": [{"name": "Top", "leaf": true, "type": 1, "value": "V", "pcLink": "P", "moLink": "M"}],
        "channel": {"id": "ch1", "name": "Help", "welcome": "Hi", "photoName": "h.png", "version": 12345678901,
                    "agentCloseSession": true, "agentOpenSession": false,
                    "workgroupList": [{"id": "w1", "name": "First"}, {}]}
    })")));
    QCOMPARE(account.iServiceCode, QStringLiteral("S1"));
    QCOMPARE(account.name, QStringLiteral("News"));
    QCOMPARE(account.description, QStringLiteral("D"));
    QCOMPARE(account.icon, QStringLiteral("news.png"));
    QCOMPARE(account.headImagePath, headFolder() + QStringLiteral("news.png"));
    QCOMPARE(account.subType, 3);
    QVERIFY(account.isBindApp);
    // The JSON has the number 1 here and a real boolean in isBindApp, so a flag may arrive in
    // either form.
    QVERIFY(account.isSub);
    QVERIFY(!account.isInteractive);
    QCOMPARE(account.subject, QStringLiteral("Sub"));
    QCOMPARE(account.contactWay, QStringLiteral("CW"));
    QVERIFY(account.fold);
    QCOMPARE(account.status, 2);
    QCOMPARE(account.version, QStringLiteral("7"));

    QCOMPARE(account.menuList.size(), 1);
    const ServiceMenuData top = account.menuList.first();
    QVERIFY(top.leaf);
    QCOMPARE(top.type, 1);
    QCOMPARE(QStringList({top.value, top.pcLink, top.moLink}), QStringList({"V", "P", "M"}));
    // The styled form: indented by three spaces, keys in order.
    QVERIFY(account.menuJson.contains(QStringLiteral("\n   {\n      \"leaf\" : true,\n      \"moLink\" : \"M\",")));

    const ServiceChannelData channel = account.channel;
    QCOMPARE(channel.id, QStringLiteral("ch1"));
    QCOMPARE(channel.name, QStringLiteral("Help"));
    QCOMPARE(channel.welcome, QStringLiteral("Hi"));
    QCOMPARE(channel.photoName, QStringLiteral("h.png"));
    QCOMPARE(channel.loaded, 1);
    // 12345678901 does not fit in 32 bits (at most 4294967295), which shows that the version is
    // carried as a 64-bit value all the way.
    QCOMPARE(channel.version, Q_INT64_C(12345678901));
    QVERIFY(channel.agentCloseSession);
    QVERIFY(!channel.agentOpenSession);
    QCOMPARE(channel.workgroupList.size(), 2);
    QCOMPARE(channel.workgroupList.at(0).id, QStringLiteral("w1"));
    QCOMPARE(channel.workgroupList.at(0).name, QStringLiteral("First"));
    QCOMPARE(channel.workgroupList.at(0).channelId, QStringLiteral("ch1"));
    // An empty object in workgroupList still makes an entry. Its id stays empty, but channelId is
    // filled from the enclosing channel.
    QVERIFY(channel.workgroupList.at(1).id.isEmpty());
    QCOMPARE(channel.workgroupList.at(1).channelId, QStringLiteral("ch1"));
}

void ServiceAccountReaderTest::accountWithoutVersion()
{
    CServiceNumData account;
    // A fresh record starts at "-1". A successful read without a version replaces that with an
    // empty string, so the two states can be told apart.
    QCOMPARE(account.version, QStringLiteral("-1"));
    // A null channel counts as absent: the read succeeds and loaded stays 0. A channel of another
    // wrong kind fails, as wrongKinds() shows.
    QVERIFY(ServiceAccountReader::fromJson(account, parsed(R"({"name": "N", "channel": null})")));
    QVERIFY(account.version.isEmpty());
    QVERIFY(account.menuJson.isEmpty());
    QCOMPARE(account.channel.loaded, 0);
    QCOMPARE(account.headImagePath, ServiceAccountReader::kDefaultIcon);
}

// The path is the head-image folder plus the part of the icon after its last slash or backslash,
// with .jpg added when that part has no dot. For example "../../../etc/passwd" leaves "passwd" and
// gives "passwd.jpg" in the folder.
void ServiceAccountReaderTest::icon_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("path");   // "@" stands for the head-image folder
    QTest::newRow("empty") << "" << ServiceAccountReader::kDefaultIcon;
    QTest::newRow("the default picture") << ServiceAccountReader::kDefaultIcon << ServiceAccountReader::kDefaultIcon;
    QTest::newRow("without a dot") << "svc42" << "@svc42.jpg";
    QTest::newRow("with a dot") << "svc42.png" << "@svc42.png";
    QTest::newRow("path climbs out") << "../../../etc/passwd" << "@passwd.jpg";
    QTest::newRow("backslash path") << "..\\..\\x.png" << "@x.png";
    // This has a dot, so it would pass as a file name with an extension. It names a folder, and
    // the default picture is used instead.
    QTest::newRow("dot dot") << ".." << ServiceAccountReader::kDefaultIcon;
    // Nothing follows the separator, so the result is the same as for an empty icon.
    QTest::newRow("trailing separator") << "a/" << ServiceAccountReader::kDefaultIcon;
}

void ServiceAccountReaderTest::icon()
{
    QFETCH(QString, icon);
    QFETCH(QString, path);
    CServiceNumData account;
    ServiceAccountReader::setIcon(account, icon);
    // The icon field keeps the text as received; only headImagePath is reduced to a file name.
    QCOMPARE(account.icon, icon);
    path.replace(QLatin1Char('@'), headFolder());
    QCOMPARE(account.headImagePath, path);
}

void ServiceAccountReaderTest::systemAvatarOnDisk()
{
    // The file is made under the application directory, while the expected path below is relative
    // and starts at Resources. An icon with a file here gets that path and not one in the
    // head-image folder.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/Resources/SystemAvatar");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/parlix-test-service.jpg");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.close();
    CServiceNumData account;
    ServiceAccountReader::setIcon(account, QStringLiteral("parlix-test-service"));
    // Removed before the comparison, because a failing QCOMPARE returns at once and would leave
    // the file for later runs.
    QFile::remove(file);
    QCOMPARE(account.headImagePath, QStringLiteral("Resources/SystemAvatar/parlix-test-service.jpg"));
}

void ServiceAccountReaderTest::menus()
{
    CServiceNumData account;
    // Covers three rules at once. Entries without a name are dropped at every level, even when
    // they are leaves. A non-leaf such as A does not take its type and value, so 5 and "ignored"
    // do not appear. B stays in the list although both of its children are dropped.
    QVERIFY(ServiceAccountReader::parseMenuList(account, parsed(R"([
        {"name": "A", "leaf": false, "type": 5, "value": "ignored",
         "child": [{"name": "A1", "leaf": true, "value": "v"}, {"name": ""},
                   {"name": "A2", "child": [{"name": "A2x", "leaf": 1}]}]},
        {"name": "", "leaf": true},
        {"name": "B", "child": [{"leaf": true}, {"name": ""}]}
    ])")));
    QCOMPARE(names(account.menuList), QStringList({"A", "B"}));
    const ServiceMenuData a = account.menuList.at(0);
    QCOMPARE(a.type, 0);
    QVERIFY(a.value.isEmpty());
    QCOMPARE(names(a.child), QStringList({"A1", "A2"}));
    QCOMPARE(a.child.at(0).value, QStringLiteral("v"));
    QCOMPARE(names(a.child.at(1).child), QStringList({"A2x"}));
    QVERIFY(a.child.at(1).child.at(0).leaf);
    QVERIFY(account.menuList.at(1).child.isEmpty());
}

void ServiceAccountReaderTest::menuListTwice()
{
    CServiceNumData account;
    const Json::Value array = parsed(R"([{"name": "A"}, {"name": "B"}])");
    QVERIFY(ServiceAccountReader::parseMenuList(account, array));
    // Parsing appends and does not clear, so two reads of the same array give A, B, A, B. A caller
    // that wants a fresh list must empty it first.
    QVERIFY(ServiceAccountReader::parseMenuList(account, array));
    QCOMPARE(names(account.menuList), QStringList({"A", "B", "A", "B"}));
}

void ServiceAccountReaderTest::menuJsonText()
{
    CServiceNumData account;
    // Text that does not parse is refused before anything is stored: both the text and the list
    // stay empty.
    QVERIFY(!ServiceAccountReader::setMenuJson(account, QStringLiteral("not json")));
    QVERIFY(account.menuJson.isEmpty());
    QVERIFY(account.menuList.isEmpty());
    const QString text = QString::fromUtf8(R"([{"name":"A","leaf":true}])");
    QVERIFY(ServiceAccountReader::setMenuJson(account, text));
    // Here the text is kept exactly as passed in, unlike the indented form that fromJson() writes.
    QCOMPARE(account.menuJson, text);
    QCOMPARE(names(account.menuList), QStringList({"A"}));
}

void ServiceAccountReaderTest::channelWithoutWorkgroups()
{
    CServiceNumData account;
    QVERIFY(ServiceAccountReader::parseChannel(account, parsed(R"({"id": "c", "name": "N"})")));
    QCOMPARE(account.channel.loaded, 1);
    QCOMPARE(account.channel.id, QStringLiteral("c"));
    QVERIFY(account.channel.workgroupList.isEmpty());
}

// Each row puts the word "secret" inside the bad member and gives the path expected in the log,
// with array positions in brackets, such as menuList[0].child[0].name.
void ServiceAccountReaderTest::wrongKinds_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("path");
    QTest::newRow("object as name") << R"({"name": {"secret": 1}})" << "name";
    QTest::newRow("text as flag") << R"({"isSub": "secret"})" << "isSub";
    QTest::newRow("text as status") << R"({"status": "secret"})" << "status";
    QTest::newRow("menu node") << R"({"menuList": [{"name": "A", "child": [{"name": ["secret"]}]}]})"
                               << "menuList[0].child[0].name";
    QTest::newRow("channel not an object") << R"({"channel": "secret"})" << "channel";
    QTest::newRow("workgroup") << R"({"channel": {"workgroupList": [{"id": {"secret": 2}}]}})"
                               << "channel.workgroupList[0].id";
}

void ServiceAccountReaderTest::wrongKinds()
{
    QFETCH(QString, json);
    QFETCH(QString, path);
    CServiceNumData account;
    // A marker to show that a failed read changes nothing, even when the bad member comes deep in
    // the menu or the channel.
    account.name = QStringLiteral("kept");
    QVERIFY(!ServiceAccountReader::fromJson(account, parsed(json.toUtf8().constData())));
    QCOMPARE(account.name, QStringLiteral("kept"));
    QCOMPARE(account.version, QStringLiteral("-1"));
    QVERIFY(account.menuList.isEmpty());
    QCOMPARE(account.channel.loaded, 0);
    const QString log = m_context->logText();
    // The line feed after the path makes the match exact: a log that stopped at
    // "menuList[0].child[0].name" passes, one that went on with the value does not.
    QVERIFY(log.contains(QStringLiteral("ServiceAccountReader::fromJson(),ERROR,member of wrong type.key=") + path
                         + QLatin1Char('\n')));
    QVERIFY(!log.contains(QStringLiteral("secret")));
}

// Runs without a GUI but still creates a QCoreApplication, which applicationDirPath() needs.
QTEST_GUILESS_MAIN(ServiceAccountReaderTest)
#include "tst_serviceaccountreader.moc"
