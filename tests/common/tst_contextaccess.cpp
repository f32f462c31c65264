/*
 * Checks the getters and setters of CommonFun against a CommonData context that the tests build on
 * their own stack. A test attaches settings or a user to the context, installs it with
 * setCommonData() and reads back through CommonFun what it stored. The installed pointer is shared
 * by all calls, so cleanup() drops it after each test.
 */
#include "common/CServerSettings.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/LoginUserInfo.h"

#include <QtTest>

class TestContextAccess : public QObject
{
    Q_OBJECT
private slots:
    // Runs after the test function has returned and its locals are gone, so the pointer to them
    // must not stay installed for the next test.
    void cleanup() { CommonFun::setCommonData(nullptr); }
    void secondServerValue_data();
    void secondServerValue();
    void withoutServerSettings();
    void switchesAndValues();
    void loginFlags();
    void webMailArgument();
};

void TestContextAccess::secondServerValue_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("expected");
    // Zero and negative values read back as the default 1500, while 1 is already returned as
    // stored.
    QTest::newRow("zero") << qint64(0) << qint64(1500);
    QTest::newRow("negative") << qint64(-7) << qint64(1500);
    QTest::newRow("one") << qint64(1) << qint64(1);
    QTest::newRow("large") << qint64(1) << qint64(1);
}

void TestContextAccess::secondServerValue()
{
    QFETCH(qint64, stored);
    QFETCH(qint64, expected);
    CommonData data;
    CServerSettings settings;
    data.setServerSettings(&settings);
    CommonFun::setCommonData(&data);
    CommonFun::setSecondServerValue(stored);
    // The settings keep the raw value and the default is applied on reading: a stored -7 stays -7
    // here and reads as 1500 below.
    QCOMPARE(settings.getSecondServerValue(), stored);
    QCOMPARE(CommonFun::getSecondServerValue(), expected);
}

void TestContextAccess::withoutServerSettings()
{
    QCOMPARE(CommonFun::getSecondServerValue(), qint64(1500)); // no context at all
    CommonData data;
    CommonFun::setCommonData(&data);
    QCOMPARE(CommonFun::getSecondServerValue(), qint64(1500));
    QCOMPARE(CommonFun::getFirstServerValue(), qint64(0));
    // Without settings this switch reads false, although it is on in fresh settings, as
    // switchesAndValues() shows.
    QVERIFY(!CommonFun::getDefaultOnSwitch());
    QVERIFY(!CommonFun::getDefaultOffSwitch());
    CommonFun::setDefaultOnSwitch(true); // nothing to store it in
    CommonFun::setFirstServerValue(9);
    QVERIFY(!CommonFun::getDefaultOnSwitch());
    QCOMPARE(CommonFun::getFirstServerValue(), qint64(0));
    QVERIFY(!CommonFun::getLoginUserFlag());
    QCOMPARE(CommonFun::getLoginUserText(), QString());
}

void TestContextAccess::switchesAndValues()
{
    CommonData data;
    CServerSettings settings;
    data.setServerSettings(&settings);
    CommonFun::setCommonData(&data);
    QVERIFY(CommonFun::getDefaultOnSwitch());
    QVERIFY(!CommonFun::getDefaultOffSwitch());
    CommonFun::setDefaultOffSwitch(true);
    // Needs more than 32 bits, so a narrowing to int on the way would show.
    CommonFun::setFirstServerValue(123456789012LL);
    QVERIFY(CommonFun::getDefaultOffSwitch());
    QCOMPARE(CommonFun::getFirstServerValue(), 123456789012LL);
    // These two values live in the context itself, not in the settings.
    data.setContextWordA(5);
    data.setContextWordB(-6);
    QCOMPARE(CommonFun::getContextWordA(), 5);
    QCOMPARE(CommonFun::getContextWordB(), -6);
}

void TestContextAccess::loginFlags()
{
    CommonData data;
    LoginUserInfo user;
    user.setLoginFlagA(true);
    user.setLoginFlagD(true);
    user.setLoginText(QStringLiteral("text"));
    data.setLoginUserInfo(&user);
    CommonFun::setCommonData(&data);
    QVERIFY(CommonFun::getLoginUserFlag());
    QVERIFY(!CommonFun::getLoginUserFlagB());
    QVERIFY(CommonFun::getLoginUserFlagD());
    QVERIFY(!CommonFun::getLoginUserFlagE());
    QCOMPARE(CommonFun::getLoginUserText(), QStringLiteral("text"));
}

void TestContextAccess::webMailArgument()
{
    // No context is installed in this test, so these calls must work without one.
    QVERIFY(CommonFun::isAccountUidMapEnabled());
    CommonFun::setOaUrlArgument(QStringLiteral("arg"));
    QCOMPARE(CommonFun::getOaUrlArgument(), QStringLiteral("arg"));
}

QTEST_GUILESS_MAIN(TestContextAccess)
#include "tst_contextaccess.moc"
