#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the demo host on its sample scenario, as the README tells a new user to.
class TestDemoHost : public QObject
{
    Q_OBJECT
private slots:
    void sampleScenario();
    void badScenarioFails();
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

QTEST_GUILESS_MAIN(TestDemoHost)
#include "tst_demohost.moc"
