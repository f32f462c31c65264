/*
 * Feeds PayloadReader with bytes laid out by QDataStream and checks three outcomes. Complete
 * fields come back as written; a payload that merely ends early gives default values and is not
 * ok; an impossible length or count marks it as damaged, which also empties the reads that follow.
 */
#include "bridge/PayloadReader.h"

#include <QDataStream>
#include <QUrl>
#include <QtTest>

namespace {

template <typename... Values>
QByteArray written(const Values &...values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    ((out << values), ...);
    return bytes;
}

// The quint32 parameter fixes the size at four big-endian bytes, the form of a length or count in
// the stream: word(3) is 00 00 00 03.
QByteArray word(quint32 value)
{
    return written(value);
}

} // namespace

class TestPayloadReader : public QObject
{
    Q_OBJECT
private slots:
    void wholeFieldsReadAsWritten();
    void shortPayloadIsNotDamaged();
    void damage_data();
    void damage();
};

void TestPayloadReader::wholeFieldsReadAsWritten()
{
    const QMap<QString, QString> map {{"k", "v"}, {"l", QString()}};
    // The QString wrappers matter, as a bare literal would be streamed as char data in another
    // layout. A null text is stored with length 0xffffffff and so stays apart from an empty one;
    // the last value needs more than 32 bits.
    const QByteArray payload = written(QString("text"), QString(), QStringList{"a", ""}, map, QByteArray("xy"),
                                       QUrl("http://h/p?q=1"), true, qint32(-7), qint64(1) << 40);
    PayloadReader in(payload);
    QString text, null;
    QStringList list;
    QMap<QString, QString> readMap;
    QByteArray bytes;
    QUrl url;
    bool flag = false;
    qint32 number = 0;
    qint64 big = 0;
    in >> text >> null >> list >> readMap >> bytes >> url >> flag >> number >> big;
    QVERIFY(in.isOk());
    QVERIFY(!in.isDamaged());
    QCOMPARE(in.position(), payload.size());
    QCOMPARE(text, QStringLiteral("text"));
    QVERIFY(null.isNull());
    QCOMPARE(list, (QStringList{"a", ""}));
    QCOMPARE(readMap, map);
    QCOMPARE(bytes, QByteArray("xy"));
    QCOMPARE(url, QUrl("http://h/p?q=1"));
    QVERIFY(flag);
    QCOMPARE(number, -7);
    QCOMPARE(big, qint64(1) << 40);
}

void TestPayloadReader::shortPayloadIsNotDamaged()
{
    // A payload that ends early reads defaults for what is missing.
    PayloadReader in(written(QString("a")) + QByteArray(2, '\0'));
    // The first text takes 4 + 2 bytes; the two bytes left are too few for the 4-byte length of
    // the second.
    QString first, second;
    qint64 number = 5;
    in >> first >> second >> number;
    QCOMPARE(first, QStringLiteral("a"));
    QVERIFY(second.isEmpty());
    QCOMPARE(number, qint64(0));
    QVERIFY(!in.isDamaged());
    QVERIFY(!in.isOk());
}

void TestPayloadReader::damage_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("field");
    QTest::newRow("text longer than the rest") << word(0x1000) + QByteArray(8, 'a') << "text";
    // Three bytes are there, but text is stored as UTF-16 and needs an even number.
    QTest::newRow("text of odd size") << word(3) + QByteArray(4, 'a') << "text";
    QTest::newRow("bytes longer than the rest") << word(0xfffffffe) << "bytes";
    QTest::newRow("url longer than the rest") << word(0x1000) + QByteArray(4, 'a') << "url";
    QTest::newRow("list count beyond the rest") << word(0x63630000) << "texts";
    // Count 2, an empty first element, then one claiming 4096 bytes: the element already read must
    // be dropped too.
    QTest::newRow("list element beyond the rest") << word(2) + word(0) + word(0x1000) << "texts";
    QTest::newRow("map value beyond the rest") << word(1) + word(0) + word(0x1000) << "textmap";
}

void TestPayloadReader::damage()
{
    // The damaged field and every later one read empty, although whole bytes follow.
    QFETCH(QByteArray, payload);
    QFETCH(QString, field);
    // The fields added here are 4 + 10 + 4 = 18 bytes, so a claim of 4096 still exceeds the rest.
    PayloadReader in(payload + written(QString("after"), qint32(4)));
    bool empty = false;
    if (field == QLatin1String("text")) {
        QString text = QStringLiteral("old");
        in >> text;
        empty = text.isEmpty();
    } else if (field == QLatin1String("bytes")) {
        QByteArray bytes("old");
        in >> bytes;
        empty = bytes.isEmpty();
    } else if (field == QLatin1String("url")) {
        QUrl url("http://old");
        in >> url;
        empty = url.isEmpty();
    } else if (field == QLatin1String("texts")) {
        QStringList list {"old"};
        in >> list;
        empty = list.isEmpty();
    } else {
        QMap<QString, QString> map {{"old", "old"}};
        in >> map;
        empty = map.isEmpty();
    }
    QVERIFY(empty);
    QVERIFY(in.isDamaged());
    QVERIFY(!in.isOk());
    // Starting values that are not defaults show that the later reads really overwrite their
    // targets.
    QString after = QStringLiteral("x");
    qint32 number = 1;
    in >> after >> number;
    QVERIFY(after.isEmpty());
    QCOMPARE(number, 0);
}

QTEST_MAIN(TestPayloadReader)
#include "tst_payloadreader.moc"
