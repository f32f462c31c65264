/*
 * Loads the built plug-in through QPluginLoader and checks what a host relies on: metadata, casts
 * to PluginInterface, identity strings and fixed hook results. One loader serves all tests, so
 * they share its root object until one deletes it and the loader creates the next. Behind that
 * object stands process-wide state, the event endpoint with its receiver and the common data
 * pointer; tests that set these clear them again before their locals go out of scope.
 */
#include "bridge/ParlixMessageProcess.h"
#include "bridge/PluginInterface.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"

#include <QPluginLoader>
#include <QtTest>

// Loads the built module the way the host does.
class TestParlixPlugin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void metadata();
    void castsAndIdentity();
    void castByName_data();
    void castByName();
    void hooks();
    void sameObjectUntilDeleted();
    void receiverBeforeEndpoint();
    void contextHandOver();

private:
    QPluginLoader m_loader;
};

void TestParlixPlugin::initTestCase()
{
    m_loader.setFileName(QStringLiteral(PARLIX_PLUGIN_FILE));
    // A failure here makes Qt Test skip all the test functions, so they can use the loader without
    // checking it again.
    QVERIFY2(m_loader.load(), qPrintable(m_loader.errorString()));
}

void TestParlixPlugin::metadata()
{
    const QJsonObject meta = m_loader.metaData();
    QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("ParlixPlugin"));
    const QString iid = meta.value(QStringLiteral("IID")).toString();
    QVERIFY(iid.endsWith(QLatin1String("/1.0")));
    QCOMPARE(iid, QStringLiteral(PluginInterface_iid));
}

void TestParlixPlugin::castsAndIdentity()
{
    QObject *object = m_loader.instance();
    QVERIFY(object);
    auto *plugin = qobject_cast<PluginInterface *>(object);
    QVERIFY(plugin);
    QCOMPARE(plugin->pluginName(), QStringLiteral("ParlixPlugin"));
    QCOMPARE(plugin->pluginId(), QStringLiteral("{2172813C-E314-727B-CD3B-E3A469DA945C}"));
    // 32 hex digits, 4 hyphens and 2 braces.
    QCOMPARE(plugin->pluginId().size(), 38);
    QCOMPARE(object->metaObject()->className(), "ParlixPlugin");
}

void TestParlixPlugin::castByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("toInterface");
    QTest::addColumn<bool>("toObject");
    // The plug-in inherits both QObject and the interface, and the name picks the base part: the
    // class name gives the QObject pointer, the interface name or its id the PluginInterface one.
    QTest::newRow("class name") << "ParlixPlugin" << false << true;
    QTest::newRow("interface name") << "PluginInterface" << true << false;
    QTest::newRow("interface id") << PluginInterface_iid << true << false;
    QTest::newRow("QObject") << "QObject" << false << true;
    QTest::newRow("other") << "OtherPlugin" << false << false;
}

void TestParlixPlugin::castByName()
{
    QFETCH(QString, name);
    QFETCH(bool, toInterface);
    QFETCH(bool, toObject);
    QObject *object = m_loader.instance();
    void *cast = object->qt_metacast(name.toLatin1().constData());
    auto *plugin = qobject_cast<PluginInterface *>(object);
    QCOMPARE(cast != nullptr, toInterface || toObject);
    // Compared as raw addresses, since the two base parts need not begin at the same place.
    if (toInterface)
        QCOMPARE(cast, static_cast<void *>(plugin));
    if (toObject)
        QCOMPARE(cast, static_cast<void *>(object));
}

void TestParlixPlugin::hooks()
{
    auto *plugin = qobject_cast<PluginInterface *>(m_loader.instance());
    int dummy = 0;
    QCOMPARE(plugin->objectHook(nullptr), nullptr);
    // Callers must be ready for null even when they pass a valid address.
    QCOMPARE(plugin->objectHook(&dummy), nullptr);
    QVERIFY(plugin->firstCheckHook(0, 0, 0));
    QVERIFY(plugin->firstCheckHook(-1, 7, 99));
    QVERIFY(plugin->secondCheckHook(3, 2, 1));
    QVERIFY(plugin->listHook(1, 2).isEmpty());
}

void TestParlixPlugin::sameObjectUntilDeleted()
{
    QObject *first = m_loader.instance();
    QCOMPARE(m_loader.instance(), first);
    auto *plugin = qobject_cast<PluginInterface *>(first);
    QObject *endpoint = plugin->eventEndpoint();
    QVERIFY(endpoint);
    // Module and test must see one instance; a separate copy of the singleton in either would fail
    // here.
    QCOMPARE(endpoint, ParlixMessageProcess::instance());

    delete plugin; // through the interface: destroys the whole object
    // The loader notices that its root object is gone and creates another. From here on first and
    // plugin dangle, and comparing second with first would prove nothing, as the new object may
    // get the old address.
    QObject *second = m_loader.instance();
    QVERIFY(second);
    auto *again = qobject_cast<PluginInterface *>(second);
    QVERIFY(again);
    QCOMPARE(again->eventEndpoint(), endpoint);
    QCOMPARE(m_loader.instance(), second);
}

void TestParlixPlugin::receiverBeforeEndpoint()
{
    auto *plugin = qobject_cast<PluginInterface *>(m_loader.instance());
    QObject receiver;
    plugin->setEventReceiver(&receiver);
    QCOMPARE(ParlixMessageProcess::instance()->receiver(), &receiver);
    QCOMPARE(plugin->eventEndpoint(), ParlixMessageProcess::instance());
    QObject other;
    plugin->setEventReceiver(&other);
    QCOMPARE(ParlixMessageProcess::instance()->receiver(), &other);
    plugin->setEventReceiver(nullptr);
}

void TestParlixPlugin::contextHandOver()
{
    auto *plugin = qobject_cast<PluginInterface *>(m_loader.instance());
    CommonData data;
    plugin->setCommonData(&data);
    // The same address comes back, so the plug-in passes on the caller's object, not a copy, and
    // that object has to live until the pointer is cleared.
    QCOMPARE(CommonFun::getCommonData(), &data);
    plugin->setCommonData(nullptr);
    QCOMPARE(CommonFun::getCommonData(), nullptr);
}

QTEST_MAIN(TestParlixPlugin)
#include "tst_parlixplugin.moc"
