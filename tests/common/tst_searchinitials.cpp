/*
 * Tests the conversion of a name into the upper-case letters and digits used to search for it.
 * Rows cover chosen ideographs, whole names and characters that must vanish, and a final sweep
 * runs the full range 0x4E00 to 0x9FA5 through one call.
 */
#include "common/CommonFun.h"

#include <QtTest>

class TestSearchInitials : public QObject
{
    Q_OBJECT
private slots:
    void initials_data();
    void initials();
    void everyIdeographHasALetter();
};

void TestSearchInitials::initials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    const auto ch = [](ushort code) { return QString(QChar(code)); };
    // The telling rows of the table.
    QTest::newRow("first entry") << ch(0x4E00) << "Y";
    QTest::newRow("ding") << ch(0x4E01) << "D";
    QTest::newRow("zhong") << ch(0x4E2D) << "Z";
    QTest::newRow("guo") << ch(0x56FD) << "G";
    QTest::newRow("zhang surname") << ch(0x5F20) << "Z";
    QTest::newRow("li") << ch(0x674E) << "L";
    QTest::newRow("wang") << ch(0x738B) << "W";
    QTest::newRow("a") << ch(0x963F) << "A";
    // A character with several readings has one fixed letter, whatever word it stands in; here Z
    // for zhang, not C for chang.
    QTest::newRow("chang read zhang") << ch(0x957F) << "Z";
    QTest::newRow("xing read hang") << ch(0x884C) << "H";
    QTest::newRow("zeng read ceng") << ch(0x66FE) << "C";
    QTest::newRow("dan") << ch(0x5355) << "D";
    QTest::newRow("long") << ch(0x9F99) << "L";
    QTest::newRow("last entry") << ch(0x9FA5) << "Y";
    // Names.
    QTest::newRow("china") << QString::fromUtf8("中国") << "ZG";
    QTest::newRow("latin words") << "john Smith" << "JOHNSMITH";
    QTest::newRow("ideograph and digits") << QString::fromUtf8("王") + "007" << "W007";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("punctuation only") << ",.;!?-_()" << "";
    // 0x4DFF and, in the next row, 0x9FA6 lie one step outside the range, so an off-by-one bound
    // would show.
    QTest::newRow("below the table") << ch(0x3400) + ch(0x4DFF) << "";
    QTest::newRow("above the table") << ch(0x9FA6) + ch(0x9FFF) << "";
    QTest::newRow("full-width letters and digits") << ch(0xFF21) + ch(0xFF11) << "";
    QTest::newRow("other scripts") << QString::fromUtf8("Ωжé") << "";
    // In UTF-16 this is the pair D840 DC00; neither half may yield a letter.
    QTest::newRow("surrogate pair") << QString::fromUcs4(U"\U00020000") << "";
    QTest::newRow("mixed") << QString::fromUtf8("张三 Li4") << "ZSLI4";
}

void TestSearchInitials::initials()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(CommonFun::getSearchInitials(name), expected);
}

void TestSearchInitials::everyIdeographHasALetter()
{
    QString all;
    for (ushort code = 0x4E00; code <= 0x9FA5; ++code)
        all.append(QChar(code));
    const QString initials = CommonFun::getSearchInitials(all);
    // 40869 - 19968 + 1 = 20902 letters, so a single ideograph without an entry makes the size
    // differ.
    QCOMPARE(initials.size(), 0x9FA5 - 0x4E00 + 1);
    for (const QChar c : initials) {
        QVERIFY2(c >= QLatin1Char('A') && c <= QLatin1Char('Z') && c != QLatin1Char('I')
                     && c != QLatin1Char('V'),
                 qPrintable(QString(c)));
    }
}

QTEST_MAIN(TestSearchInitials)
#include "tst_searchinitials.moc"
