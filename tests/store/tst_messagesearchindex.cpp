#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/MessageSearchIndex.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/TestFileIo.h"
#include "tests/support/TestStore.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <sys/stat.h>

using namespace MessageRecords;

namespace {

const QString kOwn = QStringLiteral("alice@im.example.invalid");
const QString kOtherUser = QStringLiteral("dave@im.example.invalid");
const QStringList kPeers {QStringLiteral("bob@im.example.invalid"), QStringLiteral("carol@im.example.invalid"),
                          QStringLiteral("room1@muc.im.example.invalid")};
const QString kOtherConnection = QStringLiteral("other-writer");

// Pieces of texts, senders and extension values: letter cases, CJK, the
// LIKE characters, the escape character, quotes and blanks.
const QStringList kWords {"hello", "Hello", "HELLO", "world", "你好世界", "世界", "50%", "500", "a_c", "abc",
                          "x!y", "say \"hi\"", "lo wo", "äöü", "ÄÖÜ", "report.pdf", "needle", "%%%", "___",
                          "!!!", "Bob", "naïve", "日本語テキスト"};
const QStringList kSenders {"Bob", "Alice Smith", "世界和平", "%%%", "", "hello"};
const QStringList kKeywords {"hello", "HeLLo", "ell", "world", "你好世", "世界", "50%", "a_c", "x!y", "\"hi\"",
                             "Bob", "Alice Smith", "ab", "", "%%%", "___", "!!!", "zzz-none", "lo wo", "äöü",
                             "ÄÖÜ", "report", "needle", "o w", "世界和平", "テキス", "!", "%"};

QDateTime g_now;
QDateTime fixedNow()
{
    return g_now;
}

QStringList sortedIds(const QVector<DBMessageSave> &rows)
{
    QStringList ids = idsOf(rows);
    ids.sort();
    return ids;
}

} // namespace

// Every keyword search gives the same rows through the full-text index as
// through the scan, on the same rows, also after the writes that change the
// indexed columns, deletes, rows of another connection, reused row ids, a
// reopen and a deleted index file.
class TestMessageSearchIndex : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void matchQuery_data();
    void matchQuery();
    void indexAndScanAgree();
    void storedSchemaUntouched();
    void failingIndexDroppedAndRebuilt_data();
    void failingIndexDroppedAndRebuilt();
    void messageTableDamageMetByIndexMarksMainFile();

private:
    DBMessageSave randomRow(QRandomGenerator &random, const QString &prefix);
    QString randomText(QRandomGenerator &random, int words);
    void insertRows(QRandomGenerator &random, int count, bool otherConnection);
    // Every search, every keyword, two ranges: the index and the scan agree.
    void compareAll(const char *after);

    std::unique_ptr<TestStore> m_store;
    QSqlDatabase m_other;
    int m_inserted = 0;
};

void TestMessageSearchIndex::initTestCase()
{
    g_now = QDateTime(QDate(2015, 3, 15), QTime(10, 0));
    MessageTimeRange::setClock(fixedNow);
}

void TestMessageSearchIndex::cleanupTestCase()
{
    MessageTimeRange::setClock(nullptr);
}

void TestMessageSearchIndex::init()
{
    MessageSearchIndex::setEnabled(true);
    m_store.reset(new TestStore);
    QVERIFY(m_store->open());
    m_other = m_store->openOtherConnection(kOtherConnection);
    QVERIFY(m_other.isOpen());
    m_inserted = 0;
}

void TestMessageSearchIndex::cleanup()
{
    MessageSearchIndex::setEnabled(true);
    TestStore::closeConnection(m_other);
    m_store.reset();
}

void TestMessageSearchIndex::matchQuery_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("match");
    QTest::newRow("word") << "hello" << "\"hello\"";
    QTest::newRow("three characters") << "abc" << "\"abc\"";
    QTest::newRow("two characters scan") << "ab" << "";
    QTest::newRow("two CJK characters scan") << "世界" << "";
    QTest::newRow("three CJK characters") << "你好世" << "\"你好世\"";
    QTest::newRow("LIKE characters literal") << "5%_!" << "\"5%_!\"";
    QTest::newRow("quotes doubled") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
    QTest::newRow("empty scan") << "" << "";
    QTest::newRow("surrogate pairs count once") << QString::fromUtf8("😀😀") << "";
}

void TestMessageSearchIndex::matchQuery()
{
    QFETCH(QString, keyword);
    QFETCH(QString, match);
    QCOMPARE(MessageSearchIndex::matchQuery(MessageTable::keywordPattern(keyword)), match);
    // A pattern's wildcards end the literal runs; the longest run is asked for.
    QCOMPARE(MessageSearchIndex::matchQuery(QStringLiteral("%ab_cdef%gh%")), QStringLiteral("\"cdef\""));
    QCOMPARE(MessageSearchIndex::matchQuery(QStringLiteral("%a!%b%")), QStringLiteral("\"a%b\""));
}

QString TestMessageSearchIndex::randomText(QRandomGenerator &random, int words)
{
    QStringList parts;
    for (int i = 0; i < words; ++i)
        parts.append(kWords.at(random.bounded(kWords.size())));
    return parts.join(random.bounded(3) == 0 ? QString() : QStringLiteral(" "));
}

DBMessageSave TestMessageSearchIndex::randomRow(QRandomGenerator &random, const QString &prefix)
{
    const int n = m_inserted++;
    const QString peer = kPeers.at(random.bounded(kPeers.size()));
    const QString own = random.bounded(6) == 0 ? kOtherUser : kOwn;
    DBMessageSave row = common(QStringLiteral("%1-%2").arg(prefix).arg(n), 0, n, own, peer);
    row.jid = own;
    row.message_flag = peer.contains(QLatin1String("muc")) ? QStringLiteral("G") : QStringLiteral("F");
    row.true_content = random.bounded(8) == 0 ? QString() : randomText(random, 1 + random.bounded(4));
    row.sender = kSenders.at(random.bounded(kSenders.size()));
    row.readed = random.bounded(7) == 0 ? 3 : random.bounded(2);
    row.time = g_now.addDays(-random.bounded(20)).addSecs(-random.bounded(86400)).toString("yyyy-MM-dd hh:mm:ss");
    // File messages keep a file name in extension1 and its size in extension2.
    if (random.bounded(3) == 0) {
        row.message_type = 1;
        row.fileName = randomText(random, 1 + random.bounded(2));
        row.fileSize = random.bounded(2) == 0 ? QString() : QStringLiteral("1024");
        row.fileId = QStringLiteral("file-%1").arg(n);
    }
    return row;
}

void TestMessageSearchIndex::insertRows(QRandomGenerator &random, int count, bool otherConnection)
{
    QList<DBMessageSave> rows;
    for (int i = 0; i < count; ++i)
        rows.append(randomRow(random, otherConnection ? QStringLiteral("other") : QStringLiteral("own")));
    if (!otherConnection) {
        QVERIFY(DBMessage::saveMessage(kOwn, rows));
        return;
    }
    for (const DBMessageSave &row : rows) {
        const MessageDAO flat = messageRowFromMessage(row, ExtensionRule::Full);
        QVERIFY(TestStore::exec(m_other, messageInsertSql(QStringLiteral("msgrecord")), messageInsertValues(flat)));
    }
}

void TestMessageSearchIndex::compareAll(const char *after)
{
    QStringList contacts = kPeers;
    contacts.append(QStringLiteral("nobody@im.example.invalid"));
    for (const QString &keyword : kKeywords) {
        for (int range : {0, 1}) {
            const auto both = [&](const char *search, auto run) {
                MessageSearchIndex::setEnabled(false);
                const QStringList scanned = sortedIds(run());
                MessageSearchIndex::setEnabled(true);
                const QStringList indexed = sortedIds(run());
                if (indexed != scanned)
                    qWarning("%s, %s, keyword \"%s\", range %d: index %lld rows, scan %lld rows", after, search,
                             qPrintable(keyword), range, qlonglong(indexed.size()), qlonglong(scanned.size()));
                QCOMPARE(indexed, scanned);
            };
            both("searchMessages", [&] { return DBMessage::searchMessages(kOwn, keyword, range); });
            both("searchMessagesByFlag", [&] { return DBMessage::searchMessagesByFlag(kOwn, "G", keyword, range); });
            both("searchSessionMessages",
                 [&] { return DBMessage::searchSessionMessages(kOwn, kPeers.first(), keyword, range); });
            both("searchContactsMessages",
                 [&] { return DBMessage::searchContactsMessages(kOwn, contacts, keyword, range); });
            if (QTest::currentTestFailed())
                return;
        }
    }
}

void TestMessageSearchIndex::indexAndScanAgree()
{
    QRandomGenerator random(27);
    insertRows(random, 1500, false);
    insertRows(random, 200, true);
    compareAll("first build");
    QVERIFY(QFile::exists(MessageSearchIndex::filePath(DBManager::localDatabase())));
    if (QTest::currentTestFailed())
        return;

    // Writes of this store that change the indexed columns.
    for (int i = 0; i < 60; ++i) {
        const QString key = kOwn + kPeers.at(i % kPeers.size());
        const qint64 seq = random.bounded(m_inserted);
        switch (i % 6) {
        case 0:
            DBMessage::updateMessageExtension1(key, seq, randomText(random, 2));
            break;
        case 1:
            DBMessage::updateMessageRecalled(key, seq, QStringLiteral("recalled"));
            break;
        case 2:
            DBMessage::updateMessageFileState(QStringLiteral("msg-own-%1").arg(seq), true, "needle.txt", false);
            break;
        case 3:
            DBMessage::updateMessageExtension1ByExtension2(key, "1024", randomText(random, 1));
            break;
        case 4:
            DBMessage::deleteMessagesByIds(key, {QStringLiteral("own-%1").arg(seq)});
            break;
        default:
            DBMessage::deleteMessageBySequence(key, QString::number(seq));
            break;
        }
    }
    compareAll("updates and deletes");
    if (QTest::currentTestFailed())
        return;

    // The last rows deleted, by this store and by another connection, and
    // new rows taking their row ids.
    QVERIFY(TestStore::exec(DBManager::localDatabase(),
                            "DELETE FROM msgrecord WHERE rowid > (SELECT max(rowid) FROM msgrecord) - 40"));
    insertRows(random, 30, false);
    QVERIFY(TestStore::exec(m_other, "DELETE FROM msgrecord WHERE rowid > (SELECT max(rowid) FROM msgrecord) - 50"));
    insertRows(random, 20, true);
    insertRows(random, 20, false);
    compareAll("row ids reused");
    if (QTest::currentTestFailed())
        return;

    // Deletes by flag and range; rows in the middle deleted by another connection.
    QVERIFY(DBMessage::deleteMessagesByFlag("F", 1));
    QVERIFY(TestStore::exec(m_other, "DELETE FROM msgrecord WHERE rowid % 7 = 3"));
    insertRows(random, 100, false);
    compareAll("deletes by flag");
    if (QTest::currentTestFailed())
        return;

    // Closed and opened again: the index file is kept and brought up to date.
    m_store->close();
    insertRows(random, 50, true);
    QVERIFY(m_store->open());
    compareAll("reopened");
    if (QTest::currentTestFailed())
        return;

    // The index file deleted: built again at the next search.
    MessageSearchIndex::drop(DBManager::localDatabase());
    QVERIFY(!QFile::exists(MessageSearchIndex::filePath(DBManager::localDatabase())));
    insertRows(random, 50, false);
    compareAll("index dropped");
    QVERIFY(QFile::exists(MessageSearchIndex::filePath(DBManager::localDatabase())));

    // A damaged index file is dropped and built again; the searches still agree.
    m_store->close();
    {
        QFile damaged(MessageSearchIndex::filePath(m_other));
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray(4096, 'x'));
    }
    QVERIFY(m_store->open());
    compareAll("damaged index file");
}

void TestMessageSearchIndex::storedSchemaUntouched()
{
    QRandomGenerator random(5);
    insertRows(random, 50, false);
    const QStringList before = TestStore::schemaSnapshot(DBManager::localDatabase());
    QVERIFY(!DBMessage::searchMessages(kOwn, "hello", 0).isEmpty());
    DBMessage::updateMessageExtension1(kOwn + kPeers.first(), 1, "hello again");
    QCOMPARE(TestStore::schemaSnapshot(DBManager::localDatabase()), before);
    QCOMPARE(TestStore::schemaSnapshot(m_other), before);
}

namespace {

// Every leaf of the index's data table but the first (which holds its
// structure record) overwritten: the update finds nothing to do, only the
// MATCH read meets the damage.
bool damageIndexLeaves(const QString &path)
{
    const QList<int> leaves = TestStore::leafPages(path, QStringLiteral("words_data"));
    return leaves.size() >= 2 && TestStore::overwritePages(path, leaves.mid(1));
}

const QString kDroppedLine = QStringLiteral("MessageSearchIndex::drop(),ERROR:搜索索引不可用,已删除.file=");
const QString kDamagedLine = QStringLiteral("DBManager::openLocalDatabase(),ERROR:数据库文件已损坏,未打开.file=");

} // namespace

void TestMessageSearchIndex::failingIndexDroppedAndRebuilt_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("garbage header") << "header";
    QTest::newRow("not a database") << "text";
    QTest::newRow("damage met only by the MATCH read") << "leaves";
    QTest::newRow("link to a file outside the folder") << "link";
    QTest::newRow("pipe") << "fifo";
}

// An index file that cannot be attached, whose MATCH read meets damage, or
// that is no file of its own is dropped with its line; the search answers
// as the scan does, the main file is not marked, and the next search
// builds the index again and answers from it.
void TestMessageSearchIndex::failingIndexDroppedAndRebuilt()
{
    QFETCH(QString, form);
    QRandomGenerator random(44);
    insertRows(random, 1500, false);
    const QString keyword = QStringLiteral("hello");
    const auto search = [&] { return sortedIds(DBMessage::searchMessages(kOwn, keyword, 0)); };
    MessageSearchIndex::setEnabled(false);
    const QStringList scanned = search();
    MessageSearchIndex::setEnabled(true);
    QVERIFY(!scanned.isEmpty());
    QCOMPARE(search(), scanned); // builds the index
    const QString path = MessageSearchIndex::filePath(DBManager::localDatabase());
    QVERIFY(QFileInfo(path).isFile());
    m_store->close();

    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("elsewhere.db"));
    QFile file(path);
    if (form == QLatin1String("header")) {
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(QByteArray(100, 'g')), qint64(100));
    } else if (form == QLatin1String("text")) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("no index here\n").repeated(300));
    } else if (form == QLatin1String("leaves")) {
        QVERIFY(damageIndexLeaves(path));
    } else {
        QVERIFY(QFile::rename(path, target)); // a sound index file, but not the folder's
        if (form == QLatin1String("link"))
            QVERIFY(QFile::link(target, path));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    file.close();
    const QByteArray targetBytes = TestFileIo::read(target);
    QVERIFY(m_store->open());

    const QString dropped = kDroppedLine + path + QStringLiteral("，数据库错误:");
    QCOMPARE(search(), scanned);
    QCOMPARE(m_store->log().count(dropped), 1);
    // A damaged file is gone until the next search; an entry that is no
    // file of its own is replaced by one at once.
    const bool replaced = form == QLatin1String("link") || form == QLatin1String("fifo");
    QCOMPARE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink(), replaced);
    if (form == QLatin1String("leaves"))
        QVERIFY(!m_store->log().contains(QStringLiteral("更新搜索索引失败")));

    // Built again, as a file of its own in the folder, and searched through.
    QCOMPARE(search(), scanned);
    QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    const QString rows = TestStore::scalar(DBManager::localDatabase(), "SELECT count(*) FROM msgrecord").toString();
    QCOMPARE(TestStore::rowsInFile(path, "SELECT count(*) FROM words"), QStringList {rows});
    QCOMPARE(TestStore::rowsInFile(path, "SELECT rowkey FROM mark"),
             QStringList {TestStore::scalar(DBManager::localDatabase(), "SELECT max(rowid) FROM msgrecord").toString()});
    insertRows(random, 20, false);
    MessageSearchIndex::setEnabled(false);
    const QStringList scannedAfter = search();
    MessageSearchIndex::setEnabled(true);
    QCOMPARE(search(), scannedAfter);
    QCOMPARE(m_store->log().count(dropped), 1);

    // The main file was never marked for the index.
    QVERIFY(!m_store->log().contains(kDamagedLine));
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    QCOMPARE(TestFileIo::read(target), targetBytes); // what a link pointed to is not the index's
}

// Damage of msgrecord that the index meets while it reads the rows in is
// the main file's: that file is marked (its line once), the index is not
// taken for the damaged one.
void TestMessageSearchIndex::messageTableDamageMetByIndexMarksMainFile()
{
    QRandomGenerator random(45);
    insertRows(random, 1500, false);
    m_store->close();
    const QList<int> leaves = TestStore::leafPages(m_store->localPath(), QStringLiteral("msgrecord"));
    QVERIFY(leaves.size() >= 3);
    QVERIFY(TestStore::overwritePages(m_store->localPath(), {leaves.at(leaves.size() / 2)}));
    QVERIFY(m_store->open());
    DBMessage::searchMessages(kOwn, QStringLiteral("hello"), 0); // builds the index
    const QString log = m_store->log();
    QCOMPARE(log.count(kDamagedLine + QFileInfo(m_store->localPath()).absoluteFilePath()), 1);
    QVERIFY2(!log.contains(kDroppedLine), qPrintable(log));
}

QTEST_GUILESS_MAIN(TestMessageSearchIndex)
#include "tst_messagesearchindex.moc"
