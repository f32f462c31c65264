/*
 * Drives DBSession against a SQLite store and checks what it reads, writes and logs for the
 * message_session table. Each test builds its own TestStore and, apart from the last one, opens it
 * before the first DBSession call. Raw SQL helpers put text into the table or read it out without
 * DBSession, so reading and writing are checked separately as well as in round trips. Several
 * tests close and reopen the store midway, so the later checks depend on what was kept and not on
 * the earlier connection.
 */
#include "store/DBManager.h"
#include "store/DBSession.h"
#include "tests/support/TestStore.h"

#include <QtTest>

namespace {

// These strings serve both as SQL column names and as keys in regionsOf(). A name added here also
// needs an entry there: without it both sides of compareStored() would yield an empty list and
// match whatever was stored.
const QStringList kRegionColumns = {QStringLiteral("localDelete"), QStringLiteral("serverDelete"),
                                    QStringLiteral("localRead"),   QStringLiteral("serverRead"),
                                    QStringLiteral("localReadStatus"), QStringLiteral("serverReadStatus"),
                                    QStringLiteral("recall")};

using Regions = QList<SeqRange>;

// Builds a table from column name to getter result, so a test can loop over the columns instead of
// naming each getter. An unknown name gives an empty list, the default of QHash::value().
Regions regionsOf(const MessageSessionData &session, const QString &column)
{
    const QHash<QString, Regions> byColumn = {
        {QStringLiteral("localDelete"), session.getLocalDelete()},
        {QStringLiteral("serverDelete"), session.getServerDelete()},
        {QStringLiteral("localRead"), session.getLocalRead()},
        {QStringLiteral("serverRead"), session.getServerRead()},
        {QStringLiteral("localReadStatus"), session.getLocalReadStatus()},
        {QStringLiteral("serverReadStatus"), session.getServerReadStatus()},
        {QStringLiteral("recall"), session.getRecall()},
    };
    return byColumn.value(column);
}

// Writes a row without DBSession, so a test can store text that DBSession itself would write
// differently, such as "4-4". The column name is put into the SQL text because SQL cannot bind
// identifiers; the id and value are bound, so quotes in them need no escaping and an invalid
// QVariant is stored as NULL.
bool insertRaw(const QString &sessionId, const QString &column, const QVariant &value)
{
    return TestStore::exec(DBManager::localDatabase(),
                           QStringLiteral("INSERT INTO message_session(sessionId, %1) VALUES(?, ?)").arg(column),
                           {sessionId, value});
}

QVariant rawColumn(const QString &sessionId, const QString &column)
{
    return TestStore::scalar(DBManager::localDatabase(),
                             QStringLiteral("SELECT %1 FROM message_session WHERE sessionId = ?").arg(column),
                             {sessionId});
}

int rowCount()
{
    return TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT count(*) FROM message_session")).toInt();
}

// Gives every region column a different list, so two columns swapped in a query show up as a
// mismatch. The numbers sit at awkward places: archSeq is above 32 bits, endSeq is negative and
// maxSeq is the largest qint64. The notice id holds a quote, and the server text is set so that
// compareStored() can show it does not come back.
MessageSessionData fullSession(const QString &sessionId)
{
    MessageSessionData session;
    session.setSessionId(sessionId);
    session.setLocalDelete({SeqRange(1, 3)});
    session.setServerDelete({SeqRange(2)});
    session.setLocalRead({SeqRange(1, 10), SeqRange(12, 20)});
    session.setServerRead({SeqRange(1, 9)});
    session.setLocalReadStatus({SeqRange(5, 6)});
    session.setServerReadStatus({SeqRange(7)});
    session.setRecall({SeqRange(8), SeqRange(11)});
    session.setArchSeq(Q_INT64_C(5000000000));
    session.setStartSeq(1);
    session.setEndSeq(-2);
    session.setMaxSeq(Q_INT64_C(9223372036854775807));
    session.setNoticeId(QStringLiteral("n'1"));
    session.setNoticeStatus(true);
    session.setServerText(QStringLiteral("not stored"));
    return session;
}

// QCOMPARE returns from the function it stands in, so a mismatch here ends this helper but not the
// calling test, which is still reported as failed. The server text is compared with an empty
// string and not with the expected record, since it has no place in the stored row.
void compareStored(const MessageSessionData &actual, const MessageSessionData &expected)
{
    QCOMPARE(actual.getSessionId(), expected.getSessionId());
    for (const QString &column : kRegionColumns)
        QCOMPARE(regionsOf(actual, column), regionsOf(expected, column));
    QCOMPARE(actual.getArchSeq(), expected.getArchSeq());
    QCOMPARE(actual.getStartSeq(), expected.getStartSeq());
    QCOMPARE(actual.getEndSeq(), expected.getEndSeq());
    QCOMPARE(actual.getMaxSeq(), expected.getMaxSeq());
    QCOMPARE(actual.getNoticeId(), expected.getNoticeId());
    QCOMPARE(actual.getNoticeStatus(), expected.getNoticeStatus());
    QCOMPARE(actual.getServerText(), QString());
}

} // namespace

// Lets QTest keep the list in a data column and QFETCH take it out again. The macro specialises a
// Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Regions)

// Each conversation's sequence regions and numbers in message_session.
class TestDBSession : public QObject
{
    Q_OBJECT
private slots:
    // QTest pairs a slot with its data slot by the _data suffix and runs the test once per row, so
    // both names must change together.
    void regionTexts_data();
    void regionTexts();
    void sequenceTexts_data();
    void sequenceTexts();
    void noticeStatus_data();
    void noticeStatus();
    void saveUpdateRoundTrip();
    void emptyRecord();
    void missingSession();
    void duplicateSaveIsLogged();
    void updateAndDeleteOfMissingId();
    void deleteRemovesExactlyItsRow();
    void allSessions();
    void failuresBeforeOpen();
};

void TestDBSession::regionTexts_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<Regions>("regions");
    QTest::addColumn<QString>("written");
    QTest::newRow("list") << "1,2-5,7-9,11-20"
                          << Regions {SeqRange(1), SeqRange(2, 5), SeqRange(7, 9), SeqRange(11, 20)}
                          << "1,2-5,7-9,11-20";
    QTest::newRow("two singles") << "3,7" << Regions {SeqRange(3), SeqRange(7)} << "3,7";
    // A range with equal ends is the same as a single number and is written in the short form, so
    // "4-4" turns into "4" after an update.
    QTest::newRow("equal ends") << "4-4" << Regions {SeqRange(4)} << "4";
    // A piece that is empty or not a number is kept as the range 0 to 0 and not dropped, so the
    // list keeps its length and "1,,3" is written back as "1,0,3".
    QTest::newRow("empty piece") << "1,,3" << Regions {SeqRange(1), SeqRange(0, 0), SeqRange(3)} << "1,0,3";
    QTest::newRow("no number") << "1,x,3" << Regions {SeqRange(1), SeqRange(0, 0), SeqRange(3)} << "1,0,3";
    QTest::newRow("blanks") << " 2 - 5 , 7" << Regions {SeqRange(2, 5), SeqRange(7)} << "2-5,7";
    QTest::newRow("beyond 32 bits") << "4294967296-8589934592" << Regions {SeqRange(Q_INT64_C(4294967296), Q_INT64_C(8589934592))}
                                    << "4294967296-8589934592";
    // Wholly empty text means no regions at all, unlike an empty piece between commas, which
    // becomes a 0 range.
    QTest::newRow("empty") << "" << Regions {} << "";
}

// Every region column reads its text and writes it back in the same form.
void TestDBSession::regionTexts()
{
    QFETCH(QString, stored);
    QFETCH(Regions, regions);
    QFETCH(QString, written);
    TestStore store;
    QVERIFY(store.open());
    for (const QString &column : kRegionColumns) {
        // One row per column, each with its own id, keeps the inserts from colliding on sessionId.
        const QString id = QStringLiteral("s-") + column;
        QVERIFY(insertRaw(id, column, stored));
        const MessageSessionData session = DBSession::getSession(id);
        QCOMPARE(session.getSessionId(), id);
        QCOMPARE(regionsOf(session, column), regions);
        // The record just read is written back unchanged, so any difference between the stored and
        // written text comes from parsing and formatting alone.
        DBSession::updateSession(session);
        QCOMPARE(rawColumn(id, column).toString(), written);
    }
    store.close();
    QVERIFY(store.open());
    for (const QString &column : kRegionColumns)
        QCOMPARE(regionsOf(DBSession::getSession(QStringLiteral("s-") + column), column), regions);
}

void TestDBSession::sequenceTexts_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qint64>("seq");
    QTest::newRow("small") << QVariant(QStringLiteral("42")) << Q_INT64_C(42);
    QTest::newRow("above 32 bits") << QVariant(QStringLiteral("4294967297")) << Q_INT64_C(4294967297);
    QTest::newRow("largest") << QVariant(QStringLiteral("9223372036854775807")) << Q_INT64_C(9223372036854775807);
    QTest::newRow("negative") << QVariant(QStringLiteral("-5")) << Q_INT64_C(-5);
    // The whole text must be a number: the leading 12 is not used, and the result is 0.
    QTest::newRow("no number") << QVariant(QStringLiteral("12abc")) << Q_INT64_C(0);
    // One more than the largest qint64, so the conversion fails and gives 0 instead of wrapping
    // round or stopping at the limit.
    QTest::newRow("too large") << QVariant(QStringLiteral("9223372036854775808")) << Q_INT64_C(0);
    QTest::newRow("empty") << QVariant(QStringLiteral("")) << Q_INT64_C(0);
    QTest::newRow("null") << QVariant() << Q_INT64_C(0);
    // This is 2^53 + 1, which a double cannot hold. A conversion by way of double would return
    // 9007199254740992 and fail the row.
    QTest::newRow("stored as number") << QVariant(Q_INT64_C(9007199254740993)) << Q_INT64_C(9007199254740993);
}

void TestDBSession::sequenceTexts()
{
    QFETCH(QVariant, stored);
    QFETCH(qint64, seq);
    TestStore store;
    QVERIFY(store.open());
    const QString column = QStringLiteral("maxSeq");
    QVERIFY(insertRaw(QStringLiteral("s"), column, stored));
    MessageSessionData session = DBSession::getSession(QStringLiteral("s"));
    QCOMPARE(session.getMaxSeq(), seq);
    DBSession::updateSession(session);
    // Compared as text, so unreadable input is seen to be replaced: "12abc" and NULL both end up
    // as "0" after the update.
    QCOMPARE(rawColumn(QStringLiteral("s"), column).toString(), QString::number(seq));
}

void TestDBSession::noticeStatus_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("status");
    QTest::newRow("1") << QVariant(1) << true;
    QTest::newRow("0") << QVariant(0) << false;
    // Only 1 counts as true. A stored 2 reads as false, and the update then writes 0 over it.
    QTest::newRow("2") << QVariant(2) << false;
    QTest::newRow("null") << QVariant() << false;
}

void TestDBSession::noticeStatus()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, status);
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(insertRaw(QStringLiteral("s"), QStringLiteral("noticestatus"), stored));
    MessageSessionData session = DBSession::getSession(QStringLiteral("s"));
    QCOMPARE(session.getNoticeStatus(), status);
    DBSession::updateSession(session);
    QCOMPARE(rawColumn(QStringLiteral("s"), QStringLiteral("noticestatus")), QVariant(status ? 1 : 0));
}

void TestDBSession::saveUpdateRoundTrip()
{
    TestStore store;
    QVERIFY(store.open());
    // A key with a quote is stored and found again as it is.
    const MessageSessionData saved = fullSession(QStringLiteral("a'b_c"));
    QVERIFY(!DBSession::isSessionExist(saved.getSessionId()));
    DBSession::saveSession(saved);
    QVERIFY(DBSession::isSessionExist(saved.getSessionId()));
    // The same id without its quote must not match, which shows that the quote is part of the key.
    QVERIFY(!DBSession::isSessionExist(QStringLiteral("ab_c")));
    compareStored(DBSession::getSession(saved.getSessionId()), saved);
    QCOMPARE(rawColumn(saved.getSessionId(), QStringLiteral("localRead")).toString(), QStringLiteral("1-10,12-20"));
    QCOMPARE(rawColumn(saved.getSessionId(), QStringLiteral("archSeq")).toString(), QStringLiteral("5000000000"));

    MessageSessionData changed = saved;
    changed.setLocalRead({SeqRange(1, 30)});
    // An empty list must overwrite the earlier "8,11"; if the update skipped empty fields, the old
    // regions would come back after the reopen.
    changed.setRecall({});
    changed.setMaxSeq(Q_INT64_C(4294967296));
    changed.setNoticeStatus(false);
    DBSession::updateSession(changed);
    store.close();
    QVERIFY(store.open());
    compareStored(DBSession::getSession(saved.getSessionId()), changed);
    // The update changed the row in place and did not add a second one.
    QCOMPARE(rowCount(), 1);
    // DBSession puts its name in its error messages, so a log without it means that no call above
    // reported a failure.
    QVERIFY(!store.log().contains(QStringLiteral("DBSession")));
}

void TestDBSession::emptyRecord()
{
    TestStore store;
    QVERIFY(store.open());
    MessageSessionData session;
    session.setSessionId(QStringLiteral("empty"));
    DBSession::saveSession(session);
    for (const QString &column : kRegionColumns)
        QCOMPARE(rawColumn(session.getSessionId(), column), QVariant(QStringLiteral("")));
    compareStored(DBSession::getSession(session.getSessionId()), session);
}

void TestDBSession::missingSession()
{
    TestStore store;
    QVERIFY(store.open());
    // Another row is present, so a lookup that ignored the id would return that record and fail
    // the comparison with a default one.
    DBSession::saveSession(fullSession(QStringLiteral("other")));
    const MessageSessionData missing = DBSession::getSession(QStringLiteral("nothere"));
    compareStored(missing, MessageSessionData());
    QVERIFY(missing.getSessionId().isEmpty());
    QVERIFY(!DBSession::isSessionExist(QString()));
    QVERIFY(!DBSession::isSessionExist(QStringLiteral("nothere")));
}

void TestDBSession::duplicateSaveIsLogged()
{
    TestStore store;
    QVERIFY(store.open());
    const MessageSessionData first = fullSession(QStringLiteral("dup"));
    DBSession::saveSession(first);
    // Differs from the first record in nearly every field, so even a partial overwrite by the
    // second save would show in the last comparison.
    MessageSessionData second;
    second.setSessionId(first.getSessionId());
    second.setMaxSeq(7);
    DBSession::saveSession(second);
    QVERIFY(store.log().contains(QStringLiteral(
        "DBSession::saveSession(),ERROR:保存消息区间失败.sessionId=dup，数据库错误:UNIQUE constraint failed")));
    compareStored(DBSession::getSession(first.getSessionId()), first);
}

// An update or delete that matches no row is not an error and logs nothing. The row count of 0
// also shows that updateSession() does not insert a missing record.
void TestDBSession::updateAndDeleteOfMissingId()
{
    TestStore store;
    QVERIFY(store.open());
    DBSession::updateSession(fullSession(QStringLiteral("ghost")));
    DBSession::deleteSession(QStringLiteral("ghost"));
    QCOMPARE(rowCount(), 0);
    QVERIFY(!store.log().contains(QStringLiteral("DBSession")));
}

void TestDBSession::deleteRemovesExactlyItsRow()
{
    TestStore store;
    QVERIFY(store.open());
    // The ids "a" and "a'" differ by just the quote, so a delete that lost it would remove the
    // wrong row.
    for (const QString &id : {QStringLiteral("a"), QStringLiteral("a'"), QStringLiteral("b")})
        DBSession::saveSession(fullSession(id));
    DBSession::deleteSession(QStringLiteral("a'"));
    store.close();
    QVERIFY(store.open());
    QVERIFY(DBSession::getSession(QStringLiteral("a'")).getSessionId().isEmpty());
    QCOMPARE(DBSession::getSession(QStringLiteral("a")).getSessionId(), QStringLiteral("a"));
    QCOMPARE(rowCount(), 2);
}

void TestDBSession::allSessions()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBSession::getAllSessions().isEmpty());
    QHash<QString, MessageSessionData> saved;
    for (int i = 0; i < 5; ++i) {
        MessageSessionData session = fullSession(QStringLiteral("s%1").arg(i));
        // The start number makes otherwise equal records differ, so fields attached to the wrong
        // id are noticed. Records are looked up by id, which leaves the order of getAllSessions()
        // open.
        session.setStartSeq(i);
        DBSession::saveSession(session);
        saved.insert(session.getSessionId(), session);
    }
    store.close();
    QVERIFY(store.open());
    const QList<MessageSessionData> all = DBSession::getAllSessions();
    QCOMPARE(all.size(), saved.size());
    for (const MessageSessionData &session : all) {
        QVERIFY(saved.contains(session.getSessionId()));
        compareStored(session, saved.value(session.getSessionId()));
    }
}

// With the store never opened, reads must give empty results and writes must log an error naming
// the session id. The final check makes sure that none of these calls creates the database file as
// a side effect.
void TestDBSession::failuresBeforeOpen()
{
    TestStore store;
    QVERIFY(DBSession::getAllSessions().isEmpty());
    QVERIFY(DBSession::getSession(QStringLiteral("x")).getSessionId().isEmpty());
    QVERIFY(!DBSession::isSessionExist(QStringLiteral("x")));
    DBSession::saveSession(fullSession(QStringLiteral("x")));
    DBSession::updateSession(fullSession(QStringLiteral("x")));
    DBSession::deleteSession(QStringLiteral("x"));
    const QString log = store.log();
    QVERIFY(log.contains(QStringLiteral("DBSession::saveSession(),ERROR:保存消息区间失败.sessionId=x，数据库错误:")));
    QVERIFY(log.contains(QStringLiteral("DBSession::updateSession(),ERROR:更新消息区间失败.sessionId=x，数据库错误:")));
    QVERIFY(log.contains(QStringLiteral("DBSession::deleteSession(),ERROR:删除区间信息失败.sessionId=x，数据库错误:")));
    QVERIFY(!QFile::exists(store.localPath()));
}

// Supplies main() with a QCoreApplication, so the tests need no display. The moc include below it
// is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDBSession)
#include "tst_dbsession.moc"
