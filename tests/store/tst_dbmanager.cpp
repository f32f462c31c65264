#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "platform/PlatformPaths.h"
#include "store/DBAccess.h"
#include "store/DBManager.h"
#include "tests/support/TestStore.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QtTest>

namespace {

// Warnings Qt's SQL module writes while connections are replaced or removed.
QStringList g_sqlWarnings;
QtMessageHandler g_previousHandler = nullptr;

void recordSqlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QSqlDatabasePrivate")))
        g_sqlWarnings << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Overwrites the page that holds the root of table with bytes that are no b-tree page.
bool damageTablePage(const QString &path, const QString &table)
{
    int page = 0;
    int pageSize = 0;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        database.setDatabaseName(path);
        if (database.open()) {
            page = TestStore::scalar(database, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {table}).toInt();
            pageSize = TestStore::scalar(database, QStringLiteral("PRAGMA page_size")).toInt();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    QFile file(path);
    if (page < 2 || pageSize <= 0 || !file.open(QIODevice::ReadWrite) || !file.seek(qint64(page - 1) * pageSize))
        return false;
    return file.write(QByteArray(pageSize, '\x7f')) == pageSize;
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

void TestDBManager::init()
{
    g_sqlWarnings.clear();
}

void TestDBManager::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
}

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
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("PRAGMA synchronous")).toInt(), 0);
    QCOMPARE(TestStore::scalar(DBManager::agentDatabase(), QStringLiteral("PRAGMA synchronous")).toInt(), 1);
}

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
    const bool local = DBManager::openLocalDatabase(store.account(), QString(), true);
    const bool agent = DBManager::openAgentDatabase(store.account(), QString());
    PlatformPaths::setDocumentsLocation(QString());
    QVERIFY(local && agent);
    const QString folder = documents.path() + QStringLiteral("/TavrinImFiles/") + store.account();
    QCOMPARE(DBManager::localDatabase().databaseName(), QFileInfo(folder + QStringLiteral("/localData.db")).absoluteFilePath());
    QCOMPARE(DBManager::agentDatabase().databaseName(), QFileInfo(folder + QStringLiteral("/agentData.db")).absoluteFilePath());
    QVERIFY(QFileInfo(folder + QStringLiteral("/localData.db")).isFile());
}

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
    QTest::newRow("nul") << QString::fromUtf16(u"a\u0000b", 3);
}

void TestDBManager::unsafeAccountRejected()
{
    QFETCH(QString, account);
    TestStore store;
    QVERIFY(store.open()); // a good account first: the failed open must still replace it
    const QString parent = QFileInfo(store.dataFolder()).absolutePath();
    const QStringList before = entries(parent);
    const QStringList inside = entries(store.dataFolder());

    QVERIFY(!DBManager::openLocalDatabase(account, store.dataFolder(), true));
    QVERIFY(!DBManager::openAgentDatabase(account, store.dataFolder()));
    QCOMPARE(entries(parent), before);
    QCOMPARE(entries(store.dataFolder()), inside);
    for (QSqlDatabase *held : {store.context().data()->getLocalDatabase(), store.context().data()->getAgentDatabase()})
        QVERIFY(held && held->isValid() && !held->isOpen());
    QVERIFY(!DBManager::isValidAccountFolderName(account));
    QVERIFY(g_sqlWarnings.isEmpty());
}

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
    DBManager::closeLocalDatabase(); // again: nothing happens
    QVERIFY(!DBAccess().exec(QStringLiteral("SELECT 1")));
    QVERIFY2(g_sqlWarnings.isEmpty(), qPrintable(g_sqlWarnings.join(QLatin1Char('\n'))));
}

void TestDBManager::writeCloseReopen()
{
    TestStore store;
    QVERIFY(store.open());
    const QString text = QStringLiteral("it's \"quoted\" %_; 中文");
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
    QTest::newRow("no file") << "none" << false << true;
    QTest::newRow("no file, quick check") << "none" << true << true;
    QTest::newRow("healthy") << "healthy" << false << true;
    QTest::newRow("healthy, quick check") << "healthy" << true << true;
    QTest::newRow("no message table: quick check decides") << "empty" << false << true;
    QTest::newRow("not a database") << "junk" << false << false;
    QTest::newRow("not a database, quick check") << "junk" << true << false;
    QTest::newRow("damaged message table") << "damaged" << false << false;
    QTest::newRow("damaged message table, quick check") << "damaged" << true << false;
}

void TestDBManager::integrityProbe()
{
    QFETCH(QString, file);
    QFETCH(bool, quickCheckOnly);
    QFETCH(bool, expected);
    TestStore store;
    QVERIFY(QDir().mkpath(store.accountFolder()));
    if (file == QLatin1String("healthy") || file == QLatin1String("damaged")) {
        QVERIFY(store.open());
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
        junk.write(QByteArray(8192, 'j'));
        junk.close();
    }
    QCOMPARE(DBManager::checkLocalDatabaseIntegrity(store.accountFolder(), quickCheckOnly), expected);
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("my_sql_db")));
    QVERIFY(g_sqlWarnings.isEmpty());
    if (file == QLatin1String("healthy")) {
        QVERIFY(store.open());
        QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT count(*) FROM msgrecord")).toInt(), 50);
    }
}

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
    QVERIFY(store.context().data()->getLocalDatabase()->isOpen());
}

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
    QTest::newRow("apostrophe") << "it's" << "'its'" << "'it's'";
    QTest::newRow("empty") << "" << "''" << "''";
    QTest::newRow("others kept") << "a\"b\\c%_; d" << "'a\"b\\c%_; d'" << "'a\"b\\c%_; d'";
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
    QVERIFY(!DBManager::isTableExist(QStringLiteral("msgrecord"))); // before any open
    QVERIFY(store.open());
    QVERIFY(DBManager::isTableExist(QStringLiteral("msgrecord")));
    QVERIFY(!DBManager::isTableExist(QStringLiteral("agentMessage")));
    QVERIFY(DBManager::isAgentTableExist(QStringLiteral("agentMessage")));
    QVERIFY(!DBManager::isTableExist(QStringLiteral("x' or '1'='1")));
    QVERIFY(DBManager::isColumnExist(QStringLiteral("msgrecord"), QStringLiteral("SEQUENCEID")));
    QVERIFY(DBManager::isColumnExist(QStringLiteral("msgrecord"), QStringLiteral("sequence")));
    QVERIFY(!DBManager::isColumnExist(QStringLiteral("msgrecord"), QStringLiteral("x' or '1'='1")));
    QVERIFY(DBManager::isAgentColumnExist(QStringLiteral("latestFriend"), QStringLiteral("employeeNumber")));
    QVERIFY(DBManager::isIndexExist(QStringLiteral("msgrecord"), QStringLiteral("_index1")));
    QVERIFY(!DBManager::isIndexExist(QStringLiteral("msgrecord"), QStringLiteral("_index2")));
    QVERIFY(DBManager::isAgentIndexExist(QStringLiteral("agentMessage"), QStringLiteral("_index_uniquejid_time")));
    QCOMPARE(TestStore::schemaNames(DBManager::localDatabase(), QStringLiteral("table")).size(), 45);
}

QTEST_GUILESS_MAIN(TestDBManager)
#include "tst_dbmanager.moc"
