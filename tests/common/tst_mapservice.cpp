/*
 * Checks which configured addresses MapService accepts as its base and how it builds marker links
 * from them. The input travels through PlatformSettings: a test stores a value under
 * MapService::kSettingKey, and MapService reads it on the next call. initTestCase first redirects
 * the settings to a file in m_dir, so the machine's own settings play no part. Stored values
 * outlast a row, which is why each test writes the key before it reads a result.
 */
#include "common/MapService.h"
#include "platform/PlatformSettings.h"

#include <QTemporaryDir>
#include <QtTest>

class MapServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void baseAddress_data();
    void baseAddress();
    void markerLink();

private:
    QTemporaryDir m_dir;
};

void MapServiceTest::initTestCase()
{
    PlatformSettings::setFilePath(m_dir.filePath(QStringLiteral("IM.ini")));
}

void MapServiceTest::cleanupTestCase()
{
    // Runs while m_dir still exists, so the settings do not go on naming a file in a deleted
    // folder.
    PlatformSettings::setFilePath(QString());
}

void MapServiceTest::baseAddress_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("base");

    const QString fallback = MapService::kDefaultBaseAddress;
    QTest::newRow("https") << "https://maps.example.invalid" << "https://maps.example.invalid";
    QTest::newRow("http with a port") << "http://maps.example.invalid:8080" << "http://maps.example.invalid:8080";
    QTest::newRow("with a path") << "https://maps.example.invalid/x" << "https://maps.example.invalid/x";
    // The final slash is dropped because markerLink appends "/marker" to the base and would
    // otherwise produce a double slash.
    QTest::newRow("http with a port, a path and a final slash")
        << "http://maps.example.invalid:8080/api/" << "http://maps.example.invalid:8080/api";
    QTest::newRow("not set: the default") << "" << fallback;
    // From here on each row breaks one condition: the scheme must be http or https, a host must be
    // present, and query, fragment and user info are refused. A refused value is replaced by the
    // default as a whole, never repaired.
    QTest::newRow("script") << "javascript:alert(1)" << fallback;
    QTest::newRow("file") << "file:///etc" << fallback;
    QTest::newRow("no host") << "https://" << fallback;
    QTest::newRow("no scheme") << "maps.example.invalid" << fallback;
    QTest::newRow("with a query") << "https://maps.example.invalid/?a=1" << fallback;
    QTest::newRow("with a query and no path") << "https://maps.example.invalid?x=1" << fallback;
    QTest::newRow("with a fragment") << "https://maps.example.invalid#top" << fallback;
    QTest::newRow("with user info") << "https://u:p@maps.example.invalid" << fallback;
}

void MapServiceTest::baseAddress()
{
    QFETCH(QString, setting);
    PlatformSettings::setValue(QString::fromLatin1(MapService::kSettingKey), setting);
    QTEST(MapService::baseAddress(), "base");
}

void MapServiceTest::markerLink()
{
    PlatformSettings::setValue(QString::fromLatin1(MapService::kSettingKey), QString());
    QVERIFY(MapService::kDefaultBaseAddress.startsWith(QLatin1String("https://")));
    // Title and content are percent-encoded as UTF-8, so the "%2" in the name becomes "%252" and
    // "&" becomes "%26". Otherwise the name could end the title parameter or add one of its own.
    QCOMPARE(MapService::markerLink(QStringLiteral("32.100000"), QStringLiteral("118.800000"),
                                    QStringLiteral("Bob 李 %2&x=<y>"), QStringLiteral("南京")),
             QStringLiteral("web://urllink//") + MapService::kDefaultBaseAddress
                 + QStringLiteral("/marker?location=32.100000,118.800000&title=Bob%20%E6%9D%8E%20%252%26x%3D%3Cy%3E"
                                  "&content=%E5%8D%97%E4%BA%AC&output=html"));
    PlatformSettings::setValue(QString::fromLatin1(MapService::kSettingKey),
                               QStringLiteral("https://m.example.invalid"));
    // Empty arguments leave their keys in place with empty values, and the comma between the
    // coordinates stays.
    QCOMPARE(MapService::markerLink(QString(), QString(), QString(), QString()),
             QStringLiteral("web://urllink//https://m.example.invalid/marker?location=,&title=&content=&output=html"));
}

QTEST_GUILESS_MAIN(MapServiceTest)
#include "tst_mapservice.moc"
