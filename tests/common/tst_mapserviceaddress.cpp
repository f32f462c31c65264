/*
 * Checks which addresses MapServiceAddress::setBaseAddress accepts, with refused ones giving the
 * default. The address is held in process-wide state, so cleanup resets it after each data row and
 * every row begins by confirming the default.
 */
#include "common/MapServiceAddress.h"

#include <QtTest>

class MapServiceAddressTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { MapServiceAddress::setBaseAddress(QString()); }
    void setBaseAddress_data();
    void setBaseAddress();
};

void MapServiceAddressTest::setBaseAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    const QString fallback = MapServiceAddress::kDefaultBaseAddress;
    QTest::newRow("https host") << "https://maps.example.invalid" << "https://maps.example.invalid";
    QTest::newRow("http host with port") << "http://maps.example.invalid:8080" << "http://maps.example.invalid:8080";
    QTest::newRow("empty") << "" << fallback;
    QTest::newRow("script scheme") << "javascript:alert(1)" << fallback;
    QTest::newRow("file scheme") << "file:///etc" << fallback;
    // A path is refused here, even on an otherwise valid https host; just scheme, host and port
    // may be given.
    QTest::newRow("with a path") << "https://maps.example.invalid/x" << fallback;
    QTest::newRow("with a query") << "https://maps.example.invalid?x=1" << fallback;
    QTest::newRow("with user info") << "https://u:p@maps.example.invalid" << fallback;
    QTest::newRow("no host") << "https://" << fallback;
}

void MapServiceAddressTest::setBaseAddress()
{
    QFETCH(QString, address);
    // Without this check a row expecting the default could not be told apart from one that merely
    // inherited the state of the row before.
    QCOMPARE(MapServiceAddress::baseAddress(), MapServiceAddress::kDefaultBaseAddress);
    MapServiceAddress::setBaseAddress(address);
    QTEST(MapServiceAddress::baseAddress(), "expected");
}

QTEST_GUILESS_MAIN(MapServiceAddressTest)
#include "tst_mapserviceaddress.moc"
