#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/TestStore.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>

using namespace MessageRecords;

namespace {

const QString kOwn = QStringLiteral("alice@im.example.invalid");
const QString kOther = QStringLiteral("dave@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kOtherConnection = QStringLiteral("other-writer");
constexpr int kPage = MessageTable::kPageSize;

} // namespace

// The pages of getMessagesByJid continue by row key while the data stays
// as it was; whatever changes in between (rows of this connection or of
// another one, delete marks, deletes at the end that free row ids for
// reuse), every page equals the offset query run at that moment.
class TestMessagePaging : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pagesEqualOffsetQuery_data();
    void pagesEqualOffsetQuery();

private:
    // The page at offset as the plain offset query gives it now, read on
    // another connection.
    QStringList referencePage(int offset);
    void insertRows(const QString &prefix, int count, bool otherConnection);
    void changeSomething(QRandomGenerator &random);

    std::unique_ptr<TestStore> m_store;
    QSqlDatabase m_other;
    int m_inserted = 0;
};

void TestMessagePaging::init()
{
    m_store.reset(new TestStore);
    QVERIFY(m_store->open());
    m_other = m_store->openOtherConnection(kOtherConnection);
    QVERIFY(m_other.isOpen());
    m_inserted = 0;
    insertRows(QStringLiteral("base"), 3 * kPage + 300, false);
}

void TestMessagePaging::cleanup()
{
    TestStore::closeConnection(m_other);
    m_store.reset();
}

QStringList TestMessagePaging::referencePage(int offset)
{
    QSqlQuery query(m_other);
    query.prepare(QStringLiteral("SELECT id FROM msgrecord WHERE jid = ? AND readed IS NOT 3 ORDER BY rowid "
                                 "LIMIT %1 OFFSET ?")
                      .arg(kPage));
    query.addBindValue(kOwn);
    query.addBindValue(offset);
    query.exec();
    QStringList ids;
    while (query.next())
        ids.append(query.value(0).toString());
    return ids;
}

void TestMessagePaging::insertRows(const QString &prefix, int count, bool otherConnection)
{
    QList<DBMessageSave> rows;
    for (int i = 0; i < count; ++i) {
        const int n = m_inserted++;
        // Every fifth row another user's, interleaved with the user's rows.
        rows.append(common(QStringLiteral("%1-%2").arg(prefix).arg(n), 0, n, n % 5 == 0 ? kOther : kOwn, kBob));
        rows.last().jid = n % 5 == 0 ? kOther : kOwn;
    }
    if (!otherConnection) {
        QVERIFY(DBMessage::saveMessage(kOwn, rows));
        return;
    }
    for (const DBMessageSave &row : rows)
        QVERIFY(TestStore::exec(m_other, QStringLiteral("INSERT INTO msgrecord(id, jid, unique_jid, readed) VALUES(?, ?, ?, 0)"),
                                {row.id, row.jid, row.unique_jid}));
}

void TestMessagePaging::changeSomething(QRandomGenerator &random)
{
    const QSqlDatabase own = DBManager::localDatabase();
    switch (random.bounded(7)) {
    case 0: // rows of this connection
        insertRows(QStringLiteral("own"), 1 + random.bounded(40), false);
        break;
    case 1: // rows of another connection (another part of the host)
        insertRows(QStringLiteral("other"), 1 + random.bounded(40), true);
        break;
    case 2: { // delete marks of a few random rows
        QStringList ids;
        QSqlQuery query(m_other);
        query.exec(QStringLiteral("SELECT id FROM msgrecord ORDER BY random() LIMIT %1").arg(1 + random.bounded(30)));
        while (query.next())
            ids.append(query.value(0).toString());
        DBMessage::updateMessagesDeletedByIds(ids);
        break;
    }
    case 3: // the last rows deleted by another connection: their row ids are free again
        QVERIFY(TestStore::exec(m_other, QStringLiteral("DELETE FROM msgrecord WHERE rowid > (SELECT max(rowid) FROM "
                                                        "msgrecord) - ?"),
                                {1 + random.bounded(50)}));
        break;
    case 4: // the last rows deleted on this connection
        QVERIFY(TestStore::exec(own, QStringLiteral("DELETE FROM msgrecord WHERE rowid > (SELECT max(rowid) FROM "
                                                    "msgrecord) - ?"),
                                {1 + random.bounded(50)}));
        break;
    case 5: // rows in the middle deleted by another connection
        QVERIFY(TestStore::exec(m_other, QStringLiteral("DELETE FROM msgrecord WHERE rowid % 97 = ?"),
                                {random.bounded(97)}));
        break;
    default: // nothing changes
        break;
    }
}

void TestMessagePaging::pagesEqualOffsetQuery_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("changeEvery"); // change the data before about one page in this many
    QTest::newRow("unchanged walks") << 1u << 0;
    QTest::newRow("changes between most pages") << 2u << 1;
    QTest::newRow("changes now and then") << 3u << 3;
    QTest::newRow("other seed") << 4u << 2;
}

void TestMessagePaging::pagesEqualOffsetQuery()
{
    QFETCH(quint32, seed);
    QFETCH(int, changeEvery);
    QRandomGenerator random(seed);
    for (int walk = 0; walk < 12; ++walk) {
        // Walks start at 0 or at an offset seen before or not page-aligned.
        int offset = walk % 3 == 0 ? 0 : (walk % 3 == 1 ? kPage : random.bounded(2 * kPage));
        for (int step = 0; step < 6; ++step) {
            if (changeEvery > 0 && random.bounded(changeEvery) == 0)
                changeSomething(random);
            const QStringList page = idsOf(DBMessage::getMessagesByJid(kOwn, offset, false));
            QCOMPARE(page, referencePage(offset));
            if (page.isEmpty())
                break;
            offset += page.size();
        }
    }
    // The whole list still agrees after everything, also read again from the start.
    QStringList all;
    for (int offset = 0;; offset += kPage) {
        const QStringList page = idsOf(DBMessage::getMessagesByJid(kOwn, offset, false));
        QCOMPARE(page, referencePage(offset));
        all += page;
        if (page.size() < kPage)
            break;
    }
    QCOMPARE(all, idsOf(DBMessage::getMessagesByJid(kOwn, 0, true)));
}

QTEST_GUILESS_MAIN(TestMessagePaging)
#include "tst_messagepaging.moc"
