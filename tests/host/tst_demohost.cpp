#include "tests/support/TestStore.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

// Runs the demo host on its sample scenario, as the README tells a new user to.
class TestDemoHost : public QObject
{
    Q_OBJECT
private slots:
    void sampleScenario();
    void badScenarioFails();
    void databasesInAccountFolder();
    void unsafeAccountFails();
};

void TestDemoHost::sampleScenario()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QProcess host;
    host.start(QStringLiteral(PARLIX_DEMO_HOST), {QStringLiteral("--data"), data, QStringLiteral("--account"), QStringLiteral("bob")});
    QVERIFY(host.waitForFinished(60000));
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    QCOMPARE(host.exitCode(), 0);
    QVERIFY2(out.contains(QStringLiteral("load className=ParlixPlugin IID=com.tavrin.im.plugin/1.0")), qPrintable(out));
    QVERIFY(out.contains(QStringLiteral("plugin name=ParlixPlugin id={2172813C-E314-727B-CD3B-E3A469DA945C}")));
    QVERIFY(out.contains(QStringLiteral("context account=bob")));
    QVERIFY(out.contains(QStringLiteral("done events=")));
    QVERIFY(QFileInfo(data + QStringLiteral("/logs/parlix.log")).size() > 0);
}

void TestDemoHost::badScenarioFails()
{
    QTemporaryDir dir;
    const QString scenario = dir.filePath(QStringLiteral("bad.json"));
    QFile file(scenario);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    QProcess host;
    host.start(QStringLiteral(PARLIX_DEMO_HOST), {QStringLiteral("--data"), dir.filePath(QStringLiteral("d")),
                                                  QStringLiteral("--scenario"), scenario});
    QVERIFY(host.waitForFinished(60000));
    QCOMPARE(host.exitCode(), 1);
    QVERIFY(QString::fromUtf8(host.readAllStandardError()).contains(QStringLiteral("scenario:")));
}

// The host opens the account's two database files before the first event.
void TestDemoHost::databasesInAccountFolder()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QProcess host;
    host.start(QStringLiteral(PARLIX_DEMO_HOST), {QStringLiteral("--data"), data, QStringLiteral("--account"), QStringLiteral("bob")});
    QVERIFY(host.waitForFinished(60000));
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    QCOMPARE(host.exitCode(), 0);
    const QString folder = QDir(data).absoluteFilePath(QStringLiteral("bob"));
    QVERIFY2(out.indexOf(QStringLiteral("store folder=") + folder) < out.indexOf(QStringLiteral("in   msgId=")), qPrintable(out));
    QVERIFY(!QString::fromUtf8(host.readAllStandardError()).contains(QStringLiteral("QSqlDatabasePrivate")));
    {
        QSqlDatabase local = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        local.setDatabaseName(folder + QStringLiteral("/localData.db"));
        QVERIFY(local.open());
        QCOMPARE(TestStore::schemaNames(local, QStringLiteral("table")).size(), 45);
        local.setDatabaseName(folder + QStringLiteral("/agentData.db"));
        QVERIFY(local.open());
        QCOMPARE(TestStore::schemaNames(local, QStringLiteral("table")).size(), 7);
        local.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

void TestDemoHost::unsafeAccountFails()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QProcess host;
    host.start(QStringLiteral(PARLIX_DEMO_HOST), {QStringLiteral("--data"), data, QStringLiteral("--account"), QStringLiteral("../evil")});
    QVERIFY(host.waitForFinished(60000));
    QCOMPARE(host.exitCode(), 1);
    QVERIFY(QString::fromUtf8(host.readAllStandardError()).contains(QStringLiteral("cannot open the databases")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("evil"))));
}

QTEST_GUILESS_MAIN(TestDemoHost)
#include "tst_demohost.moc"
