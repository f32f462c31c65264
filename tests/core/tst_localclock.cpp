#include "core/LocalClock.h"

#include <QtTest>

#include <ctime>

// The clock with the zone read once gives the texts of QDateTime's own local
// time, also across daylight-saving changes.
class TestLocalClock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameTextsAsLocalTime_data();
    void sameTextsAsLocalTime();
    void nowIsLocalNow();
};

void TestLocalClock::initTestCase()
{
    // A zone with daylight-saving changes, before the first use of either clock.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TestLocalClock::sameTextsAsLocalTime_data()
{
    QTest::addColumn<qint64>("msecs");
    const qint64 hour = 3600 * 1000;
    // 2021-03-28 and 2021-10-31 (Berlin changes at 01:00 UTC), the epoch, a leap day, far ahead.
    const qint64 spring = QDateTime(QDate(2021, 3, 28), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 autumn = QDateTime(QDate(2021, 10, 31), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    for (int h = -2; h <= 2; ++h) {
        QTest::addRow("spring%+d h", h) << spring + h * hour - 1;
        QTest::addRow("autumn%+d h", h) << autumn + h * hour + 1;
    }
    QTest::newRow("epoch") << qint64(0);
    QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("2040 summer") << QDateTime(QDate(2040, 7, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
}

void TestLocalClock::sameTextsAsLocalTime()
{
    QFETCH(qint64, msecs);
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
    QCOMPARE(LocalClock::fromMSecsSinceEpoch(msecs).toString(format),
             QDateTime::fromMSecsSinceEpoch(msecs).toString(format));
    QCOMPARE(LocalClock::fromMSecsSinceEpoch(msecs).toMSecsSinceEpoch(), msecs);
}

void TestLocalClock::nowIsLocalNow()
{
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = LocalClock::now();
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(now.toMSecsSinceEpoch() >= before.toMSecsSinceEpoch());
    QVERIFY(now.toMSecsSinceEpoch() <= after.toMSecsSinceEpoch());
    QCOMPARE(now.offsetFromUtc(), before.offsetFromUtc());
    const QString format = QStringLiteral("yyyy-MM-dd");
    const QString text = LocalClock::nowText(format);
    QVERIFY(text == before.toString(format) || text == after.toString(format));
}

QTEST_GUILESS_MAIN(TestLocalClock)
#include "tst_localclock.moc"
