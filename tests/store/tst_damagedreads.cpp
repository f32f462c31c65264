/*
 * Puts one garbage page in the middle of a database file and checks how the store classes behave
 * when a statement runs into it. A test fills the store, closes it, overwrites the page, opens the
 * store again and only then runs the operation, so that the operation meets the damage and not the
 * fill. operationNamed() turns a name from the data table into a callable, and counted() folds
 * rows and success flag into one number. The sound-file test runs the same reads on undamaged
 * files, which shows that -1 comes from the damage and not from an empty table.
 */
#include "core/MessageSessionData.h"
#include "core/MessageVocabulary.h"
#include "store/DBAccess.h"
#include "store/DBAgentMessage.h"
#include "store/DBAgentUncloseSession.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/DBMuc.h"
#include "store/DBSession.h"
#include "store/StoreDamage.h"
#include "store/ThreadManager.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/PageDamage.h"
#include "tests/support/TestStore.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

using namespace MessageRecords;

namespace {

const QString kOwn = QStringLiteral("alice@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
// The range reads find the conversation by this text: the own address followed directly by the
// peer's, with nothing between them.
const QString kKey = kOwn + kBob;
const QString kKeyword = QStringLiteral("needle");

// Enough rows of each table for it to span many pages, so that one garbage
// leaf lies in the middle of every read over it.
constexpr int kConversationRows = 300;
constexpr int kTableRows = 200;
constexpr int kBurnEvery = 3;
constexpr int kFillerRows = 200;
// Larger than a page: its insert needs pages from the free list.
constexpr int kLargeContent = 20000;

// Fills up with x to the given size; a text already that long comes back unchanged. For example
// "needle 7 " has 9 characters, so a size of 300 adds 291.
QString padded(const QString &text, int size)
{
    return text + QString(qMax(0, size - text.size()), QLatin1Char('x'));
}

QList<DBMessageSave> conversationRows()
{
    QList<DBMessageSave> rows;
    for (int seq = 1; seq <= kConversationRows; ++seq) {
        DBMessageSave row = common(QStringLiteral("c%1").arg(seq), 0, seq, kOwn, kBob);
        row.true_content = padded(kKeyword + QStringLiteral(" %1 ").arg(seq), 300);
        row.content = row.true_content;
        // Sequences 3, 6 and so on up to 300 carry the flag: 100 of the 300 rows, the count
        // soundFileReadsWhole() expects from the burn list.
        row.burnFlag = seq % kBurnEvery == 0 ? RowFlag::kBurn : QString();
        rows.append(row);
    }
    return rows;
}

bool fillBatch(DBAccess &db, const QString &sql, const QList<QVariantList> &rows)
{
    return db.execBatch(sql, rows, DB_ERROR_LOG("fill"));
}

// The local file: the conversation, session and room rows, and a free list
// (rows of another conversation written after them and deleted again).
bool fillLocal()
{
    if (!DBMessage::saveMessage(kOwn, conversationRows()))
        return false;
    for (int i = 0; i < kTableRows; ++i) {
        MessageSessionData session;
        session.sessionId = padded(QStringLiteral("alice_peer%1_").arg(i), 60);
        session.maxSeq = i;
        DBSession::saveSession(session);
    }
    DBAccess db;
    QList<QVariantList> rooms;
    QList<QVariantList> filler;
    for (int i = 0; i < kTableRows; ++i)
        rooms.append({kOwn, QStringLiteral("room%1@muc.im.example.invalid").arg(i), padded(QStringLiteral("room"), 100),
                      DBMuc::kRoomStored, DBMuc::kRoomStored});
    for (int i = 0; i < kFillerRows; ++i)
        filler.append({QStringLiteral("f%1").arg(i), QStringLiteral("filler"), QString(1000, QLatin1Char('f'))});
    // The && chain fixes the order: the filler goes in after the conversation, so its rows fill
    // pages of their own, and the delete comes last so that those pages move to the free list.
    // Without them the "free list" case would have no page to damage.
    return fillBatch(db,
                     QStringLiteral("INSERT INTO mucrecord(jid, roomJid, roomName, localExist, isExist) "
                                    "VALUES(?, ?, ?, ?, ?)"),
                     rooms)
        && fillBatch(db, QStringLiteral("INSERT INTO msgrecord(id, unique_jid, content) VALUES(?, ?, ?)"), filler)
        && db.exec(QStringLiteral("DELETE FROM msgrecord WHERE unique_jid = 'filler'"));
}

bool fillAgent()
{
    // The same rows as in the local file, so kKey and the range 1 to 300 serve the agent
    // operations too.
    if (!DBAgentMessage::saveMessage(kOwn, conversationRows()))
        return false;
    QList<QVariantList> sessions;
    for (int i = 0; i < kTableRows; ++i)
        sessions.append({QStringLiteral("KFCNL01_c%1").arg(i), QStringLiteral("c%1").arg(i),
                         padded(QStringLiteral("content"), 200)});
    DBAccess db(DBAccess::Agent);
    return fillBatch(db, QStringLiteral("INSERT INTO uncloseSession(sessionId, uid, content) VALUES(?, ?, ?)"),
                     sessions);
}

// A read (or a write) over the damaged file: the number of items it gave,
// or -1 when it reported a failure.
using Operation = std::function<int()>;

// Gives the number of items when ok is set. A failed read gives -1 only if it handed out nothing;
// one that failed but still returned rows gives -2 minus their number, so 5 leftover rows make -7.
// Comparing with -1 thus also catches a read that passes on the rows it got before the damage.
template <typename Result>
int counted(const Result &result, bool ok)
{
    return ok ? int(result.size()) : (result.isEmpty() ? -1 : -2 - int(result.size()));
}

// Only builds the callable; nothing touches the store until the caller invokes it, which must be
// while the store is open. A name not listed here gives an empty std::function, and calling that
// throws std::bad_function_call.
Operation operationNamed(const QString &name)
{
    if (name == QLatin1String("read states"))
        return [] { bool ok = false; const auto r = DBMessage::getReadStatesInRange(kKey, 1, kConversationRows, &ok); return counted(r, ok); };
    if (name == QLatin1String("burn list"))
        return [] { bool ok = false; const auto r = DBMessage::getBurnedSequencesInRange(kKey, 1, kConversationRows, &ok); return counted(r, ok); };
    if (name == QLatin1String("sequence ids"))
        return [] { bool ok = false; const auto r = DBMessage::getSequenceIdsInRange(kKey, 1, kConversationRows, &ok); return counted(r, ok); };
    if (name == QLatin1String("history page"))
        return [] { bool ok = false; const auto r = DBMessage::getMessagesByJid(kOwn, 0, false, &ok); return counted(r, ok); };
    if (name == QLatin1String("search"))
        return [] { bool ok = false; const auto r = DBMessage::searchMessages(kOwn, kKeyword, MessageTimeRange::WholeHistory, &ok); return counted(r, ok); };
    // This case returns -1 whatever the delete did, so its verdict rests on the damage mark and on
    // the unchanged bytes of the file.
    if (name == QLatin1String("delete"))
        return [] { DBMessage::deleteMessagesBySequenceRange(kKey, 1, kConversationRows); return -1; };
    if (name == QLatin1String("session list"))
        return [] { bool ok = false; const auto r = DBSession::getAllSessions(&ok); return counted(r, ok); };
    if (name == QLatin1String("room list"))
        return [] { bool ok = false; const auto r = DBMuc::getMucRoomList(kOwn, &ok); return counted(r, ok); };
    if (name == QLatin1String("large message"))
        return [] {
            // Sequence 301 and an id of its own, so the row cannot be taken for a copy of one of
            // the 300 already stored.
            DBMessageSave row = common(QStringLiteral("large"), 0, kConversationRows + 1, kOwn, kBob);
            row.content = QString(kLargeContent, QLatin1Char('l'));
            return DBMessage::saveMessage(kOwn, row) ? 1 : -1;
        };
    if (name == QLatin1String("agent read states"))
        return [] { bool ok = false; const auto r = DBAgentMessage::getReadStatesInRange(kKey, 1, kConversationRows, &ok); return counted(r, ok); };
    if (name == QLatin1String("agent rows by range"))
        return [] { bool ok = false; const auto r = DBAgentMessage::getMessagesBySequenceRange(kKey, 1, kConversationRows, &ok); return counted(r, ok); };
    // This read has no success flag, so an empty list stands for failure. That works because
    // fillAgent() stores 200 sessions, and a whole read is never empty.
    if (name == QLatin1String("agent open sessions"))
        return [] { const auto r = DBAgentUncloseSession::getAllSessions(); return r.isEmpty() ? -1 : r.size(); };
    return {};
}

// Sequence 310 lies beyond the filled rows and the large message at 301, so the save is for a new
// message and not a repeated one.
DBMessageSave laterMessage(const QString &id)
{
    DBMessageSave record = common(id, 0, kConversationRows + 10, kOwn, kBob);
    record.content = QStringLiteral("text of ") + id;
    return record;
}

} // namespace

// One garbage page that only a later statement meets: the file is marked
// at the step that meets it, the operation reports a failure instead of the
// rows it read before, and nothing is written into the file after.
class TestDamagedReads : public QObject
{
    Q_OBJECT
private slots:
    void damageMetInTheMiddle_data();
    void damageMetInTheMiddle();
    void soundFileReadsWhole();
    void workerCopyTestMeetsDamage();
};

void TestDamagedReads::damageMetInTheMiddle_data()
{
    QTest::addColumn<bool>("agent");
    QTest::addColumn<QString>("page"); // a b-tree's middle leaf, or "free list"
    QTest::addColumn<QString>("operation");
    const QString table = QStringLiteral("msgrecord");
    const QString index = QStringLiteral("msgrecord_index_uniquejid_sequenceId");
    // (The sequence numbers alone are read from the index, never the table.)
    for (const char *name : {"read states", "burn list", "history page", "search", "delete"})
        QTest::newRow(qPrintable(QStringLiteral("message-table leaf, ") + name)) << false << table << name;
    for (const char *name : {"read states", "burn list", "sequence ids"})
        QTest::newRow(qPrintable(QStringLiteral("index leaf, ") + name)) << false << index << name;
    QTest::newRow("session-table leaf, session list") << false << "message_session" << "session list";
    QTest::newRow("room-table leaf, room list") << false << "mucrecord" << "room list";
    // "free list" names no b-tree: damageMetInTheMiddle() compares the text and takes the page
    // from freeListTrunk() instead of middleLeaf().
    QTest::newRow("free-list page, insert") << false << "free list" << "large message";
    QTest::newRow("agent message leaf, read states") << true << "agentMessage" << "agent read states";
    QTest::newRow("agent message leaf, rows by range") << true << "agentMessage" << "agent rows by range";
    QTest::newRow("agent open-session leaf, session list") << true << "uncloseSession" << "agent open sessions";
}

void TestDamagedReads::damageMetInTheMiddle()
{
    QFETCH(bool, agent);
    QFETCH(QString, page);
    QFETCH(QString, operation);
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(agent ? fillAgent() : fillLocal());
    // Closed before the file is changed from outside: an open connection could go on answering
    // from pages it has cached, and the damage would not be met.
    store.close();
    // The damage mark is looked up by this absolute path, and the log line checked at the end must
    // contain it in the same form.
    const QString path = QFileInfo(agent ? store.agentPath() : store.localPath()).absoluteFilePath();
    const int damaged = page == QLatin1String("free list") ? PageDamage::freeListTrunk(path)
                                                          : PageDamage::middleLeaf(path, page);
    QVERIFY2(damaged > 0, qPrintable(page));
    QVERIFY(damaged != PageDamage::rootPage(path, page)); // the statement's first page is sound
    QVERIFY(PageDamage::overwrite(path, damaged));
    // Taken after the garbage is in place, so any later difference is a write made by the store
    // itself.
    const QByteArray bytes = PageDamage::fileBytes(path);

    // The open reads nothing beyond the schema: the damage is not met yet.
    QVERIFY(store.open());
    QVERIFY(!StoreDamage::isDamaged(path));
    const int result = operationNamed(operation)();
    QCOMPARE(result, -1); // a failure, not the rows read before it
    QVERIFY(StoreDamage::isDamaged(path));

    // Nothing is written after the mark: not the next message (named with
    // its id), not the rows of another table of the file.
    const DBMessageSave later = laterMessage(QStringLiteral("after-mark"));
    QVERIFY(!(agent ? DBAgentMessage::saveMessage(QString(), QList<DBMessageSave> {later})
                    : DBMessage::saveMessage(QString(), later)));
    // These saves are not judged by a return value. If one wrote a row despite the mark, the byte
    // comparison below would show it.
    if (agent) {
        AgentUncloseSessionData session;
        session.sessionId = QStringLiteral("KFCNL01_later");
        DBAgentUncloseSession::saveSession(session);
    } else {
        MessageSessionData session;
        session.sessionId = QStringLiteral("alice_later");
        DBSession::saveSession(session);
    }
    // Closing first ends the store's work on the file, so the comparison sees its final state.
    store.close();
    QCOMPARE(PageDamage::fileBytes(path), bytes);
    // A rollback journal left behind would mean an unfinished transaction, and SQLite would play
    // it back into the file at the next open.
    QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));

    const QString line = (agent ? QStringLiteral("DBManager::openAgentDatabase()") : QStringLiteral("DBManager::openLocalDatabase()"))
        + QStringLiteral(",ERROR:数据库文件已损坏,未打开.file=") + path + QStringLiteral("，数据库错误:");
    const QString log = store.log();
    // Once in total, although the operation and both later saves all deal with the damaged file.
    QCOMPARE(log.count(line), 1);
    // The dot in the pattern does not match a line break, so ERROR, the message id and the
    // database error must stand in the same line.
    QVERIFY2(log.contains(QRegularExpression(QStringLiteral("ERROR.*保存消息失败\\.msgid=") + later.messageid + QStringLiteral("，数据库错误:"))),
             qPrintable(log.right(2000)));
}

// The same reads over the sound file give every row.
void TestDamagedReads::soundFileReadsWhole()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(fillLocal());
    QVERIFY(fillAgent());
    store.close();
    QVERIFY(store.open());
    // 300 / 3 = 100, the rows conversationRows() flags.
    const int burned = kConversationRows / kBurnEvery;
    QCOMPARE(operationNamed(QStringLiteral("read states"))(), kConversationRows);
    QCOMPARE(operationNamed(QStringLiteral("burn list"))(), burned);
    QCOMPARE(operationNamed(QStringLiteral("sequence ids"))(), kConversationRows);
    QCOMPARE(operationNamed(QStringLiteral("history page"))(), kConversationRows);
    QCOMPARE(operationNamed(QStringLiteral("search"))(), kConversationRows);
    QCOMPARE(operationNamed(QStringLiteral("session list"))(), kTableRows);
    QCOMPARE(operationNamed(QStringLiteral("room list"))(), kTableRows);
    QCOMPARE(operationNamed(QStringLiteral("agent read states"))(), kConversationRows);
    QCOMPARE(operationNamed(QStringLiteral("agent rows by range"))(), kConversationRows);
    QCOMPARE(operationNamed(QStringLiteral("agent open sessions"))(), kTableRows);
    // Runs last because it adds a row to the conversation; a count taken after it could differ
    // from 300.
    QCOMPARE(operationNamed(QStringLiteral("large message"))(), 1);
    QVERIFY(!StoreDamage::isDamaged(QFileInfo(store.localPath()).absoluteFilePath()));
}

// The message-save worker's already-stored test meets the garbage leaf: the
// file is marked there, nothing is stored or written after it, and every
// message not stored is named with its id.
void TestDamagedReads::workerCopyTestMeetsDamage()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(fillLocal());
    store.close();
    const QString path = QFileInfo(store.localPath()).absoluteFilePath();
    QVERIFY(PageDamage::overwrite(path, PageDamage::middleLeaf(path, QStringLiteral("msgrecord"))));
    // As in the test above, the bytes to compare with already include the garbage page.
    const QByteArray bytes = PageDamage::fileBytes(path);
    QVERIFY(store.open());

    ThreadManager *worker = ThreadManager::instance();
    // Connected before the first message is queued; a report sent earlier would be missed, and the
    // wait below would run into its timeout.
    QSignalSpy reports(worker, &ThreadManager::messageStored);
    // Built by the same function that filled the file, so each message repeats a stored row and
    // the worker has to look for it among the existing ones.
    const QList<DBMessageSave> copies = conversationRows();
    for (const DBMessageSave &copy : copies)
        worker->queueMessage(kOwn, copy);
    // Waits for one report per queued message, 300 in all, for at most 30 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), copies.size(), 30000);
    // Stopped before the store closes, so that the worker no longer uses the file while its bytes
    // are compared.
    worker->stop();
    QVERIFY(StoreDamage::isDamaged(path));
    store.close();
    QCOMPARE(PageDamage::fileBytes(path), bytes);

    const QString log = store.log();
    QStringList failed;
    for (const QList<QVariant> &report : qAsConst(reports)) {
        const auto saved = report.at(0).value<ThreadManager::SaveReport>();
        // No copy may be stored a second time, whether it was handled before or after the damage
        // was met.
        QVERIFY(saved.outcome != ThreadManager::SaveOutcome::Stored);
        if (saved.outcome == ThreadManager::SaveOutcome::Failed)
            failed << saved.record.messageid;
    }
    // Without at least one failed message the loop below would check nothing and still pass.
    QVERIFY(!failed.isEmpty());
    // The full-width comma after the id matters: without it the line for c10 would also satisfy
    // the search for c1.
    for (const QString &id : qAsConst(failed))
        QVERIFY2(log.contains(QStringLiteral("保存消息失败.msgid=") + id + QStringLiteral("，")), qPrintable(id));
    QCOMPARE(log.count(QStringLiteral(",ERROR:数据库文件已损坏,未打开.file=") + path), 1);
}

QTEST_MAIN(TestDamagedReads)
#include "tst_damagedreads.moc"
