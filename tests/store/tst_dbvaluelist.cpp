/*
 * Checks the helpers that build the placeholder text for IN conditions and cut long value lists
 * into pieces.
 */
#include "store/DBValueList.h"

#include <QtTest>

// Bound value lists of IN conditions.
class TestDBValueList : public QObject
{
    Q_OBJECT
private slots:
    void placeholders_data();
    void placeholders();
    void chunks_data();
    void chunks();
};

// Zero and negative counts give an empty text, which a caller has to handle before building an IN
// condition from it.
void TestDBValueList::placeholders_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << "";
    QTest::newRow("negative") << -3 << "";
    QTest::newRow("one") << 1 << "?";
    QTest::newRow("three") << 3 << "?, ?, ?";
}

void TestDBValueList::placeholders()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(DBValueList::placeholders(count), text);
}

// Five texts with size 2 give pieces of 2, 2 and 1. A size below one is treated as one, and an
// empty list gives no pieces rather than one empty piece.
void TestDBValueList::chunks_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("empty") << 0 << 2 << QList<int> {};
    QTest::newRow("exact") << 4 << 2 << QList<int> {2, 2};
    QTest::newRow("rest") << 5 << 2 << QList<int> {2, 2, 1};
    QTest::newRow("one piece") << 3 << 10 << QList<int> {3};
    QTest::newRow("size below one") << 2 << 0 << QList<int> {1, 1};
}

// Joining the pieces again must restore the input, so no text may be lost, repeated or moved.
void TestDBValueList::chunks()
{
    QFETCH(int, count);
    QFETCH(int, size);
    QFETCH(QList<int>, sizes);
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << QString::number(i);
    const QList<QStringList> pieces = DBValueList::chunks(texts, size);
    QList<int> actual;
    QStringList joined;
    for (const QStringList &piece : pieces) {
        actual << piece.size();
        joined << piece;
    }
    QCOMPARE(actual, sizes);
    QCOMPARE(joined, texts);
    QCOMPARE(DBValueList::values(texts).size(), texts.size());
}

QTEST_GUILESS_MAIN(TestDBValueList)
#include "tst_dbvaluelist.moc"
