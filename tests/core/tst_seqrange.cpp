/*
 * Checks number ranges and the list operations on them: reading and writing as text, merging,
 * subtracting, searching and building lists from plain numbers. Apart from the constructor test, a
 * _data slot fills a table and the slot of the same name fetches one row, calls the function under
 * test and compares. Many lists are given and compared as region texts, so those tests also depend
 * on parseSeqRegions and seqRegionsToString, which readList checks against ranges built by hand.
 * The random test checks merge, subtraction and lookup against std::set, which needs no range
 * logic. The tests share no state.
 */
#include "core/SeqRange.h"

#include <QRandomGenerator>
#include <QtTest>

#include <set>

namespace {

using Numbers = std::set<qint64>;

// Expands ranges into single numbers, so overlaps and different splits of the same numbers give
// equal sets. A range whose start is past its end adds nothing. Keep ranges short and their ends
// below the largest qint64: each number is stored, and n has to pass the end for the loop to stop.
Numbers numbersOf(const QList<SeqRange> &regions)
{
    Numbers numbers;
    for (const SeqRange &r : regions)
        for (qint64 n = r.start(); n <= r.end(); ++n)
            numbers.insert(n);
    return numbers;
}

// Ranges ascending by start, not overlapping, sometimes touching.
QList<SeqRange> randomNormalList(QRandomGenerator &rng, int count)
{
    QList<SeqRange> regions;
    // bounded(3) yields 0 to 2, so the first range starts at 1 or later and 0 is not generated.
    // That keeps the invalid 0-0 range out of the random lists.
    qint64 next = 1 + rng.bounded(3);
    for (int i = 0; i < count; ++i) {
        // An offset of 0 makes this range touch the one before it. After a range ending at 5, next
        // is 6 and the start falls between 6 and 9.
        const qint64 start = next + rng.bounded(4);
        // Ranges hold one to five numbers, so end is never below start.
        const qint64 end = start + rng.bounded(5);
        regions.append(SeqRange(start, end));
        // The number after end is the lowest start that cannot overlap, which keeps the list
        // ascending.
        next = end + 1;
    }
    return regions;
}

} // namespace

// Qt Test finds the private slots through the meta-object and pairs each test with its _data slot
// by name, so renaming one without the other leaves the test without its rows.
class TestSeqRange : public QObject
{
    Q_OBJECT

private slots:
    void validity_data();
    void validity();
    void toText_data();
    void toText();
    void readRange_data();
    void readRange();
    void readList_data();
    void readList();
    void mergeByStart_data();
    void mergeByStart();
    void merge_data();
    void merge();
    void subtract_data();
    void subtract();
    void after_data();
    void after();
    void numbersToRegions_data();
    void numbersToRegions();
    void unread_data();
    void unread();
    void containment_data();
    void containment();
    void listsDiffer_data();
    void listsDiffer();
    void agreesWithSetArithmetic_data();
    void agreesWithSetArithmetic();
    void constructorsAndSetters();
};

// The rows fit one rule: a range is invalid when its start is past its end or its end is 0. A
// start of 0 alone does not matter, as 0-5 is valid, and neither does a negative number.
void TestSeqRange::validity_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<bool>("invalid");
    QTest::newRow("default 0-0") << qint64(0) << qint64(0) << true;
    QTest::newRow("start after end") << qint64(5) << qint64(3) << true;
    QTest::newRow("end 0") << qint64(7) << qint64(0) << true;
    QTest::newRow("0-5") << qint64(0) << qint64(5) << false;
    QTest::newRow("-2 alone") << qint64(-2) << qint64(-2) << false;
    QTest::newRow("5 alone") << qint64(5) << qint64(5) << false;
    QTest::newRow("-3 to -1") << qint64(-3) << qint64(-1) << false;
    // This row separates "the end is 0" from "both ends are 0": the start is below the end, yet
    // the range counts as invalid.
    QTest::newRow("-1 to 0") << qint64(-1) << qint64(0) << true;
}

void TestSeqRange::validity()
{
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(bool, invalid);
    QCOMPARE(SeqRange(start, end).isInvalid(), invalid);
}

// Equal ends print as one number, others as start, minus sign, end. Negative numbers keep their
// own sign, so -3 to -1 becomes "-3--1", a text that readRange does not accept back.
void TestSeqRange::toText_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<QString>("text");
    QTest::newRow("single") << qint64(7) << qint64(7) << "7";
    QTest::newRow("range") << qint64(2) << qint64(5) << "2-5";
    QTest::newRow("default") << qint64(0) << qint64(0) << "0";
    QTest::newRow("negative start") << qint64(-1) << qint64(5) << "-1-5";
    QTest::newRow("both negative") << qint64(-3) << qint64(-1) << "-3--1";
    // The start is 2^53 + 1, which a double cannot represent, so a detour through floating point
    // would change the digits.
    QTest::newRow("large") << qint64(9007199254740993LL) << qint64(9223372036854775807LL)
                           << "9007199254740993-9223372036854775807";
}

void TestSeqRange::toText()
{
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(QString, text);
    QCOMPARE(SeqRange(start, end).toString(), text);
}

// Blanks around numbers are dropped, but one inside a number spoils the text. Unreadable text
// gives 0-0 as a whole: in "4-x" the good 4 is not kept.
void TestSeqRange::readRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::newRow("one number") << "7" << qint64(7) << qint64(7);
    QTest::newRow("two numbers") << "2-5" << qint64(2) << qint64(5);
    QTest::newRow("blanks around") << " 3 - 9 " << qint64(3) << qint64(9);
    // The ends are not swapped into order. The result 5-3 is one that validity expects to be
    // invalid.
    QTest::newRow("descending kept") << "5-3" << qint64(5) << qint64(3);
    // The text "0" gives the same 0-0 as unreadable text, so the range alone cannot tell the two
    // apart.
    QTest::newRow("zero") << "0" << qint64(0) << qint64(0);
    QTest::newRow("leading minus") << "-5" << qint64(0) << qint64(0);
    QTest::newRow("trailing minus") << "5-" << qint64(0) << qint64(0);
    QTest::newRow("two minus signs") << "1--2" << qint64(0) << qint64(0);
    QTest::newRow("three parts") << "1-2-3" << qint64(0) << qint64(0);
    QTest::newRow("negative range printed") << "-1-5" << qint64(0) << qint64(0);
    QTest::newRow("empty") << "" << qint64(0) << qint64(0);
    QTest::newRow("blank") << "  " << qint64(0) << qint64(0);
    QTest::newRow("letters") << "abc" << qint64(0) << qint64(0);
    QTest::newRow("second part bad") << "4-x" << qint64(0) << qint64(0);
    QTest::newRow("first part bad") << "x-4" << qint64(0) << qint64(0);
    QTest::newRow("blank inside number") << "1 2" << qint64(0) << qint64(0);
    // One above the largest qint64. Overflow counts as unreadable and is not clamped to the
    // largest value, which the next row shows is still accepted.
    QTest::newRow("beyond 64 bits") << "9223372036854775808" << qint64(0) << qint64(0);
    QTest::newRow("largest") << "9223372036854775807" << qint64(9223372036854775807LL)
                             << qint64(9223372036854775807LL);
}

void TestSeqRange::readRange()
{
    QFETCH(QString, text);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    const SeqRange range(text);
    QCOMPARE(range.start(), start);
    QCOMPARE(range.end(), end);
}

// Empty text gives an empty list, but a single comma gives two invalid pieces. A bad or empty
// piece keeps its place as 0-0 and is written as "0", so the list has as many entries as the text
// has pieces.
void TestSeqRange::readList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<SeqRange>>("regions");
    QTest::addColumn<QString>("written");
    QTest::newRow("empty") << "" << QList<SeqRange>() << "";
    QTest::newRow("comma") << "," << QList<SeqRange>{SeqRange(), SeqRange()} << "0,0";
    QTest::newRow("empty piece kept") << "1,,3"
                                      << QList<SeqRange>{SeqRange(1), SeqRange(), SeqRange(3)}
                                      << "1,0,3";
    QTest::newRow("four ranges")
        << "1-2,4-6,8-10,12-13"
        << QList<SeqRange>{SeqRange(1, 2), SeqRange(4, 6), SeqRange(8, 10), SeqRange(12, 13)}
        << "1-2,4-6,8-10,12-13";
    QTest::newRow("blanks everywhere")
        << " 2013- 2017 , 2519-2520 , 2522 - 2522 , 2524-2524 , 2526-2529 , 3290-3294 , 3298 - 3310 "
        << QList<SeqRange>{SeqRange(2013, 2017), SeqRange(2519, 2520), SeqRange(2522),
                           SeqRange(2524), SeqRange(2526, 2529), SeqRange(3290, 3294),
                           SeqRange(3298, 3310)}
        << "2013-2017,2519-2520,2522,2524,2526-2529,3290-3294,3298-3310";
    QTest::newRow("bad piece in the middle")
        << "1-3,x,7" << QList<SeqRange>{SeqRange(1, 3), SeqRange(), SeqRange(7)} << "1-3,0,7";
    // Reading does not sort. Functions that need ascending lists get the order found in the text.
    QTest::newRow("order kept") << "9,2-4"
                                << QList<SeqRange>{SeqRange(9), SeqRange(2, 4)} << "9,2-4";
}

// The parsed list is compared with hand-built ranges before it is written out again, so an error
// in the parser cannot be hidden by a matching one in the writer.
void TestSeqRange::readList()
{
    QFETCH(QString, text);
    QFETCH(QList<SeqRange>, regions);
    QFETCH(QString, written);
    const QList<SeqRange> parsed = parseSeqRegions(text);
    QCOMPARE(parsed, regions);
    QCOMPARE(seqRegionsToString(parsed), written);
}

// The list columns below are region texts; "x" reads as the invalid {0, 0}.
void TestSeqRange::mergeByStart_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("combined");
    // Lists are only interleaved by start, not joined: 1-2 and 3 touch but stay two entries.
    QTest::newRow("interleaved") << "1-2,7" << "3,9-10" << "1-2,3,7,9-10";
    // On equal starts the entry of a goes first. The next row swaps the lists and the output order
    // swaps with them.
    QTest::newRow("equal starts, a first") << "4-5" << "4-9" << "4-5,4-9";
    QTest::newRow("equal starts, b taken later") << "4-9" << "4-5" << "4-9,4-5";
    QTest::newRow("rest of a, then rest of b") << "5,6" << "1,2" << "1,2,5,6";
    // Only the front entries of the lists are compared. 5 is below 9 and goes first, then the rest
    // of a follows as 9,1, so unsorted input stays unsorted.
    QTest::newRow("own order kept") << "9,1" << "5" << "5,9,1";
    QTest::newRow("empty") << "" << "" << "";
}

void TestSeqRange::mergeByStart()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, combined);
    QCOMPARE(seqRegionsToString(mergeSeqRegionsByStart(parseSeqRegions(a), parseSeqRegions(b))),
             combined);
}

void TestSeqRange::merge_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("merged");
    // By start the order is 1, 2-5, 7-9, 10-30, 11-20, 50-100. A range joins the current one when
    // its start is at most the current end + 1: 1 and 2-5 give 1-5, 7 is past 6 and opens a new
    // range, 10-30 touches 7-9, and 11-20 vanishes inside 7-30.
    QTest::newRow("joins overlapping and touching")
        << "1,2-5,7-9,11-20" << "10-30,50-100" << "1-5,7-30,50-100";
    QTest::newRow("empty and one") << "" << "3-8" << "3-8";
    QTest::newRow("one and empty") << "3-8" << "" << "3-8";
    QTest::newRow("both empty") << "" << "" << "";
    QTest::newRow("b before a") << "5-6" << "1-2" << "1-2,5-6";
    QTest::newRow("touching") << "2-5" << "6-9" << "2-9";
    // The joined end has to be the larger of the two. Taking the end of the later range would
    // shrink 1-20 to 1-6.
    QTest::newRow("contained") << "1-20" << "5-6" << "1-20";
    QTest::newRow("gap of one stays") << "2-5" << "7-9" << "2-5,7-9";
    // The invalid 0-0 is merged like the plain number 0. It touches 1-5 and gives 0-5, a valid
    // range, while 2-5 starts too late to be joined.
    QTest::newRow("invalid joins range from 1") << "x" << "1-5" << "0-5";
    QTest::newRow("invalid joins range from 0") << "x" << "0-5" << "0-5";
    QTest::newRow("invalid stays apart from 2") << "x" << "2-5" << "0,2-5";
    QTest::newRow("single invalid") << "x" << "" << "0";
    // Merging expects each list ascending by start. Here 3 is not past 12 + 1, so 3-4 counts as
    // absorbed, but the start stays 10 and the numbers 3 and 4 are missing from the result.
    QTest::newRow("unsorted input absorbs lower start") << "10-12,3-4" << "" << "10-12";
    QTest::newRow("unsorted against other list") << "10-12,3-4" << "5-6" << "5-6,10-12";
    // Merging with an empty list is a way to normalise one: 1-3 and 2-6 give 1-6, the touching 7
    // extends it to 1-7, and 9 stays apart because 8 is missing.
    QTest::newRow("normalises a sorted list") << "1-3,2-6,7,9-9" << "" << "1-7,9";
    QTest::newRow("equal starts") << "4-5" << "4-9" << "4-9";
    QTest::newRow("interleaved")
        << "1-2,10-11,20" << "4-5,12-13,19" << "1-2,4-5,10-13,19-20";
}

void TestSeqRange::merge()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, merged);
    QCOMPARE(seqRegionsToString(mergeSeqRegions(parseSeqRegions(a), parseSeqRegions(b))), merged);
}

// The list to remove is the first argument and the list it is taken from the second. Both have the
// same type, so the compiler does not notice a swap.
void TestSeqRange::subtract_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("rest");
    QTest::newRow("hole in the middle") << "3-4" << "1-10" << "1-2,5-10";
    QTest::newRow("covers first range") << "1-10" << "5-6,20-30" << "20-30";
    // 1-10 swallows 5-6 whole, then 25-26 splits 20-30 into 20-24 and 27-30.
    QTest::newRow("covers one, cuts other") << "1-10,25-26" << "5-6,20-30" << "20-24,27-30";
    QTest::newRow("two holes") << "2-3,6-7" << "1-9" << "1,4-5,8-9";
    QTest::newRow("four against four")
        << "1-2,4-6,8-10,12-13" << "1-2,4-6,8-11,13-15" << "11,14-15";
    QTest::newRow("empty from") << "1-5" << "" << "";
    QTest::newRow("empty removed") << "" << "1-5,9" << "1-5,9";
    // With nothing to remove, the second list comes back as it is: order, overlaps and the 0-0
    // entry survive. The result is therefore normal only if the input was.
    QTest::newRow("empty removed, unnormal from") << "" << "9-12,1-3,x,2-8" << "9-12,1-3,0,2-8";
    QTest::newRow("removed below everything") << "1-2" << "5-6" << "5-6";
    QTest::newRow("removed above everything") << "10-20" << "5-6,7" << "5-6,7";
    QTest::newRow("exact match") << "5-6" << "5-6" << "";
    QTest::newRow("same end") << "3-6" << "1-6,8" << "1-2,8";
    QTest::newRow("cut at the left") << "1-3" << "2-9" << "4-9";
    QTest::newRow("cut at the right") << "5-12" << "2-9" << "2-4";
    // One removed range has to stay in use across several entries: 2-20 cuts 1-3 down to 1,
    // deletes 5-6 and 9-10, and still takes 19 and 20 from the last one.
    QTest::newRow("one removed spans several")
        << "2-20" << "1-3,5-6,9-10,19-25" << "1,21-25";
    QTest::newRow("single numbers") << "4,6" << "3-7" << "3,5,7";
}

void TestSeqRange::subtract()
{
    QFETCH(QString, removed);
    QFETCH(QString, from);
    QFETCH(QString, rest);
    QCOMPARE(seqRegionsToString(subtractSeqRegions(parseSeqRegions(removed), parseSeqRegions(from))),
             rest);
}

// Keeps the numbers strictly above seq. With 4 the range 1-5 is cut to 5, with 5 it disappears,
// and a seq in a gap cuts nothing.
void TestSeqRange::after_data()
{
    QTest::addColumn<QString>("regions");
    QTest::addColumn<qint64>("seq");
    QTest::addColumn<QString>("above");
    QTest::newRow("at end of first") << "1-5,8-9" << qint64(5) << "8-9";
    QTest::newRow("inside first") << "1-5,8-9" << qint64(4) << "5,8-9";
    QTest::newRow("below all") << "1-5,8-9" << qint64(0) << "1-5,8-9";
    QTest::newRow("in the gap") << "1-5,8-9" << qint64(6) << "8-9";
    QTest::newRow("at a start") << "1-5,8-9" << qint64(8) << "9";
    QTest::newRow("above all") << "1-5,8-9" << qint64(9) << "";
    QTest::newRow("empty") << "" << qint64(3) << "";
    QTest::newRow("single number at seq") << "3" << qint64(3) << "";
}

void TestSeqRange::after()
{
    QFETCH(QString, regions);
    QFETCH(qint64, seq);
    QFETCH(QString, above);
    QCOMPARE(seqRegionsToString(seqRegionsAfter(parseSeqRegions(regions), seq)), above);
}

void TestSeqRange::numbersToRegions_data()
{
    QTest::addColumn<QList<qint64>>("numbers");
    QTest::addColumn<QString>("regions");
    QTest::newRow("empty") << QList<qint64>() << "";
    QTest::newRow("one number") << QList<qint64>{42} << "42";
    QTest::newRow("runs") << QList<qint64>{1, 2, 3, 7, 9, 10} << "1-3,7,9-10";
    // A run goes on only while the next number is exactly one higher. The second 1 starts a new
    // run, so repeated numbers give overlapping ranges.
    QTest::newRow("repeat ends a run") << QList<qint64>{1, 1, 2} << "1,1-2";
    QTest::newRow("all apart") << QList<qint64>{2, 4, 6} << "2,4,6";
    // The run ends at the largest qint64, which has no successor in that type, so code that
    // computes last + 1 there would overflow.
    QTest::newRow("largest number")
        << QList<qint64>{9223372036854775806LL, 9223372036854775807LL}
        << "9223372036854775806-9223372036854775807";
}

void TestSeqRange::numbersToRegions()
{
    QFETCH(QList<qint64>, numbers);
    QFETCH(QString, regions);
    QCOMPARE(seqRegionsToString(seqListToRegions(numbers)), regions);
}

// The range runs from lastRead + 1 to maximum. With lastRead 0 it starts at floor, or at 1 when
// floor is 0 too. Once everything is read, the result is 0-0 and not a reversed range such as
// 10-9.
void TestSeqRange::unread_data()
{
    QTest::addColumn<qint64>("lastRead");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<qint64>("floor");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<bool>("invalid");
    QTest::newRow("after last read") << qint64(5) << qint64(9) << qint64(0)
                                     << qint64(6) << qint64(9) << false;
    QTest::newRow("floor ignored when read") << qint64(5) << qint64(9) << qint64(3)
                                             << qint64(6) << qint64(9) << false;
    QTest::newRow("all read") << qint64(9) << qint64(9) << qint64(0)
                              << qint64(0) << qint64(0) << true;
    QTest::newRow("read beyond maximum") << qint64(12) << qint64(9) << qint64(0)
                                         << qint64(0) << qint64(0) << true;
    QTest::newRow("nothing read, floor") << qint64(0) << qint64(9) << qint64(4)
                                         << qint64(4) << qint64(9) << false;
    QTest::newRow("nothing read") << qint64(0) << qint64(9) << qint64(0)
                                  << qint64(1) << qint64(9) << false;
    // The result here is 1-0, not 0-0. Both are invalid, so callers should ask isInvalid() and not
    // compare with a default range.
    QTest::newRow("nothing at all") << qint64(0) << qint64(0) << qint64(0)
                                    << qint64(1) << qint64(0) << true;
}

void TestSeqRange::unread()
{
    QFETCH(qint64, lastRead);
    QFETCH(qint64, maximum);
    QFETCH(qint64, floor);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(bool, invalid);
    const SeqRange range = unreadRange(lastRead, maximum, floor);
    QCOMPARE(range, SeqRange(start, end));
    QCOMPARE(range.isInvalid(), invalid);
}

// Both ends of a range belong to it, so 5 and 8 are held by 1-5,8-9 while 7 in the gap is not.
void TestSeqRange::containment_data()
{
    QTest::addColumn<qint64>("seq");
    QTest::addColumn<QString>("regions");
    QTest::addColumn<bool>("held");
    QTest::newRow("in the gap") << qint64(7) << "1-5,8-9" << false;
    QTest::newRow("start of last") << qint64(8) << "1-5,8-9" << true;
    QTest::newRow("above") << qint64(100) << "1-5,8-9" << false;
    QTest::newRow("below") << qint64(0) << "1-5,8-9" << false;
    QTest::newRow("first range") << qint64(3) << "1-5,8-9" << true;
    QTest::newRow("end of first") << qint64(5) << "1-5,8-9" << true;
    QTest::newRow("empty list") << qint64(3) << "" << false;
    QTest::newRow("single number") << qint64(4) << "4" << true;
}

void TestSeqRange::containment()
{
    QFETCH(qint64, seq);
    QFETCH(QString, regions);
    QFETCH(bool, held);
    QCOMPARE(isSeqInRegions(seq, parseSeqRegions(regions)), held);
}

// Lists are compared entry by entry, not by the numbers they cover. 1-2,3 and 1-3 hold the same
// numbers and still differ, as do equal ranges in another order.
void TestSeqRange::listsDiffer_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("differ");
    QTest::newRow("same") << "1-2,5" << "1-2,5" << false;
    QTest::newRow("both empty") << "" << "" << false;
    QTest::newRow("sizes") << "1-2" << "1-2,5" << true;
    QTest::newRow("end differs") << "1-2,5" << "1-3,5" << true;
    QTest::newRow("order differs") << "5,1-2" << "1-2,5" << true;
    QTest::newRow("same numbers, other split") << "1-2,3" << "1-3" << true;
}

void TestSeqRange::listsDiffer()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, differ);
    QCOMPARE(seqRegionListsDiffer(parseSeqRegions(a), parseSeqRegions(b)), differ);
}

void TestSeqRange::agreesWithSetArithmetic_data()
{
    QTest::addColumn<quint32>("seed");
    // Fixed seeds make the random lists repeatable, and the seed is the row name, so a failing row
    // can be run again alone.
    for (quint32 seed : {1u, 7u, 42u, 1234u, 99991u})
        QTest::newRow(qPrintable(QString::number(seed))) << seed;
}

void TestSeqRange::agreesWithSetArithmetic()
{
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    for (int round = 0; round < 50; ++round) {
        // bounded(12) gives 0 to 11 ranges, so empty lists occur too. a and b come from one
        // generator, so an extra draw anywhere changes all lists after it.
        const QList<SeqRange> a = randomNormalList(rng, rng.bounded(12));
        const QList<SeqRange> b = randomNormalList(rng, rng.bounded(12));
        const Numbers na = numbersOf(a);
        const Numbers nb = numbersOf(b);

        const QList<SeqRange> merged = mergeSeqRegions(a, b);
        QVERIFY(isSeqRegionsNormal(merged));
        Numbers unionSet = na;
        unionSet.insert(nb.begin(), nb.end());
        QVERIFY(numbersOf(merged) == unionSet);
        // Touching ranges must have been joined, so at least one number has to lie between
        // neighbours. 1-3 followed by 4-6 fails, because 4 is not above 3 + 1.
        for (int i = 1; i < merged.size(); ++i)
            QVERIFY(merged.at(i).start() > merged.at(i - 1).end() + 1);

        // Removes a from b, so the expected set below holds the numbers of nb that are not in na.
        const QList<SeqRange> rest = subtractSeqRegions(a, b);
        QVERIFY(isSeqRegionsNormal(rest));
        Numbers difference;
        for (qint64 n : nb)
            if (!na.count(n))
                difference.insert(n);
        QVERIFY(numbersOf(rest) == difference);

        // Starts at 0, which no generated range holds, so a number below the whole list is looked
        // up in each round as well.
        for (qint64 seq = 0; seq < 80; ++seq)
            QCOMPARE(isSeqInRegions(seq, merged), unionSet.count(seq) == 1);
    }
}

void TestSeqRange::constructorsAndSetters()
{
    SeqRange range;
    QCOMPARE(range, SeqRange(0, 0));
    QCOMPARE(SeqRange(9), SeqRange(9, 9));
    // The end is still 0 at this point, so setStart has to accept a start past the end. Setting
    // the ends one after the other depends on that.
    range.setStart(3);
    range.setEnd(11);
    QCOMPARE(range.start(), qint64(3));
    QCOMPARE(range.end(), qint64(11));
    QVERIFY(range != SeqRange(3, 12));
    QCOMPARE(SeqRange(range.toString()), range);
}

// Supplies a main() with a QCoreApplication, so no display is needed. The moc output is included
// below because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestSeqRange)
#include "tst_seqrange.moc"
