/*
 * Tests how an account's two database files, localData.db and agentData.db, are created, opened,
 * replaced, closed, probed and refused. The tests work on real files in the folders of a TestStore
 * and prepare them by damaging them, taking away write permission or placing other entries beside
 * them. Then they open and save through DBManager, DBMessage or DBAgentMessage and compare
 * results, log lines and file contents. A message handler installed for the whole run collects the
 * warnings of Qt's SQL module in g_sqlWarnings, which is emptied before each test, so that a test
 * can require that its connections were replaced or removed without complaint.
 */
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "platform/PlatformPaths.h"
#include "store/DBAccess.h"
#include "store/DBAgentMessage.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/ThreadManager.h"
#include "tests/support/PageDamage.h"
#include "tests/support/TestStore.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Warnings Qt's SQL module writes while connections are replaced or removed.
QStringList g_sqlWarnings;
// The handler that was active before; recordSqlWarnings passes messages on to it, and
// cleanupTestCase puts it back.
QtMessageHandler g_previousHandler = nullptr;

// Keeps only warnings that start with QSqlDatabasePrivate, the prefix Qt uses when, for example, a
// connection is removed while still in use. The message is passed on in any case, so that the test
// output stays complete.
void recordSqlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QSqlDatabasePrivate")))
        g_sqlWarnings << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Hidden entries are included and the list is sorted by name, so two lists can be compared
// directly. Pipes and dangling links are not listed, because QDir::System is not asked for;
// sessionEntryOfOlderBuildLeftAlone checks those entries one by one.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Overwrites the page that holds the root of table with bytes that are no b-tree page.
bool damageTablePage(const QString &path, const QString &table)
{
    // Page 1 of an SQLite file holds the file header, so only page 2 or higher may be overwritten
    // here. That way the file still looks like a database and only the table is damaged. A lower
    // number returns false with nothing written.
    const int page = PageDamage::rootPage(path, table);
    return page >= 2 && PageDamage::overwrite(path, page);
}

// Rows enough for the message table of the file to span many pages.
constexpr int kFillRows = 300;

// Writes through the currently open connection, so the matching database must be open. 300 rows of
// 200 characters make 60,000 characters of content, about 15 pages of the usual 4096 bytes. The
// function reports no result; the healthy case of damagedFileNamedWhereMet proves the rows by
// counting them.
void fillMessageTable(bool agent)
{
    DBAccess db(agent ? DBAccess::Agent : DBAccess::Local);
    const QString table = agent ? QStringLiteral("agentMessage") : QStringLiteral("msgrecord");
    QList<QVariantList> rows;
    for (int i = 0; i < kFillRows; ++i)
        rows.append({QStringLiteral("row%1").arg(i), QString(200, QLatin1Char('x'))});
    db.execBatch(QStringLiteral("INSERT INTO ") + table + QStringLiteral("(id, content) VALUES(?, ?)"), rows,
                 DB_ERROR_LOG("fill"));
}

QByteArray fileBytes(const QString &path)
{
    return PageDamage::fileBytes(path);
}

// Damages the database file at path in one of the ways a file gets damaged.
bool damageFile(const QString &path, const QString &form, const QString &messageTable = QString())
{
    // The form is a text that also serves as the name of a test row. A text that matches none of
    // the forms falls through to the last line and returns false, so a mistyped form fails the
    // calling test.
    if (form == QLatin1String("garbage pages on the message table"))
        return damageTablePage(path, messageTable);
    // An SQLite file starts with a header of 100 bytes. A file shorter than that is rejected
    // before anything is changed.
    constexpr int kHeaderSize = 100;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() < kHeaderSize)
        return false;
    // The header survives and still describes the full size, while the pages of the second half
    // are gone.
    if (form == QLatin1String("cut in half"))
        return file.resize(file.size() / 2);
    // Reading the header moved the position to 100, so it has to go back to 0 before the
    // overwrite. The rest of the file stays intact.
    if (form == QLatin1String("garbage header"))
        return file.seek(0) && file.write(QByteArray(kHeaderSize, 'g')) == kHeaderSize;
    if (form == QLatin1String("not a database")) {
        // The line has 35 characters, so the file becomes 7000 bytes of plain text. Shrinking the
        // file to 0 also moves the position back to the start, so no seek is needed.
        const QByteArray text = QByteArray("a text file where the database was\n").repeated(200);
        return file.resize(0) && file.write(text) == text.size();
    }
    // The healthy form changes nothing and serves as the control case.
    return form == QLatin1String("healthy");
}

// Gives both files one call, so that a test can run for either. For the local file the last
// argument asks for the full schema, with which a missing folder and file are created; without it
// they are not, as openWithoutFullSchema shows.
bool openFile(bool agent, const TestStore &store)
{
    return agent ? DBManager::openAgentDatabase(store.account(), store.dataFolder())
                 : DBManager::openLocalDatabase(store.account(), store.dataFolder(), true);
}

// Uses the same text as id and messageid, so that a test can find the message in the log by the id
// it passed in.
DBMessageSave message(const QString &id)
{
    DBMessageSave record;
    record.id = id;
    record.messageid = id;
    record.unique_jid = QStringLiteral("alice_bob");
    record.content = QStringLiteral("text of ") + id;
    return record;
}

} // namespace

// Opening, closing and probing the account's database files.
class TestDBManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void accessBeforeOpenFails();
    void fullOpenCreatesFolderAndFiles();
    void openWithoutFullSchema();
    void emptyDataFolderUsesFilesFolder();
    void unsafeAccountRejected_data();
    void unsafeAccountRejected();
    void reopenReplacesConnection();
    void closeClearsContext();
    void writeCloseReopen();
    void integrityProbe_data();
    void integrityProbe();
    void integrityProbeRemovesLeftRow();
    void damagedFileNamedWhereMet_data();
    void damagedFileNamedWhereMet();
    void workerMeetingDamageMarksFile();
    void missingIndexesAddedAtOpen_data();
    void missingIndexesAddedAtOpen();
    void readOnlyStoreRefused_data();
    void readOnlyStoreRefused();
    void sessionEntryOfOlderBuildLeftAlone_data();
    void sessionEntryOfOlderBuildLeftAlone();
    void messagesNotStoredAreNamed();
    void legacyDatabase_data();
    void legacyDatabase();
    void quoting_data();
    void quoting();
    void probesBindNames();
};

void TestDBManager::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(recordSqlWarnings);
}

// Qt Test calls this before each test function and each data row, so a warning left by one test
// cannot fail the next.
void TestDBManager::init()
{
    g_sqlWarnings.clear();
}

void TestDBManager::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
}

// Without an open database the accessors return invalid connections, and a statement fails instead
// of opening something by itself. The last check makes sure that not even the data folder was
// created.
void TestDBManager::accessBeforeOpenFails()
{
    TestStore store;
    QVERIFY(!DBManager::localDatabase().isValid());
    QVERIFY(!DBManager::agentDatabase().isValid());
    DBAccess access;
    QVERIFY(!access.exec(QStringLiteral("SELECT 1")));
    QVERIFY(!access.next());
    QVERIFY(!QFileInfo::exists(store.dataFolder()));
}

void TestDBManager::fullOpenCreatesFolderAndFiles()
{
    TestStore store;
    QVERIFY(!QFileInfo::exists(store.accountFolder()));
    QVERIFY(DBManager::openLocalDatabase(store.account(), store.dataFolder(), true));
    QVERIFY(DBManager::openAgentDatabase(store.account(), store.dataFolder()));
    QVERIFY(QFileInfo(store.localPath()).isFile());
    QVERIFY(QFileInfo(store.agentPath()).isFile());
    CommonData *context = store.context().data();
    QVERIFY(context->getLocalDatabase() && context->getLocalDatabase()->isOpen());
    QVERIFY(context->getAgentDatabase() && context->getAgentDatabase()->isOpen());
    QCOMPARE(context->getLocalDatabase()->connectionName(), QStringLiteral("TavrinIM"));
    QCOMPARE(context->getAgentDatabase()->connectionName(), QStringLiteral("TavrinIMAgent"));
    QCOMPARE(DBManager::localDatabase().databaseName(), QFileInfo(store.localPath()).absoluteFilePath());
    // SQLite reports 0 for synchronous OFF and 1 for NORMAL. The two files are expected to differ:
    // the local one does not wait for the disk, the agent one does at the critical moments.
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("PRAGMA synchronous")).toInt(), 0);
    QCOMPARE(TestStore::scalar(DBManager::agentDatabase(), QStringLiteral("PRAGMA synchronous")).toInt(), 1);
}

// Goes through three states of the disk: nothing there, only the folder there, and an empty file
// there. Only the last one may open.
void TestDBManager::openWithoutFullSchema()
{
    TestStore store;
    // Nothing there: false, nothing created, the context points to the unopened connection.
    QVERIFY(!DBManager::openLocalDatabase(store.account(), store.dataFolder(), false));
    QVERIFY(!QFileInfo::exists(store.dataFolder()));
    QSqlDatabase *held = store.context().data()->getLocalDatabase();
    QVERIFY(held && held->isValid() && !held->isOpen());
    QVERIFY(!DBAccess().exec(QStringLiteral("SELECT 1")));
    // The folder alone is not enough either.
    QVERIFY(QDir().mkpath(store.accountFolder()));
    QVERIFY(!DBManager::openLocalDatabase(store.account(), store.dataFolder(), false));
    QVERIFY(!QFileInfo::exists(store.localPath()));
    // An existing empty file opens and gets loginInfo alone.
    QFile file(store.localPath());
    // Opening for writing creates a file of zero bytes, which SQLite accepts as an empty database.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(DBManager::openLocalDatabase(store.account(), store.dataFolder(), false));
    QCOMPARE(TestStore::schemaNames(DBManager::localDatabase(), QStringLiteral("table")), QStringList(QStringLiteral("loginInfo")));
    QVERIFY(g_sqlWarnings.isEmpty());
}

void TestDBManager::emptyDataFolderUsesFilesFolder()
{
    TestStore store;
    QTemporaryDir documents;
    PlatformPaths::setDocumentsLocation(documents.path());
    // The results are kept in variables and checked only after the documents location is set back.
    // QVERIFY leaves the function when it fails, and the changed location would then stay in force
    // for the tests that follow.
    const bool local = DBManager::openLocalDatabase(store.account(), QString(), true);
    const bool agent = DBManager::openAgentDatabase(store.account(), QString());
    PlatformPaths::setDocumentsLocation(QString());
    QVERIFY(local && agent);
    // An empty data folder means a fixed folder below the documents location, with the account
    // name as the last part.
    const QString folder = documents.path() + QStringLiteral("/TavrinImFiles/") + store.account();
    QCOMPARE(DBManager::localDatabase().databaseName(), QFileInfo(folder + QStringLiteral("/localData.db")).absoluteFilePath());
    QCOMPARE(DBManager::agentDatabase().databaseName(), QFileInfo(folder + QStringLiteral("/agentData.db")).absoluteFilePath());
    QVERIFY(QFileInfo(folder + QStringLiteral("/localData.db")).isFile());
}

// Account names that must not become a folder name: empty, the two dot names, and names holding a
// separator, a colon or a NUL character. Backslash and colon are refused here too, although they
// are ordinary characters in Unix file names.
void TestDBManager::unsafeAccountRejected_data()
{
    QTest::addColumn<QString>("account");
    QTest::newRow("empty") << QString();
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("slash") << QStringLiteral("../outside");
    QTest::newRow("absolute") << QStringLiteral("/tmp");
    QTest::newRow("backslash") << QStringLiteral("..\\outside");
    QTest::newRow("colon") << QStringLiteral("C:outside");
    // The length of 3 is given because the conversion would otherwise stop at the NUL and yield
    // just "a".
    QTest::newRow("nul") << QString::fromUtf16(u"a\u0000b", 3);
}

void TestDBManager::unsafeAccountRejected()
{
    QFETCH(QString, account);
    TestStore store;
    QVERIFY(store.open()); // a good account first: the failed open must still replace it
    // The parent is listed as well, since ../outside would end up beside the data folder and not
    // in it.
    const QString parent = QFileInfo(store.dataFolder()).absolutePath();
    const QStringList before = entries(parent);
    const QStringList inside = entries(store.dataFolder());

    QVERIFY(!DBManager::openLocalDatabase(account, store.dataFolder(), true));
    QVERIFY(!DBManager::openAgentDatabase(account, store.dataFolder()));
    QCOMPARE(entries(parent), before);
    QCOMPARE(entries(store.dataFolder()), inside);
    // A refused open still replaces the connection of the good account with one that is valid but
    // not open. Later statements thus fail and cannot go to the previous account's files.
    for (QSqlDatabase *held : {store.context().data()->getLocalDatabase(), store.context().data()->getAgentDatabase()})
        QVERIFY(held && held->isValid() && !held->isOpen());
    QVERIFY(!DBManager::isValidAccountFolderName(account));
    QVERIFY(g_sqlWarnings.isEmpty());
}

// Opening twice without a close in between must leave one connection under each name. Qt warns
// when a name is added again or removed while handles to it are alive, which the last check would
// show.
void TestDBManager::reopenReplacesConnection()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(store.open());
    QCOMPARE(QSqlDatabase::connectionNames().count(QStringLiteral("TavrinIM")), 1);
    QCOMPARE(QSqlDatabase::connectionNames().count(QStringLiteral("TavrinIMAgent")), 1);
    QVERIFY(store.context().data()->getLocalDatabase()->isOpen());
    QVERIFY(DBAccess().exec(QStringLiteral("SELECT 1")));
    // A failed open followed by a good one.
    QVERIFY(!DBManager::openLocalDatabase(QStringLiteral(".."), store.dataFolder(), true));
    QVERIFY(DBManager::openLocalDatabase(store.account(), store.dataFolder(), true));
    QVERIFY(DBAccess().exec(QStringLiteral("SELECT 1")));
    QVERIFY2(g_sqlWarnings.isEmpty(), qPrintable(g_sqlWarnings.join(QLatin1Char('\n'))));
}

void TestDBManager::closeClearsContext()
{
    TestStore store;
    QVERIFY(store.open());
    DBManager::closeLocalDatabase();
    DBManager::closeAgentDatabase();
    QCOMPARE(store.context().data()->getLocalDatabase(), nullptr);
    QCOMPARE(store.context().data()->getAgentDatabase(), nullptr);
    QVERIFY(!DBManager::localDatabase().isValid());
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("TavrinIM")));
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("TavrinIMAgent")));
    // Closing may be repeated, so callers need not track whether a database is open.
    DBManager::closeLocalDatabase(); // again: nothing happens
    QVERIFY(!DBAccess().exec(QStringLiteral("SELECT 1")));
    QVERIFY2(g_sqlWarnings.isEmpty(), qPrintable(g_sqlWarnings.join(QLatin1Char('\n'))));
}

void TestDBManager::writeCloseReopen()
{
    TestStore store;
    QVERIFY(store.open());
    // Holds both kinds of quotes, the LIKE wildcards, a semicolon and Chinese characters, to show
    // that a bound text comes back unchanged from both files.
    const QString text = QStringLiteral("it's \"quoted\" %_; 中文");
    // The row all_session has to exist right after the open, as this statement only updates. An
    // update that matches nothing would succeed too, so the next() after the reopen is what proves
    // that the row was there.
    QVERIFY(DBAccess().exec(QStringLiteral("UPDATE last_time SET lastTime = ? WHERE sessionId = ?"),
                            {text, QStringLiteral("all_session")}));
    QVERIFY(DBAccess(DBAccess::Agent).exec(QStringLiteral("INSERT INTO uncloseSession(sessionId, name) VALUES(?, ?)"),
                                           {QStringLiteral("s1"), text}));
    store.close();
    QVERIFY(store.open());
    DBAccess local;
    QVERIFY(local.exec(QStringLiteral("SELECT lastTime FROM last_time WHERE sessionId = ?"), {QStringLiteral("all_session")}));
    QVERIFY(local.next());
    QCOMPARE(local.text(QStringLiteral("lastTime")), text);
    DBAccess agent(DBAccess::Agent);
    QVERIFY(agent.exec(QStringLiteral("SELECT name FROM uncloseSession WHERE sessionId = ?"), {QStringLiteral("s1")}));
    QVERIFY(agent.next());
    QCOMPARE(agent.text(QStringLiteral("name")), text);
}

void TestDBManager::integrityProbe_data()
{
    QTest::addColumn<QString>("file");          // how the folder's localData.db is made
    QTest::addColumn<bool>("quickCheckOnly");
    QTest::addColumn<bool>("expected");
    // A missing file counts as sound in both modes, because there is nothing damaged to report.
    QTest::newRow("no file") << "none" << false << true;
    QTest::newRow("no file, quick check") << "none" << true << true;
    QTest::newRow("healthy") << "healthy" << false << true;
    QTest::newRow("healthy, quick check") << "healthy" << true << true;
    // Without the table msgrecord the fuller check cannot use it, so the result of the quick check
    // stands.
    QTest::newRow("no message table: quick check decides") << "empty" << false << true;
    QTest::newRow("not a database") << "junk" << false << false;
    QTest::newRow("not a database, quick check") << "junk" << true << false;
    QTest::newRow("damaged message table") << "damaged" << false << false;
    QTest::newRow("damaged message table, quick check") << "damaged" << true << false;
}

// Builds the wanted file in the account folder, probes it and checks the answer. Whatever the
// answer, the probe's own connection must be gone afterwards.
void TestDBManager::integrityProbe()
{
    QFETCH(QString, file);
    QFETCH(bool, quickCheckOnly);
    QFETCH(bool, expected);
    TestStore store;
    QVERIFY(QDir().mkpath(store.accountFolder()));
    if (file == QLatin1String("healthy") || file == QLatin1String("damaged")) {
        QVERIFY(store.open());
        // 50 rows of 200 characters are more than one page of the usual 4096 bytes holds, so the
        // table's root page no longer carries the rows itself.
        for (int i = 0; i < 50; ++i) {
            QVERIFY(DBAccess().exec(QStringLiteral("INSERT INTO msgrecord(id, content) VALUES(?, ?)"),
                                    {QString::number(i), QString(200, QLatin1Char('x'))}));
        }
        store.close();
        if (file == QLatin1String("damaged"))
            QVERIFY(damageTablePage(store.localPath(), QStringLiteral("msgrecord")));
    } else if (file == QLatin1String("empty")) {
        QVERIFY(TestStore::buildFile(store.localPath(), {QStringLiteral("CREATE TABLE other(a)")}));
    } else if (file == QLatin1String("junk")) {
        QFile junk(store.localPath());
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // 8192 bytes of one letter lack the header of a database, so both modes must answer false.
        junk.write(QByteArray(8192, 'j'));
        junk.close();
    }
    QCOMPARE(DBManager::checkLocalDatabaseIntegrity(store.accountFolder(), quickCheckOnly), expected);
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("my_sql_db")));
    QVERIFY(g_sqlWarnings.isEmpty());
    // The probe must leave the data as it was: the same 50 rows, with none of its own added.
    if (file == QLatin1String("healthy")) {
        QVERIFY(store.open());
        QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT count(*) FROM msgrecord")).toInt(), 50);
    }
}

// Plants a row with the id checkid, which a full probe is expected to clear away. After the first
// and the second probe the table is empty, so a probe leaves no such row behind either.
void TestDBManager::integrityProbeRemovesLeftRow()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBAccess().exec(QStringLiteral("INSERT INTO msgrecord(id) VALUES(?)"), {QStringLiteral("checkid")}));
    // The probe runs beside the open connection, as at sign-in.
    QVERIFY(DBManager::checkLocalDatabaseIntegrity(store.accountFolder(), false));
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT count(*) FROM msgrecord")).toInt(), 0);
    QVERIFY(DBManager::checkLocalDatabaseIntegrity(store.accountFolder(), false));
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT count(*) FROM msgrecord")).toInt(), 0);
    // The probe uses a connection of its own and must not close the one the application is working
    // with.
    QVERIFY(store.context().data()->getLocalDatabase()->isOpen());
}

void TestDBManager::damagedFileNamedWhereMet_data()
{
    QTest::addColumn<bool>("agent");
    QTest::addColumn<QString>("form");
    const QStringList forms = {QStringLiteral("healthy"), QStringLiteral("cut in half"),
                               QStringLiteral("garbage pages on the message table"),
                               QStringLiteral("garbage header"), QStringLiteral("not a database")};
    // Two files times five forms give ten rows. The form is also passed to damageFile, so the
    // texts have to match the ones compared there.
    for (const bool agent : {false, true}) {
        for (const QString &form : forms) {
            const QString name = (agent ? QStringLiteral("agentData.db, ") : QStringLiteral("localData.db, ")) + form;
            QTest::newRow(qPrintable(name)) << agent << form;
        }
    }
}

// A damaged file is named as damaged at the open or at the first write that
// meets the damage, once; it is never written, and each message not stored
// is logged with its id.
void TestDBManager::damagedFileNamedWhereMet()
{
    QFETCH(bool, agent);
    QFETCH(QString, form);
    const bool healthy = form == QLatin1String("healthy");
    TestStore store;
    QVERIFY(store.open());
    fillMessageTable(agent);
    store.close();
    const QString path = agent ? store.agentPath() : store.localPath();
    // The file is damaged only while the store is closed, so that no open connection can hide the
    // damage with pages it has in memory.
    QVERIFY(damageFile(path, form, agent ? QStringLiteral("agentMessage") : QStringLiteral("msgrecord")));
    // Taken after the damage and compared at the end, to prove that neither the opens nor the
    // saves changed a byte of the file.
    const QByteArray damaged = fileBytes(path);

    const bool opened = openFile(agent, store);
    // Has to be read before the other file is opened, since a successful open leaves this text
    // empty.
    const QString openError = DBManager::lastOpenError();
    // The other file opens as before.
    QVERIFY(openFile(!agent, store));
    const auto save = [agent](const QString &id) {
        return agent ? DBAgentMessage::saveMessage(QString(), QList<DBMessageSave> {message(id)})
                     : DBMessage::saveMessage(QString(), message(id));
    };
    const QStringList ids = {QStringLiteral("first"), QStringLiteral("second")};
    bool stored = true;
    // The save stands before && so that it runs even when an earlier one failed; both ids must
    // appear in the log.
    for (const QString &id : ids)
        stored = save(id) && stored;
    if (healthy) {
        QVERIFY(opened && stored);
        // 300 rows from fillMessageTable plus the two messages saved here make 302.
        QCOMPARE(TestStore::scalar(agent ? DBManager::agentDatabase() : DBManager::localDatabase(),
                                   agent ? QStringLiteral("SELECT count(*) FROM agentMessage")
                                         : QStringLiteral("SELECT count(*) FROM msgrecord"))
                     .toInt(),
                 kFillRows + 2);
        QVERIFY(openError.isEmpty());
        QVERIFY(!store.log().contains(QStringLiteral("数据库文件已损坏")));
        return;
    }
    // Some forms of damage are met at the open, others only by a save. In both cases the messages
    // are not stored and the line names the open function, whichever call met the damage.
    QVERIFY(!stored);
    const QString expected = (agent ? QStringLiteral("DBManager::openAgentDatabase()") : QStringLiteral("DBManager::openLocalDatabase()"))
        + QStringLiteral(",ERROR:数据库文件已损坏,未打开.file=") + QFileInfo(path).absoluteFilePath() + QStringLiteral("，数据库错误:");
    const QString log = store.log();
    // One open and two saves may all run into the same damage, but the line is written once.
    QCOMPARE(log.count(expected), 1);
    // When the open succeeded, the damage was met later by a save, and there is no open error to
    // compare.
    if (!opened)
        QVERIFY2(openError.startsWith(expected), qPrintable(openError));
    for (const QString &id : ids) {
        // The dot does not match a line break, so the word ERROR, the id and the cause have to
        // stand in one line.
        const QRegularExpression line(QStringLiteral("ERROR.*保存消息失败\\.msgid=") + id + QStringLiteral("，数据库错误:"));
        QVERIFY2(log.contains(line), qPrintable(id));
    }
    // Found damaged: the next open refuses it with the same line, not written again.
    store.close();
    // The file is remembered as damaged, so even a form that opened the first time is refused now.
    // lastOpenError returns the line again, while the count in the log stays at 1.
    QVERIFY(!openFile(agent, store));
    QVERIFY2(DBManager::lastOpenError().startsWith(expected), qPrintable(DBManager::lastOpenError()));
    QVERIFY(!(agent ? DBManager::agentDatabase() : DBManager::localDatabase()).isOpen());
    QVERIFY(agent ? store.context().data()->getAgentDatabase() : store.context().data()->getLocalDatabase());
    store.close();
    QCOMPARE(store.log().count(expected), 1);
    QCOMPARE(fileBytes(path), damaged);
    // A rollback journal left beside the file would mean that SQLite had begun to write to it.
    QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
    QVERIFY(!QSqlDatabase::contains(DBManager::kProbeConnectionName));
    QVERIFY(g_sqlWarnings.isEmpty());
}

// Damage met by the message-save worker's own connection marks the file
// for every connection.
void TestDBManager::workerMeetingDamageMarksFile()
{
    TestStore store;
    QVERIFY(store.open());
    fillMessageTable(false);
    store.close();
    QVERIFY(damageFile(store.localPath(), QStringLiteral("garbage pages on the message table"), QStringLiteral("msgrecord")));
    const QByteArray damaged = fileBytes(store.localPath());
    // This open has to succeed: the damage sits in the root page of msgrecord and is first met by
    // a save.
    QVERIFY(store.open());
    ThreadManager *worker = ThreadManager::instance();
    // Set up before the first message is queued, since a spy only counts signals sent after its
    // creation.
    QSignalSpy reports(worker, &ThreadManager::messageStored);
    for (const char *id : {"w1", "w2", "w3"})
        worker->queueMessage(QString(), message(QString::fromLatin1(id)));
    // The worker saves in its own time, so the test waits up to 10 seconds for the three reports.
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 3, 10000);
    for (const QList<QVariant> &report : qAsConst(reports))
        QCOMPARE(report.at(0).value<ThreadManager::SaveReport>().outcome, ThreadManager::SaveOutcome::Failed);
    // The event thread's connection is refused too.
    QVERIFY(!DBMessage::saveMessage(QString(), message(QStringLiteral("w4"))));
    // The worker has a connection of its own to the file, so it is stopped before the store is
    // closed and the bytes are compared.
    worker->stop();
    store.close();
    const QString log = store.log();
    // Three failures in the worker and one on this thread still give one line for the file. The
    // text starts after the function name, so it matches whichever function wrote the line.
    QCOMPARE(log.count(QStringLiteral(",ERROR:数据库文件已损坏,未打开.file=") + QFileInfo(store.localPath()).absoluteFilePath()), 1);
    for (const char *id : {"w1", "w2", "w3", "w4"}) {
        const QRegularExpression line(QStringLiteral("ERROR.*保存消息失败\\.msgid=") + QLatin1String(id) + QStringLiteral("，数据库错误:"));
        QVERIFY2(log.contains(line), id);
    }
    QCOMPARE(fileBytes(store.localPath()), damaged);
}

void TestDBManager::missingIndexesAddedAtOpen_data()
{
    QTest::addColumn<bool>("agent");
    QTest::newRow("localData.db") << false;
    QTest::newRow("agentData.db") << true;
}

// What a creation ended early or a dropped index leaves out is added at the
// next open; what is there is kept.
void TestDBManager::missingIndexesAddedAtOpen()
{
    QFETCH(bool, agent);
    TestStore store;
    QVERIFY(store.open());
    // Asks for the connection anew each time, because the reopen below replaces it and a stored
    // handle would refer to the old one.
    const auto database = [agent] { return agent ? DBManager::agentDatabase() : DBManager::localDatabase(); };
    QVERIFY(TestStore::exec(database(), agent ? QStringLiteral("INSERT INTO agentMessage(id) VALUES('kept')")
                                              : QStringLiteral("INSERT INTO msgrecord(id) VALUES('kept')")));
    const QStringList whole = TestStore::schemaSnapshot(database());
    const QStringList indexes = TestStore::schemaNames(database(), QStringLiteral("index"));
    // Guards the loop below: with an empty list nothing would be dropped and the test would pass
    // without testing anything.
    QVERIFY(indexes.size() >= 4);
    for (const QString &index : indexes)
        QVERIFY(TestStore::exec(database(), QStringLiteral("DROP INDEX ") + index));
    // For the local file a whole table is dropped as well, to show that the open restores missing
    // tables too.
    if (!agent)
        QVERIFY(TestStore::exec(database(), QStringLiteral("DROP TABLE dingsmsgfileoinfo")));
    store.close();
    QVERIFY(store.open());
    // The complete schema must match the one before the drops, and the count of 1 shows that the
    // row kept was not lost in the repair.
    QCOMPARE(TestStore::schemaSnapshot(database()), whole);
    QCOMPARE(TestStore::scalar(database(), agent ? QStringLiteral("SELECT count(*) FROM agentMessage")
                                                 : QStringLiteral("SELECT count(*) FROM msgrecord"))
                 .toInt(),
             1);
}

void TestDBManager::readOnlyStoreRefused_data()
{
    QTest::addColumn<bool>("agent");
    QTest::addColumn<bool>("folder");
    QTest::newRow("localData.db, read-only file") << false << false;
    QTest::newRow("localData.db, read-only folder") << false << true;
    QTest::newRow("agentData.db, read-only file") << true << false;
    QTest::newRow("agentData.db, read-only folder") << true << true;
}

// A store that cannot be written is not opened: the open fails with the
// line naming the file, the file is left as it is.
void TestDBManager::readOnlyStoreRefused()
{
    QFETCH(bool, agent);
    QFETCH(bool, folder);
    TestStore store;
    QVERIFY(store.open());
    store.close();
    const QString path = agent ? store.agentPath() : store.localPath();
    const QString target = folder ? store.accountFolder() : path;
    const QFile::Permissions before = QFile::permissions(target);
    // A folder needs the execute right to be entered, so only the right to write is taken away. In
    // that case the file itself remains writable, but nothing can be created beside it, such as a
    // journal.
    const QFile::Permissions readOnly = folder ? (QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup)
                                               : (QFile::ReadOwner | QFile::ReadGroup);
    QVERIFY(QFile::setPermissions(target, readOnly));
    const QByteArray bytes = fileBytes(path);
    const QStringList entriesBefore = entries(store.accountFolder());
    // The results are collected first and checked after the rights are restored.
    const bool opened = openFile(agent, store);
    const QString line = DBManager::lastOpenError();
    const QStringList entriesThen = entries(store.accountFolder());
    // Comes before the other checks because a failing QVERIFY leaves the function at once, and the
    // folder would then stay read-only and could not be cleaned up.
    QVERIFY(QFile::setPermissions(target, before));
    QVERIFY(!opened);
    const QString expected = (agent ? QStringLiteral("DBManager::openAgentDatabase()") : QStringLiteral("DBManager::openLocalDatabase()"))
        + QStringLiteral(",ERROR:数据库文件不可写,未打开.file=") + QFileInfo(path).absoluteFilePath() + QStringLiteral("，数据库错误:");
    // The line has to be longer than the fixed part, so that the cause given by the database
    // follows it.
    QVERIFY2(line.startsWith(expected) && line.size() > expected.size(), qPrintable(line));
    QVERIFY2(store.log().contains(line), qPrintable(store.log()));
    QVERIFY(!(agent ? DBManager::agentDatabase() : DBManager::localDatabase()).isOpen());
    QCOMPARE(fileBytes(path), bytes);
    QCOMPARE(entriesThen, entriesBefore); // nothing made beside it
    // Writable again: it opens.
    QVERIFY(openFile(agent, store));
    QVERIFY(DBManager::lastOpenError().isEmpty());
}

void TestDBManager::sessionEntryOfOlderBuildLeftAlone_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("regular file") << "file";
    QTest::newRow("link to a file outside the folder") << "link";
    QTest::newRow("dangling link out of the folder") << "dangling";
    QTest::newRow("link to a file in the folder") << "inside";
    QTest::newRow("pipe") << "fifo";
    QTest::newRow("folder") << "folder";
}

// An older build made "<file>-session" beside each open file and probed the
// whole file when it found one. Whatever is left of that name now (also
// what someone else put there) is neither opened, followed, written nor
// removed, and never refuses a sound store.
void TestDBManager::sessionEntryOfOlderBuildLeftAlone()
{
    QFETCH(QString, form);
    TestStore store;
    QVERIFY(store.open());
    store.close();
    QTemporaryDir outside;
    // The form inside links to a file in the account folder itself; the others use a path in a
    // separate temporary folder.
    const QString target = form == QLatin1String("inside") ? store.accountFolder() + QStringLiteral("/notes.txt")
                                                           : outside.filePath(QStringLiteral("target"));
    const QByteArray kept("kept as it was\n");
    // Only these two forms create the target. For dangling the link is made to the same path as
    // for link, but no file is there.
    const bool linked = form == QLatin1String("link") || form == QLatin1String("inside");
    if (linked) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(kept), qint64(kept.size()));
    }
    for (const QString &path : {store.localPath(), store.agentPath()}) {
        const QString entry = path + QStringLiteral("-session");
        if (form == QLatin1String("file")) {
            QFile file(entry);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (form == QLatin1String("fifo")) {
            // Opening a pipe for reading waits until someone writes to it, so code that opened
            // this entry would hang and not go unnoticed.
            QCOMPARE(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
        } else if (form == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(entry));
        } else {
            // Reached by the three link forms; they differ only in the target prepared above.
            QVERIFY(QFile::link(target, entry));
        }
    }
    // Taken after the entries are placed and compared after the last close, so a file added to or
    // missing from the folder shows up.
    const QStringList before = entries(store.accountFolder());

    QVERIFY(store.open());
    QVERIFY2(DBManager::lastOpenError().isEmpty(), qPrintable(DBManager::lastOpenError()));
    QVERIFY(DBMessage::saveMessage(QString(), message(QStringLiteral("after"))));
    QVERIFY(DBAgentMessage::saveMessage(QString(), QList<DBMessageSave> {message(QStringLiteral("agent-after"))}));
    store.close();
    QVERIFY(store.open());
    // Only the message "after" went into the local file; the agent message is stored in the other
    // one.
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT count(*) FROM msgrecord")).toInt(), 1);
    store.close();

    QCOMPARE(entries(store.accountFolder()), before);
    for (const QString &path : {store.localPath(), store.agentPath()}) {
        // The names alone do not show a replaced entry, so its kind is checked too: a regular file
        // must still be empty and a link must still point to its target.
        const QFileInfo entry(path + QStringLiteral("-session"));
        if (form == QLatin1String("file"))
            QVERIFY(entry.isFile() && !entry.isSymLink() && entry.size() == 0);
        else if (form == QLatin1String("fifo"))
            QVERIFY(entry.exists() && !entry.isFile() && !entry.isDir());
        else if (form == QLatin1String("folder"))
            QVERIFY(entry.isDir());
        else
            QCOMPARE(entry.symLinkTarget(), QFileInfo(target).absoluteFilePath());
    }
    // Where a target was written it must hold the same bytes. In the other forms the path must
    // still not exist, which proves that nothing was created through the dangling link.
    if (linked)
        QCOMPARE(fileBytes(target), kept);
    else
        QVERIFY(!QFileInfo::exists(target));
    // This text is part of both refusal lines, the one for a damaged file and the one for a file
    // that cannot be written.
    QVERIFY(!store.log().contains(QStringLiteral("未打开")));
}

void TestDBManager::messagesNotStoredAreNamed()
{
    TestStore store;
    QVERIFY(store.open());
    store.close();
    // The two files are damaged in different ways, and both opens fail, so the saves below run
    // without an open database.
    QVERIFY(damageFile(store.localPath(), QStringLiteral("garbage header")));
    QVERIFY(damageFile(store.agentPath(), QStringLiteral("not a database")));
    QVERIFY(!DBManager::openLocalDatabase(store.account(), store.dataFolder(), true));
    QVERIFY(!DBManager::openAgentDatabase(store.account(), store.dataFolder()));
    QVERIFY(!DBMessage::saveMessage(QString(), message(QStringLiteral("one"))));
    // A list that cannot be stored gives one log line for each message in it, not one for the
    // list.
    QVERIFY(!DBMessage::saveMessage(QString(), QList<DBMessageSave> {message(QStringLiteral("page1")),
                                                                      message(QStringLiteral("page2"))}));
    QVERIFY(!DBAgentMessage::saveMessage(QString(), QList<DBMessageSave> {message(QStringLiteral("agent1")),
                                                                           message(QStringLiteral("agent2"))}));
    const QString log = store.log();
    for (const char *id : {"one", "page1", "page2", "agent1", "agent2"}) {
        // The id is followed directly by the comma of the log line, so page1 cannot be confused
        // with a longer id that begins the same way.
        QRegularExpression line(QStringLiteral("ERROR.*保存消息失败\\.msgid=") + QLatin1String(id) + QStringLiteral("，数据库错误:"));
        QVERIFY2(log.contains(line), id);
    }
}

// The answer is true only when data.db exists and localData.db does not. As soon as the newer file
// is there, the older one no longer counts.
void TestDBManager::legacyDatabase_data()
{
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("expected");
    QTest::newRow("neither") << false << false << false;
    QTest::newRow("only data.db") << true << false << true;
    QTest::newRow("only localData.db") << false << true << false;
    QTest::newRow("both") << true << true << false;
}

void TestDBManager::legacyDatabase()
{
    QFETCH(bool, legacy);
    QFETCH(bool, current);
    QFETCH(bool, expected);
    QTemporaryDir dir;
    if (legacy)
        QVERIFY(TestStore::buildFile(dir.filePath(QStringLiteral("data.db")), {}));
    if (current)
        QVERIFY(TestStore::buildFile(dir.filePath(QStringLiteral("localData.db")), {}));
    QCOMPARE(DBManager::hasOnlyLegacyDatabase(dir.path()), expected);
}

void TestDBManager::quoting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stripped");
    QTest::addColumn<QString>("quoted");
    // sqlQuoteStripped removes the apostrophe before adding the outer quotes, while sqlQuote only
    // adds them.
    QTest::newRow("apostrophe") << "it's" << "'its'" << "'it's'";
    QTest::newRow("empty") << "" << "''" << "''";
    QTest::newRow("others kept") << "a\"b\\c%_; d" << "'a\"b\\c%_; d'" << "'a\"b\\c%_; d'";
    // Three apostrophes are stripped to nothing, which leaves the two outer quotes; sqlQuote keeps
    // the three and adds two, which makes five.
    QTest::newRow("only quotes") << "'''" << "''" << "'''''";
}

void TestDBManager::quoting()
{
    QFETCH(QString, value);
    QFETCH(QString, stripped);
    QFETCH(QString, quoted);
    QCOMPARE(sqlQuoteStripped(value), stripped);
    QCOMPARE(sqlQuote(value), quoted);
}

void TestDBManager::probesBindNames()
{
    TestStore store;
    // Without a connection the answer is no, the same as for a missing table, so callers cannot
    // tell the two apart.
    QVERIFY(!DBManager::isTableExist(QStringLiteral("msgrecord"))); // before any open
    QVERIFY(store.open());
    QVERIFY(DBManager::isTableExist(QStringLiteral("msgrecord")));
    QVERIFY(!DBManager::isTableExist(QStringLiteral("agentMessage")));
    QVERIFY(DBManager::isAgentTableExist(QStringLiteral("agentMessage")));
    // Pasted into a quoted SQL text, this value would end the quotes and add a condition that is
    // true for every row. Bound, it is only a name that no table has. The column probe below is
    // given the same value.
    QVERIFY(!DBManager::isTableExist(QStringLiteral("x' or '1'='1")));
    QVERIFY(DBManager::isColumnExist(QStringLiteral("msgrecord"), QStringLiteral("SEQUENCEID")));
    QVERIFY(DBManager::isColumnExist(QStringLiteral("msgrecord"), QStringLiteral("sequence")));
    QVERIFY(!DBManager::isColumnExist(QStringLiteral("msgrecord"), QStringLiteral("x' or '1'='1")));
    QVERIFY(DBManager::isAgentColumnExist(QStringLiteral("latestFriend"), QStringLiteral("employeeNumber")));
    QVERIFY(DBManager::isIndexExist(QStringLiteral("msgrecord"), QStringLiteral("_index1")));
    QVERIFY(!DBManager::isIndexExist(QStringLiteral("msgrecord"), QStringLiteral("_index2")));
    QVERIFY(DBManager::isAgentIndexExist(QStringLiteral("agentMessage"), QStringLiteral("_index_uniquejid_time")));
    // Fixes the number of tables the full schema creates in the local file. Adding or removing a
    // table there means changing this number too.
    QCOMPARE(TestStore::schemaNames(DBManager::localDatabase(), QStringLiteral("table")).size(), 45);
}

QTEST_GUILESS_MAIN(TestDBManager)
#include "tst_dbmanager.moc"
