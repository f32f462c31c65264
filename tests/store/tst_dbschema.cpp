/*
 * Checks the tables, columns, indexes and rows that opening a local or agent SQLite file leaves
 * behind, for a new file and for one built beforehand with an older layout. Constant layout tables
 * hold the expected result for new files; tests compare them with what TestStore reads back from
 * the database. Tests of older files go through openLegacy, which runs plain SQL statements on the
 * file before DBManager opens it and applies its schema step. Each test creates its own TestStore,
 * so no test depends on the data of another. Several tests close the store and open it again,
 * because the schema step must also leave a finished file as it is.
 */
#include "store/ConnectionCache.h"
#include "store/DBAccess.h"
#include "store/DBManager.h"
#include "store/DBSchema.h"
#include "tests/support/TestStore.h"

#include <QSqlDatabase>
#include <QtTest>

namespace {

const QString V20 = QStringLiteral("VARCHAR(20)");

// The layout every file must have: table -> "column TYPE" in order.
struct Layout
{
    // Table names are compared with their exact spelling, odd ones such as filereceviestatus
    // included, since existing files already carry them.
    const char *table;
    // The whole list is compared as one string, so the order, the type text, the PRIMARY KEY mark
    // and the single space after each comma all count. A changed type such as INT for INTEGER
    // fails the test even though SQLite treats both alike.
    const char *columns;
};

// Describes a newly created local file only. A migrated file holds the same columns in another
// order for some tables, because SQLite appends added columns at the end; those orders are listed
// in migrationAppendsColumns_data. Entries may stand in any order here, as tableNames sorts them
// before use, but a new column must be entered at the position it has in the CREATE statement.
const Layout kLocalLayout[] = {
    {"loginInfo", "trueAccount VARCHAR(100) PRIMARY KEY, password VARCHAR(1000), showType INTEGER, isSavePassword INTEGER, "
                  "isAutoLogin INTEGER, photoUrl VARCHAR(100), loginTime VARCHAR(100), password2 VARCHAR(1000), "
                  "displayname VARCHAR(100), signature VARCHAR(100), empphonenum VARCHAR(100), RemCookie VARCHAR(100), "
                  "PasswordLength VARCHAR(100)"},
    {"latestfriendnew", "jid VARCHAR(100) PRIMARY KEY, displayname VARCHAR(100), accountNo VARCHAR(100), icon VARCHAR(100), "
                        "signature VARCHAR(100), time VARCHAR(100), lastcontent VARCHAR(1000), onjob VARCHAR(100), "
                        "issystemnotice INT, appkey VARCHAR(100), isTop INT, isLocalSession INT"},
    {"deletedfriendnew", "jid VARCHAR(100) PRIMARY KEY, displayname VARCHAR(100), accountNo VARCHAR(100), time VARCHAR(100), "
                         "icon VARCHAR(100), onjob VARCHAR(100)"},
    {"msgrecord", "id VARCHAR(20) PRIMARY KEY, jid VARCHAR(100), unique_jid VARCHAR(100), sender VARCHAR(100), "
                  "time VARCHAR(100), content TEXT, true_content TEXT, message_flag VARCHAR(20), title_color VARCHAR(20), "
                  "message_type INT, receivetime VARCHAR(100), readed INT, senderJid VARCHAR(100), ztime VARCHAR(100), "
                  "msgStatus VARCHAR(20), burnFlag VARCHAR(10), messageid VARCHAR(100), videoRotate VARCHAR(5), "
                  "extension1 VARCHAR(100), extension2 VARCHAR(100), extension3 VARCHAR(20), atlist TEXT, sequenceId INT64"},
    {"message_session", "sessionId VARCHAR(40) PRIMARY KEY, localDelete TEXT, serverDelete TEXT, localRead TEXT, "
                        "serverRead TEXT, localReadStatus TEXT, serverReadStatus TEXT, archSeq VARCHAR(20), "
                        "startSeq VARCHAR(20), endSeq VARCHAR(20), maxSeq VARCHAR(20), recall TEXT, noticeid VARCHAR(100), "
                        "noticestatus INT"},
    {"message_unread_session", "sessionId VARCHAR(40) PRIMARY KEY"},
    {"last_time", "sessionId VARCHAR(40) PRIMARY KEY, lastTime VARCHAR(20)"},
    {"localfriendNew", "jid VARCHAR(100) PRIMARY KEY, mysetname VARCHAR(100), nickname VARCHAR(100), accountuid VARCHAR(100), "
                       "accountno VARCHAR(100), issys VARCHAR(100), signature VARCHAR(100), samllversion INT, "
                       "birthday VARCHAR(100), sex VARCHAR(100), photoname VARCHAR(100), groupid VARCHAR(100), "
                       "department VARCHAR(100), fulldepartment VARCHAR(100), profession VARCHAR(100), "
                       "systemmobile VARCHAR(100), otherphone VARCHAR(100), extensionnum VARCHAR(100), mail VARCHAR(100), "
                       "leadername VARCHAR(100), leaderuid VARCHAR(100), worklocation VARCHAR(100), isemployee VARCHAR(100), "
                       "isadmin VARCHAR(10), iscooperate INT, companycode VARCHAR(100), ismyfriend INT, fullversion INT, "
                       "isoutsidefriend INT, extension1 VARCHAR(100), extension2 VARCHAR(100)"},
    {"mucrecord", "jid VARCHAR(100), roomJid VARCHAR(100), roomName VARCHAR(100), ownerJid VARCHAR(100), "
                  "managerJid VARCHAR(100), memberCount VARCHAR(100), createTime VARCHAR(100), version VARCHAR(100), "
                  "topsigntype INT, topsigndate VARCHAR(100), classify VARCHAR(20), noticesubject VARCHAR(100), "
                  "noticecontent VARCHAR(1000), localExist VARCHAR(1), isExist VARCHAR(1), headImage VARCHAR(256), "
                  "isOpenBarCode INT, isOpenJoinValidate INT, isAutoRelease INT, isOpenWaterMark INT, isInnerMuc INT, "
                  "companyCode VARCHAR(100)"},
    {"mucmembers", "roomJid VARCHAR(100), memberJid VARCHAR(100), memberName VARCHAR(100), memberHead VARCHAR(100), "
                   "mucsignature VARCHAR(100)"},
    {"grouptable", "groupId VARCHAR(100) PRIMARY KEY, groupName VARCHAR(100)"},
    {"groupfriendversionNew", "myjid VARCHAR(20) PRIMARY KEY, version VARCHAR(20)"},
    {"friendGrouptable", "groupId VARCHAR(100) PRIMARY KEY, groupName VARCHAR(100)"},
    {"outsidegroupfriendversionNew", "myjid VARCHAR(20) PRIMARY KEY, version VARCHAR(20)"},
    {"filereceviestatus", "fileid VARCHAR(20) PRIMARY KEY, status VARCHAR(100)"},
    {"cloudfilelocalinfo", "cloudfileid VARCHAR(20) PRIMARY KEY, localpath VARCHAR(256)"},
    {"sharefilelocalinfo", "sharefileid VARCHAR(20) PRIMARY KEY, localpath VARCHAR(256)"},
    {"filestatuslocalinfo", "fileid VARCHAR(20) PRIMARY KEY, downloadstatus VARCHAR(256), savetocloud VARCHAR(256), "
                            "transmit VARCHAR(256)"},
    {"videoinfo", "msgId VARCHAR(20) PRIMARY KEY, videoUrl VARCHAR(256), picUrl VARCHAR(256), videoName VARCHAR(256), "
                  "videoPicName VARCHAR(256)"},
    {"filedisplayinfo", "msgid VARCHAR(20) PRIMARY KEY, displaystatus VARCHAR(256)"},
    {"servicenumber", "servicecode VARCHAR(100) PRIMARY KEY, name VARCHAR(100), description VARCHAR(100), "
                      "serviceicon VARCHAR(100), subtype INT, isbindapp INT, issub INT, isInteractive CHAR(1), menu TEXT, "
                      "subject VARCHAR(100), contactWay VARCHAR(100), isFold INT, channelId VARCHAR(20), version VARCHAR(100)"},
    {"localservicenumber", "servicecode VARCHAR(100) PRIMARY KEY, name VARCHAR(100), description VARCHAR(100), "
                           "serviceicon VARCHAR(100), subtype INT, isbindapp INT, issub INT, isInteractive CHAR(1), "
                           "menu TEXT, subject VARCHAR(100), contactWay VARCHAR(100), isFold INT, channelId VARCHAR(20), "
                           "version VARCHAR(100)"},
    {"servicenumberversion", "myjid VARCHAR(20) PRIMARY KEY, version VARCHAR(20)"},
    {"appnumbernew", "appcode VARCHAR(100) PRIMARY KEY, name VARCHAR(100), description VARCHAR(100), "
                     "appmenuname VARCHAR(100), pcappurl VARCHAR(100), appicon VARCHAR(100), subtype INT, "
                     "isbindservice INT, parentid VARCHAR(100), grouptype INT, level INT, sortid VARCHAR(100), "
                     "remindversion INT, istip INT, isdelete INT"},
    {"appnumberversionnew", "myjid VARCHAR(20) PRIMARY KEY, version VARCHAR(20)"},
    {"favorite", "favoriteCode INT64 PRIMARY KEY, createTime INT64, favoriteType VARCHAR(30), content TEXT"},
    {"favoriteFileLocalInfo", "fileId VARCHAR(100) PRIMARY KEY, filePath VARCHAR(256)"},
    {"unclosesession", "Jid VARCHAR(100) PRIMARY KEY, Displayname VARCHAR(100), Icon VARCHAR(100), Time VARCHAR(100), "
                       "Lastcontent VARCHAR(1000), Issystemnotice INT, Appkey VARCHAR(100), IsTop INT, isFold INT, "
                       "DisplayTime VARCHAR(100)"},
    {"unclosesessionorder", "UserID VARCHAR(100) PRIMARY KEY, SessionOrderString VARCHAR(200)"},
    {"roomnotice", "roomjid VARCHAR(100) PRIMARY KEY, noticeid VARCHAR(100), noticetitle VARCHAR(100), "
                   "noticecontent VARCHAR(1000), readstatus INT, userid VARCHAR(100), updatetime VARCHAR(100)"},
    {"voipConferenceInfo", "ConfID VARCHAR(100) PRIMARY KEY, CreatUserID VARCHAR(100), CreatTime VARCHAR(100), "
                           "CallTime VARCHAR(100), MemberList VARCHAR(1000), IsConnect INT"},
    {"cs_agentInfo", "agentJid VARCHAR(20) PRIMARY KEY, name VARCHAR(20), userName VARCHAR(20), workGroupId VARCHAR(20), "
                     "channelId VARCHAR(20), iconName VARCHAR(50), status INT, maxChats INT, version INT64"},
    {"cs_channel", "channelId VARCHAR(20) PRIMARY KEY, channelName VARCHAR(20), photoName VARCHAR(100), welcome TEXT, "
                   "status INT, allowClose INT, version INT64, allowOpen INT"},
    {"cs_workgroup", "workgroupId VARCHAR(40) PRIMARY KEY, workgroupName VARCHAR(20), channelId VARCHAR(20)"},
    {"cs_quikrply", "quikrplyId VARCHAR(40) PRIMARY KEY, quikrplyIsGrp INT, quikrplyName VARCHAR(20), "
                    "quikrplyCont VARCHAR(20), quikrplyPId VARCHAR(20)"},
    {"cs_agent_session", "sessionId VARCHAR(40) PRIMARY KEY, agentSessionId VARCHAR(50)"},
    {"cs_comment", "agentSessionId VARCHAR(40) PRIMARY KEY"},
    {"cs_chatsummary", "chatsumId VARCHAR(40) PRIMARY KEY, chatsumIsGrp INT, chatsumName VARCHAR(20), "
                       "chatsumCont VARCHAR(20), chatsumPId VARCHAR(20)"},
    {"cs_channelquikrply", "quikrplyId VARCHAR(40) PRIMARY KEY, quikrplyIsGrp INT, quikrplyName VARCHAR(20), "
                           "quikrplyCont VARCHAR(20), quikrplyPId VARCHAR(20)"},
    {"cs_topchannelIdlist", "UserID VARCHAR(100) PRIMARY KEY, TopChannelList VARCHAR(200)"},
    {"cs_chatsum", "agentSessionId VARCHAR(40) PRIMARY KEY"},
    {"cs_chatandquickversion", "jid VARCHAR(40) PRIMARY KEY, ChatSumVersion VARCHAR(20), QuickRplyVersion VARCHAR(20), "
                               "ChnelQuickRplyVersion VARCHAR(20)"},
    {"dingmsginfo", "sessionId VARCHAR(100) PRIMARY KEY, createrJid VARCHAR(100), createrNickName VARCHAR(100), type INT, "
                    "msgContent TEXT, fileList TEXT, picList TEXT, audioName VARCHAR(150), readSeq INT, maxSeq INT, "
                    "time VARCHAR(100), ackUserIdList TEXT, unAckUserIdList TEXT, isRecv VARCHAR(10), "
                    "newReplyTime VARCHAR(100), isMyAckFlag VARCHAR(10), pcLink VARCHAR(512), operatorIds TEXT, "
                    "isAtMyFlag VARCHAR(10)"},
    {"dingsmsgfileoinfo", "fileId VARCHAR(100) PRIMARY KEY, filePath VARCHAR(512)"},
    {"dingmsgversion", "myjid VARCHAR(20) PRIMARY KEY, version VARCHAR(20)"},
};

// The agent file has seven tables. agentMessage repeats the columns of the local msgrecord, and
// four tables (filereceviestatus, filestatuslocalinfo, videoinfo, filedisplayinfo) exist in both
// files with equal layouts, so a layout change to one of these may have to be made in both lists.
const Layout kAgentLayout[] = {
    {"latestFriend", "uid VARCHAR(20) PRIMARY KEY, name VARCHAR(20), icon VARCHAR(100), endTime VARCHAR(20), "
                     "startTime VARCHAR(20), msgTime VARCHAR(20), content TEXT, employeeNumber VARCHAR(20)"},
    {"uncloseSession", "sessionId VARCHAR(40) PRIMARY KEY, uid VARCHAR(20), name VARCHAR(20), icon VARCHAR(100), "
                       "startTime VARCHAR(20), msgTime VARCHAR(20), content TEXT"},
    {"agentMessage", "id VARCHAR(20) PRIMARY KEY, jid VARCHAR(100), unique_jid VARCHAR(100), sender VARCHAR(100), "
                     "time VARCHAR(100), content TEXT, true_content TEXT, message_flag VARCHAR(20), title_color VARCHAR(20), "
                     "message_type INT, receivetime VARCHAR(100), readed INT, senderJid VARCHAR(100), ztime VARCHAR(100), "
                     "msgStatus VARCHAR(20), burnFlag VARCHAR(10), messageid VARCHAR(100), videoRotate VARCHAR(5), "
                     "extension1 VARCHAR(100), extension2 VARCHAR(100), extension3 VARCHAR(20), atlist TEXT, "
                     "sequenceId INT64"},
    {"filereceviestatus", "fileid VARCHAR(20) PRIMARY KEY, status VARCHAR(100)"},
    {"filestatuslocalinfo", "fileid VARCHAR(20) PRIMARY KEY, downloadstatus VARCHAR(256), savetocloud VARCHAR(256), "
                            "transmit VARCHAR(256)"},
    {"videoinfo", "msgId VARCHAR(20) PRIMARY KEY, videoUrl VARCHAR(256), picUrl VARCHAR(256), videoName VARCHAR(256), "
                  "videoPicName VARCHAR(256)"},
    {"filedisplayinfo", "msgid VARCHAR(20) PRIMARY KEY, displaystatus VARCHAR(256)"},
};

// Named indexes: index -> "table(columns)".
const QMap<QString, QString> kLocalIndexes = {
    {QStringLiteral("msgrecord_index1"), QStringLiteral("msgrecord(unique_jid)")},
    {QStringLiteral("msgrecord_index3"), QStringLiteral("msgrecord(messageid)")},
    {QStringLiteral("msgrecord_index_uniquejid_time"), QStringLiteral("msgrecord(unique_jid, ztime)")},
    {QStringLiteral("msgrecord_index_uniquejid_sequenceId"), QStringLiteral("msgrecord(unique_jid, sequenceId)")},
    {QStringLiteral("mucrecord_index_roomJid"), QStringLiteral("mucrecord(roomJid)")},
    {QStringLiteral("mucmembers_index_roomJid_memberJid"), QStringLiteral("mucmembers(roomJid, memberJid)")},
    {QStringLiteral("dingmsginfo_index1"), QStringLiteral("dingmsginfo(sessionId)")},
    {QStringLiteral("dingmsginfo_index2"), QStringLiteral("dingmsginfo(time)")},
};

// Same four column sets as the msgrecord indexes, built on agentMessage. As in the local map, the
// automatic indexes SQLite makes for text primary keys are not listed, so the names read from the
// file must come without them.
const QMap<QString, QString> kAgentIndexes = {
    {QStringLiteral("agentMessage_index1"), QStringLiteral("agentMessage(unique_jid)")},
    {QStringLiteral("agentMessage_index3"), QStringLiteral("agentMessage(messageid)")},
    {QStringLiteral("agentMessage_index_uniquejid_time"), QStringLiteral("agentMessage(unique_jid, ztime)")},
    {QStringLiteral("agentMessage_index_uniquejid_sequenceId"), QStringLiteral("agentMessage(unique_jid, sequenceId)")},
};

// Taking the array by reference lets the compiler deduce N, so the range loop sees every entry
// without a separate count. A pointer parameter would lose the length.
template <size_t N>
QStringList tableNames(const Layout (&layout)[N])
{
    QStringList names;
    for (const Layout &entry : layout)
        names << QString::fromLatin1(entry.table);
    // Sorted to match the order in which the tests expect schemaNames to answer. For the agent
    // layout this gives agentMessage, filedisplayinfo, filereceviestatus, filestatuslocalinfo,
    // latestFriend, uncloseSession, videoinfo.
    names.sort();
    return names;
}

// Maps the text in a data row to an open connection. Only the exact word "agent" selects the agent
// file; any other text gives the local one, so a mistyped row would silently test the local file.
QSqlDatabase databaseOf(const QString &which)
{
    return which == QLatin1String("agent") ? DBManager::agentDatabase() : DBManager::localDatabase();
}

// Turns "jid roomJid" into the list jid, roomJid. Long lists are written as several adjacent
// literals, which the compiler joins without a gap, so each piece but the last has to end with a
// space or two names would merge into one. Doubled spaces do no harm, as empty parts are skipped.
QStringList names(const char *list)
{
    return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// Creation and migration of both files' layouts.
class TestDBSchema : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order of declaration, so this one runs first although
    // it is defined last. A slot whose name ends in _data is not a test itself; it fills the rows
    // for the slot of the same name without the suffix.
    void schemaStepReportsDamage();
    void freshFileTables();
    void freshFileColumns_data();
    void freshFileColumns();
    void freshFileIndexesAndRows();
    void reopenChangesNothing();
    void migrationAppendsColumns_data();
    void migrationAppendsColumns();
    void messageTableIndexMigration();
    void messageTableDropsMisspelledIndex();
    void appNumberDefault();
    void companionsOfExistingTables();
    void roomIndexAddedToExistingTable();
    void agentMessageLeftUnchanged();
    void withoutFullSchemaOnlyLoginInfo();
    void dropLegacyTables();
    void replaceColumnText();

private:
    // Builds the local file from statements, then opens it with the full schema.
    bool openLegacy(TestStore &store, const QStringList &statements, bool agent = false);
};

// With agent set, the agent file is built and opened instead of the local one, and the other file
// is not opened here. The statements must run before DBManager touches the path, since the schema
// step decides what to create or add from the tables it finds. Returns false without opening
// anything if the file can't be built, so callers wrap the call in QVERIFY.
bool TestDBSchema::openLegacy(TestStore &store, const QStringList &statements, bool agent)
{
    if (!TestStore::buildFile(agent ? store.agentPath() : store.localPath(), statements))
        return false;
    // The last argument of openLocalDatabase asks for the full schema. The agent call has no such
    // switch. withoutFullSchemaOnlyLoginInfo passes false and therefore can't use this helper.
    return agent ? DBManager::openAgentDatabase(store.account(), store.dataFolder())
                 : DBManager::openLocalDatabase(store.account(), store.dataFolder(), true);
}

// Compares the complete set of table names, so both a missing table and an extra one fail.
void TestDBSchema::freshFileTables()
{
    TestStore store;
    QVERIFY(store.open());
    QCOMPARE(TestStore::schemaNames(DBManager::localDatabase(), QStringLiteral("table")), tableNames(kLocalLayout));
    // The comparison above would still pass if a table were removed from the schema and from
    // kLocalLayout together. The fixed number catches that, and has to be raised by hand when a
    // table is added, along with the counts 44, 45 and 48 in the tests below.
    QCOMPARE(TestStore::schemaNames(DBManager::localDatabase(), QStringLiteral("table")).size(), 45);
    QCOMPARE(TestStore::schemaNames(DBManager::agentDatabase(), QStringLiteral("table")), tableNames(kAgentLayout));
}

// Makes one row per table, 45 local and 7 agent, so a failure names the table in its tag. Adding
// an entry to a layout array is enough to have its columns tested.
void TestDBSchema::freshFileColumns_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    // The prefix keeps the tags apart for tables found in both files: videoinfo gives "local
    // videoinfo" and "agent videoinfo". The streamed C strings are stored as QString, which
    // matches the column types declared above.
    for (const Layout &entry : kLocalLayout)
        QTest::addRow("local %s", entry.table) << "local" << entry.table << entry.columns;
    for (const Layout &entry : kAgentLayout)
        QTest::addRow("agent %s", entry.table) << "agent" << entry.table << entry.columns;
}

// Runs once for each row and creates a new pair of files every time, so what is read is the layout
// from the CREATE statements and not the outcome of a migration.
void TestDBSchema::freshFileColumns()
{
    QFETCH(QString, database);
    QFETCH(QString, table);
    QFETCH(QString, columns);
    TestStore store;
    QVERIFY(store.open());
    QCOMPARE(TestStore::columnDefinitions(databaseOf(database), table), columns);
}

// Covers the rest of a new file: index names, the columns each index spans, and the rows present
// before any use.
void TestDBSchema::freshFileIndexesAndRows()
{
    TestStore store;
    QVERIFY(store.open());
    // A QSqlDatabase is a handle that shares the connection. These two are declared after store,
    // so they are destroyed before it and don't keep a connection in use while the store is torn
    // down.
    const QSqlDatabase local = DBManager::localDatabase();
    const QSqlDatabase agent = DBManager::agentDatabase();
    // QMap returns its keys in ascending order, here msgrecord_index1 before msgrecord_index3
    // before msgrecord_index_uniquejid_sequenceId, since digits sort before the underscore. The
    // list read from the file must be in the same order.
    QCOMPARE(TestStore::schemaNames(local, QStringLiteral("index")), kLocalIndexes.keys());
    // The names alone would not reveal an index on the wrong columns or with its columns swapped.
    // The order matters, because SQLite can use (unique_jid, ztime) for a search by unique_jid but
    // not for one by ztime alone.
    for (auto it = kLocalIndexes.cbegin(); it != kLocalIndexes.cend(); ++it)
        QCOMPARE(TestStore::indexColumns(local, it.key()), it.value());
    QCOMPARE(TestStore::schemaNames(agent, QStringLiteral("index")), kAgentIndexes.keys());
    for (auto it = kAgentIndexes.cbegin(); it != kAgentIndexes.cend(); ++it)
        QCOMPARE(TestStore::indexColumns(agent, it.key()), it.value());

    // The one row schema creation writes: "all_session" with the empty text (not NULL).
    QCOMPARE(TestStore::scalar(local, QStringLiteral("SELECT count(*) FROM last_time")).toInt(), 1);
    // In SQL a NULL is not equal to the empty text, so a row holding NULL would make this count 0
    // while the count above stayed 1. Together the two counts prove that the row exists, is alone
    // and holds text.
    QCOMPARE(TestStore::scalar(local, QStringLiteral("SELECT count(*) FROM last_time WHERE sessionId = 'all_session' "
                                                     "AND lastTime = ''")).toInt(), 1);
    for (const Layout &entry : kAgentLayout)
        QCOMPARE(TestStore::scalar(agent, QStringLiteral("SELECT count(*) FROM ") + entry.table).toInt(), 0);
    // Statements that fail during creation may be passed over without making the open fail, so the
    // log is checked as well as the result.
    QVERIFY(!store.log().contains(QStringLiteral("ERROR")));
}

// Opening must be repeatable: a second pass over complete files may not add columns, rebuild
// indexes or insert the starting row again.
void TestDBSchema::reopenChangesNothing()
{
    TestStore store;
    QVERIFY(store.open());
    // The snapshots are plain string lists taken before the close, so they stay valid once the
    // connections are gone.
    const QStringList local = TestStore::schemaSnapshot(DBManager::localDatabase());
    const QStringList agent = TestStore::schemaSnapshot(DBManager::agentDatabase());
    store.close();
    QVERIFY(store.open());
    QCOMPARE(TestStore::schemaSnapshot(DBManager::localDatabase()), local);
    QCOMPARE(TestStore::schemaSnapshot(DBManager::agentDatabase()), agent);
    // The snapshot is about the schema, so the row is counted separately. A second 'all_session'
    // row would show up as 2.
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT count(*) FROM last_time")).toInt(), 1);
}

// Each row gives an older CREATE statement and the columns expected after opening. The test relies
// on two positions: the first name in columns must be a text column it can fill with 'old', and
// the last must be a column that the migration adds without a default. The exception is a tag
// containing "nothing added", where the last column must have a default other than NULL.
void TestDBSchema::migrationAppendsColumns_data()
{
    QTest::addColumn<bool>("agent");
    QTest::addColumn<QString>("legacy");      // creation statement of the older layout
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns"); // after the open

    // The two missing columns are appended in the order of the new layout, so this table ends up
    // like one in a new file.
    QTest::newRow("latestfriendnew") << false
        << "CREATE TABLE latestfriendnew(jid VARCHAR(100) PRIMARY KEY, displayname VARCHAR(100), accountNo VARCHAR(100), "
           "icon VARCHAR(100), signature VARCHAR(100), time VARCHAR(100), lastcontent VARCHAR(1000), onjob VARCHAR(100), "
           "issystemnotice INT, appkey VARCHAR(100))"
        << "latestfriendnew"
        << names("jid displayname accountNo icon signature time lastcontent onjob issystemnotice appkey isTop isLocalSession");
    // atlist and sequenceId are both missing here. sequenceId must be added before the index on
    // (unique_jid, sequenceId) can be created, which messageTableIndexMigration checks.
    QTest::newRow("msgrecord") << false
        << "CREATE TABLE msgrecord(id VARCHAR(20) PRIMARY KEY, jid VARCHAR(100), unique_jid VARCHAR(100), "
           "sender VARCHAR(100), time VARCHAR(100), content TEXT, true_content TEXT, message_flag VARCHAR(20), "
           "title_color VARCHAR(20), message_type INT, receivetime VARCHAR(100), readed INT, senderJid VARCHAR(100), "
           "ztime VARCHAR(100), msgStatus VARCHAR(20), burnFlag VARCHAR(10), messageid VARCHAR(100), "
           "videoRotate VARCHAR(5), extension1 VARCHAR(100), extension2 VARCHAR(100), extension3 VARCHAR(20))"
        << "msgrecord"
        << names("id jid unique_jid sender time content true_content message_flag title_color message_type receivetime "
                 "readed senderJid ztime msgStatus burnFlag messageid videoRotate extension1 extension2 extension3 atlist "
                 "sequenceId");
    QTest::newRow("message_session") << false
        << "CREATE TABLE message_session(sessionId VARCHAR(40) PRIMARY KEY, localDelete TEXT, serverDelete TEXT, "
           "localRead TEXT, serverRead TEXT, localReadStatus TEXT, serverReadStatus TEXT, archSeq VARCHAR(20), "
           "startSeq VARCHAR(20), endSeq VARCHAR(20), maxSeq VARCHAR(20))"
        << "message_session"
        << names("sessionId localDelete serverDelete localRead serverRead localReadStatus serverReadStatus archSeq "
                 "startSeq endSeq maxSeq recall noticeid noticestatus");
    // A new file has isoutsidefriend between fullversion and extension1, while a migrated one has
    // it last. Code that reads or inserts by position instead of by name would therefore mix up
    // extension1, extension2 and isoutsidefriend in one of the two kinds of file.
    QTest::newRow("localfriendNew: isoutsidefriend last") << false
        << "CREATE TABLE localfriendNew(jid VARCHAR(100) PRIMARY KEY, mysetname VARCHAR(100), nickname VARCHAR(100), "
           "accountuid VARCHAR(100), accountno VARCHAR(100), issys VARCHAR(100), signature VARCHAR(100), "
           "samllversion INT, birthday VARCHAR(100), sex VARCHAR(100), photoname VARCHAR(100), groupid VARCHAR(100), "
           "department VARCHAR(100), fulldepartment VARCHAR(100), profession VARCHAR(100), systemmobile VARCHAR(100), "
           "otherphone VARCHAR(100), extensionnum VARCHAR(100), mail VARCHAR(100), leadername VARCHAR(100), "
           "leaderuid VARCHAR(100), worklocation VARCHAR(100), isemployee VARCHAR(100), isadmin VARCHAR(10), "
           "iscooperate INT, companycode VARCHAR(100), ismyfriend INT, fullversion INT, extension1 VARCHAR(100), "
           "extension2 VARCHAR(100))"
        << "localfriendNew"
        << names("jid mysetname nickname accountuid accountno issys signature samllversion birthday sex photoname "
                 "groupid department fulldepartment profession systemmobile otherphone extensionnum mail leadername "
                 "leaderuid worklocation isemployee isadmin iscooperate companycode ismyfriend fullversion extension1 "
                 "extension2 isoutsidefriend");
    // The 14 old columns are followed by 8 added ones in the order in which the migration adds
    // them. In a new file headImage comes right after isExist; here it is next to last. Reordering
    // the migration steps changes the layout of files migrated from then on and fails this row.
    QTest::newRow("mucrecord: migration order") << false
        << "CREATE TABLE mucrecord(jid VARCHAR(100), roomJid VARCHAR(100), roomName VARCHAR(100), ownerJid VARCHAR(100), "
           "managerJid VARCHAR(100), memberCount VARCHAR(100), createTime VARCHAR(100), version VARCHAR(100), "
           "topsigntype INT, topsigndate VARCHAR(100), classify VARCHAR(20), noticesubject VARCHAR(100), "
           "noticecontent VARCHAR(1000), localExist VARCHAR(1))"
        << "mucrecord"
        << names("jid roomJid roomName ownerJid managerJid memberCount createTime version topsigntype topsigndate "
                 "classify noticesubject noticecontent localExist isExist isOpenBarCode isOpenJoinValidate "
                 "isOpenWaterMark isInnerMuc isAutoRelease headImage companyCode");
    // Here isExist and isInnerMuc are already present, so each column has to be looked up by
    // itself. A check of the first or last added column alone would skip the six still missing or
    // try to add some twice. Those six keep the same relative order as in the row above.
    QTest::newRow("mucrecord: partly migrated") << false
        << "CREATE TABLE mucrecord(jid VARCHAR(100), roomJid VARCHAR(100), localExist VARCHAR(1), isExist VARCHAR(1), "
           "isInnerMuc INT)"
        << "mucrecord"
        << names("jid roomJid localExist isExist isInnerMuc isOpenBarCode isOpenJoinValidate isOpenWaterMark "
                 "isAutoRelease headImage companyCode");
    QTest::newRow("mucmembers") << false
        << "CREATE TABLE mucmembers(roomJid VARCHAR(100), memberJid VARCHAR(100), memberName VARCHAR(100), "
           "memberHead VARCHAR(100))"
        << "mucmembers" << names("roomJid memberJid memberName memberHead mucsignature");
    // Seven columns from isInteractive to version are added. The similar table localservicenumber
    // gets no such treatment, as companionsOfExistingTables shows.
    QTest::newRow("servicenumber") << false
        << "CREATE TABLE servicenumber(servicecode VARCHAR(100) PRIMARY KEY, name VARCHAR(100), "
           "description VARCHAR(100), serviceicon VARCHAR(100), subtype INT, isbindapp INT, issub INT)"
        << "servicenumber"
        << names("servicecode name description serviceicon subtype isbindapp issub isInteractive menu subject "
                 "contactWay isFold channelId version");
    // A new file has appmenuname as its fourth column, a migrated one has it last. The order also
    // matters to the test: an added isdelete reads 0 in old rows and not NULL, so it could not
    // serve as the last column in the NULL check.
    QTest::newRow("appnumbernew: isdelete before appmenuname") << false
        << "CREATE TABLE appnumbernew(appcode VARCHAR(100) PRIMARY KEY, name VARCHAR(100), description VARCHAR(100), "
           "pcappurl VARCHAR(100), appicon VARCHAR(100), subtype INT, isbindservice INT, parentid VARCHAR(100), "
           "grouptype INT, level INT, sortid VARCHAR(100), remindversion INT, istip INT)"
        << "appnumbernew"
        << names("appcode name description pcappurl appicon subtype isbindservice parentid grouptype level sortid "
                 "remindversion istip isdelete appmenuname");
    QTest::newRow("unclosesession") << false
        << "CREATE TABLE unclosesession(Jid VARCHAR(100) PRIMARY KEY, Displayname VARCHAR(100), Icon VARCHAR(100), "
           "Time VARCHAR(100), Lastcontent VARCHAR(1000), Issystemnotice INT, Appkey VARCHAR(100), IsTop INT)"
        << "unclosesession"
        << names("Jid Displayname Icon Time Lastcontent Issystemnotice Appkey IsTop isFold DisplayTime");
    QTest::newRow("roomnotice") << false
        << "CREATE TABLE roomnotice(roomjid VARCHAR(100) PRIMARY KEY, noticeid VARCHAR(100), noticetitle VARCHAR(100), "
           "noticecontent VARCHAR(1000), readstatus INT)"
        << "roomnotice" << names("roomjid noticeid noticetitle noticecontent readstatus userid updatetime");
    // photoName is third in a new file but follows welcome here, since it is added later like the
    // four columns after it.
    QTest::newRow("cs_channel") << false
        << "CREATE TABLE cs_channel(channelId VARCHAR(20) PRIMARY KEY, channelName VARCHAR(20), welcome TEXT)"
        << "cs_channel" << names("channelId channelName welcome photoName status allowClose version allowOpen");
    // Besides gaining three columns, this table changes the number of tables: when it already
    // exists, dingsmsgfileoinfo is not created, and the file ends up with 44 instead of 45.
    QTest::newRow("dingmsginfo") << false
        << "CREATE TABLE dingmsginfo(sessionId VARCHAR(100) PRIMARY KEY, createrJid VARCHAR(100), "
           "createrNickName VARCHAR(100), type INT, msgContent TEXT, fileList TEXT, picList TEXT, audioName VARCHAR(150), "
           "readSeq INT, maxSeq INT, time VARCHAR(100), ackUserIdList TEXT, unAckUserIdList TEXT, isRecv VARCHAR(10), "
           "newReplyTime VARCHAR(100), isMyAckFlag VARCHAR(10))"
        << "dingmsginfo"
        << names("sessionId createrJid createrNickName type msgContent fileList picList audioName readSeq maxSeq time "
                 "ackUserIdList unAckUserIdList isRecv newReplyTime isMyAckFlag pcLink operatorIds isAtMyFlag");
    // SQLite compares column names without regard to case, so adding userid next to USERID would
    // fail as a duplicate. The lookup has to find it in any case. The default 'x' on the last
    // column makes the old row read 'x' there, which gives the expected count of 0.
    QTest::newRow("column found in other case: nothing added") << false
        << "CREATE TABLE roomnotice(roomjid VARCHAR(100) PRIMARY KEY, USERID VARCHAR(100), UpdateTime VARCHAR(100) "
           "DEFAULT 'x')"
        << "roomnotice" << names("roomjid USERID UpdateTime");
    // The name mucsignature occurs inside oldmucsignatureText, and that counts as found, so the
    // table keeps its three columns. The default 'x' serves the same purpose as in the row above.
    QTest::newRow("column found inside a longer name: nothing added") << false
        << "CREATE TABLE mucmembers(roomJid VARCHAR(100), memberJid VARCHAR(100), oldmucsignatureText VARCHAR(100) "
           "DEFAULT 'x')"
        << "mucmembers" << names("roomJid memberJid oldmucsignatureText");
    // The only row for the agent file; its first value sends both the building and the opening to
    // the agent path.
    QTest::newRow("agent latestFriend") << true
        << "CREATE TABLE latestFriend(uid VARCHAR(20) PRIMARY KEY, name VARCHAR(20), icon VARCHAR(100), "
           "endTime VARCHAR(20), startTime VARCHAR(20), msgTime VARCHAR(20), content TEXT)"
        << "latestFriend" << names("uid name icon endTime startTime msgTime content employeeNumber");
}

// Opens an older file holding one row and checks the column order, the survival of that row and
// the number of tables, then opens it again to see that the migration has nothing left to do.
void TestDBSchema::migrationAppendsColumns()
{
    QFETCH(bool, agent);
    QFETCH(QString, legacy);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    // Read from the tag, so renaming such a row without keeping the words "nothing added" would
    // change the count expected below from 0 to 1.
    const bool nothingAdded = QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("nothing added"));
    // dingmsginfo of an older file never gains its file table.
    const int tables = agent ? 7 : (table == QLatin1String("dingmsginfo") ? 44 : 45);
    TestStore store;
    const QString key = columns.first();
    // For the mucmembers row this runs INSERT INTO mucmembers(roomJid) VALUES('old'). The other
    // columns stay NULL or take their default, and the row is in the file before the migration
    // starts.
    QVERIFY(openLegacy(store, {legacy, QStringLiteral("INSERT INTO %1(%2) VALUES('old')").arg(table, key)}, agent));
    // Declared outside the block so that it outlives the database handle and can be compared after
    // the reopen.
    QStringList snapshot;
    {
        // The handle lives only in this block. Qt warns that a connection is still in use if it is
        // removed while a QSqlDatabase copy exists, so the copy has to be gone before
        // store.close().
        const QSqlDatabase database = agent ? DBManager::agentDatabase() : DBManager::localDatabase();
        QCOMPARE(TestStore::columnNames(database, table), columns);
        // The older row is kept; an added column reads NULL in it.
        QCOMPARE(TestStore::scalar(database, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = 'old' AND %3 IS NULL")
                                                 .arg(table, key, columns.last())).toInt(),
                 nothingAdded ? 0 : 1);
        // Also shows that the tables missing from the older file were created: it started with one
        // table, and the open supplied the others.
        QCOMPARE(TestStore::schemaNames(database, QStringLiteral("table")).size(), tables);
        snapshot = TestStore::schemaSnapshot(database);
    }
    // The next open changes nothing.
    store.close();
    // openLegacy opened one of the two files, while this opens both. The snapshot is compared only
    // for the file that was migrated.
    QVERIFY(store.open());
    QCOMPARE(TestStore::schemaSnapshot(agent ? DBManager::agentDatabase() : DBManager::localDatabase()), snapshot);
}

// An existing msgrecord gets a different set of indexes from a new one. The open drops
// msgrecord_index2 and the misspelled msgrecord_index_sqeuenceId and creates the two combined
// indexes, but does not add msgrecord_index1 or msgrecord_index3.
void TestDBSchema::messageTableIndexMigration()
{
    TestStore store;
    QVERIFY(openLegacy(store, {QStringLiteral("CREATE TABLE msgrecord(id VARCHAR(20) PRIMARY KEY, unique_jid VARCHAR(100), "
                                              "messageid VARCHAR(100), ztime VARCHAR(100), time VARCHAR(100))"),
                               QStringLiteral("CREATE INDEX msgrecord_index2 on msgrecord(time)"),
                               QStringLiteral("CREATE INDEX msgrecord_index_sqeuenceId on msgrecord(id)"),
                               QStringLiteral("INSERT INTO msgrecord(id, unique_jid) VALUES('m1', 'ab')")}));
    const QSqlDatabase local = DBManager::localDatabase();
    QCOMPARE(TestStore::columnNames(local, QStringLiteral("msgrecord")),
             names("id unique_jid messageid ztime time atlist sequenceId"));
    QStringList indexes;
    // The same open creates the remaining tables with their own indexes, such as
    // dingmsginfo_index1, so the list is narrowed to names that begin with msgrecord.
    for (const QString &name : TestStore::schemaNames(local, QStringLiteral("index"))) {
        if (name.startsWith(QLatin1String("msgrecord")))
            indexes << name;
    }
    QCOMPARE(indexes, QStringList({QStringLiteral("msgrecord_index_uniquejid_sequenceId"),
                                   QStringLiteral("msgrecord_index_uniquejid_time")}));
    QCOMPARE(TestStore::indexColumns(local, QStringLiteral("msgrecord_index_uniquejid_time")),
             QStringLiteral("msgrecord(unique_jid, ztime)"));
    // The row still holds its value, so the table was extended in place and not replaced by an
    // empty one.
    QCOMPARE(TestStore::scalar(local, QStringLiteral("SELECT unique_jid FROM msgrecord WHERE id = 'm1'")).toString(),
             QStringLiteral("ab"));
}

// Puts the misspelled index into an otherwise complete file. Dropping it must not depend on
// columns being missing, and must leave the correctly spelled index and msgrecord_index1 in place.
void TestDBSchema::messageTableDropsMisspelledIndex()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(TestStore::exec(DBManager::localDatabase(),
                            QStringLiteral("CREATE INDEX msgrecord_index_sqeuenceId on msgrecord(sequenceId)")));
    store.close();
    QVERIFY(store.open());
    // isIndexExist takes the table name and the rest of the index name separately: msgrecord and
    // _index1 stand for msgrecord_index1.
    QVERIFY(!DBManager::isIndexExist(QStringLiteral("msgrecord"), QStringLiteral("_index_sqeuenceId")));
    QVERIFY(DBManager::isIndexExist(QStringLiteral("msgrecord"), QStringLiteral("_index_uniquejid_sequenceId")));
    QVERIFY(DBManager::isIndexExist(QStringLiteral("msgrecord"), QStringLiteral("_index1")));
}

// isdelete has no default in a new file but one of 0 when added to an older table. Rows written
// before the column existed then read 0 instead of NULL, so a condition such as isdelete = 0 also
// finds them.
void TestDBSchema::appNumberDefault()
{
    {
        // The block ends this store before the next is opened, because both are reached through
        // the same DBManager connection. dflt_value is NULL in SQLite's table information when a
        // column was declared without a default.
        TestStore fresh;
        QVERIFY(fresh.open());
        QVERIFY(TestStore::scalar(DBManager::localDatabase(),
                                  QStringLiteral("SELECT dflt_value FROM pragma_table_info('appnumbernew') WHERE name = 'isdelete'"))
                    .isNull());
    }
    TestStore store;
    QVERIFY(openLegacy(store, {QStringLiteral("CREATE TABLE appnumbernew(appcode VARCHAR(100) PRIMARY KEY, name VARCHAR(100))"),
                               QStringLiteral("INSERT INTO appnumbernew(appcode) VALUES('a1')")}));
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT isdelete FROM appnumbernew WHERE appcode = 'a1'")),
             QVariant(0));
}

// Some tables are created together with a second table or with indexes. This pins down what
// happens when the main table exists and its companion does not, which differs from table to
// table.
void TestDBSchema::companionsOfExistingTables()
{
    TestStore store;
    // dingmsginfo of an older client without its file table; an older
    // localservicenumber; servicenumber and unclosesession without companions.
    QVERIFY(openLegacy(store, {QStringLiteral("CREATE TABLE dingmsginfo(sessionId VARCHAR(100) PRIMARY KEY, time VARCHAR(100))"),
                               QStringLiteral("CREATE TABLE servicenumber(servicecode VARCHAR(100) PRIMARY KEY)"),
                               QStringLiteral("CREATE TABLE unclosesession(Jid VARCHAR(100) PRIMARY KEY)")}));
    // An existing dingmsginfo prevents both its file table and its indexes from being created,
    // whereas localservicenumber and unclosesessionorder are made even though their main tables
    // are present.
    QVERIFY(!DBManager::isTableExist(QStringLiteral("dingsmsgfileoinfo")));
    QVERIFY(!DBManager::isIndexExist(QStringLiteral("dingmsginfo"), QStringLiteral("_index1")));
    QVERIFY(DBManager::isTableExist(QStringLiteral("localservicenumber")));
    QVERIFY(DBManager::isTableExist(QStringLiteral("unclosesessionorder")));
    // All 45 tables except dingsmsgfileoinfo. The second open below leaves it absent too, so code
    // that uses this table has to allow for files without it.
    QCOMPARE(TestStore::schemaNames(DBManager::localDatabase(), QStringLiteral("table")).size(), 44);
    store.close();
    QVERIFY(store.open());
    QVERIFY(!DBManager::isTableExist(QStringLiteral("dingsmsgfileoinfo")));

    // A second account gives a separate file, and localDatabase() refers to it from the next open
    // on. An existing localservicenumber keeps its two columns, unlike servicenumber, whose
    // missing columns are added.
    TestStore old(QStringLiteral("bob"));
    QVERIFY(openLegacy(old, {QStringLiteral("CREATE TABLE localservicenumber(servicecode VARCHAR(100) PRIMARY KEY, name VARCHAR(100))")}));
    QCOMPARE(TestStore::columnNames(DBManager::localDatabase(), QStringLiteral("localservicenumber")),
             names("servicecode name"));
}

// The indexes on the room tables are added to existing tables as well, unlike msgrecord_index1 or
// those of dingmsginfo. Only the columns they span need to be there from the start.
void TestDBSchema::roomIndexAddedToExistingTable()
{
    TestStore store;
    QVERIFY(openLegacy(store, {QStringLiteral("CREATE TABLE mucrecord(jid VARCHAR(100), roomJid VARCHAR(100))"),
                               QStringLiteral("CREATE TABLE mucmembers(roomJid VARCHAR(100), memberJid VARCHAR(100))")}));
    QCOMPARE(TestStore::indexColumns(DBManager::localDatabase(), QStringLiteral("mucrecord_index_roomJid")),
             QStringLiteral("mucrecord(roomJid)"));
    QCOMPARE(TestStore::indexColumns(DBManager::localDatabase(), QStringLiteral("mucmembers_index_roomJid_memberJid")),
             QStringLiteral("mucmembers(roomJid, memberJid)"));
}

// agentMessage is not migrated: an existing table gains neither columns nor indexes. The list of
// indexes for the whole agent file is empty because agentMessage is the only agent table with
// named ones.
void TestDBSchema::agentMessageLeftUnchanged()
{
    TestStore store;
    QVERIFY(openLegacy(store, {QStringLiteral("CREATE TABLE agentMessage(id VARCHAR(20) PRIMARY KEY, unique_jid VARCHAR(100))")},
                       true));
    QCOMPARE(TestStore::columnNames(DBManager::agentDatabase(), QStringLiteral("agentMessage")), names("id unique_jid"));
    QCOMPARE(TestStore::schemaNames(DBManager::agentDatabase(), QStringLiteral("index")), QStringList());
}

// Opening the local file without the full schema creates loginInfo and nothing else. The older
// msgrecord keeps its single column, so neither creation nor migration of the other tables takes
// place.
void TestDBSchema::withoutFullSchemaOnlyLoginInfo()
{
    TestStore store;
    QVERIFY(TestStore::buildFile(store.localPath(), {QStringLiteral("CREATE TABLE msgrecord(id VARCHAR(20) PRIMARY KEY)")}));
    QVERIFY(DBManager::openLocalDatabase(store.account(), store.dataFolder(), false));
    QCOMPARE(TestStore::schemaNames(DBManager::localDatabase(), QStringLiteral("table")),
             QStringList({QStringLiteral("loginInfo"), QStringLiteral("msgrecord")}));
    QCOMPARE(TestStore::columnNames(DBManager::localDatabase(), QStringLiteral("msgrecord")), names("id"));
}

// Opening leaves tables it doesn't know alone, so the file has 45 + 3 = 48 tables until
// dropLegacyTables is called. Two of the old names are the beginning of current ones, localfriend
// of localfriendNew and appnumberversion of appnumberversionnew, so the drop has to go by the full
// name.
void TestDBSchema::dropLegacyTables()
{
    TestStore store;
    QVERIFY(openLegacy(store, {QStringLiteral("CREATE TABLE localfriend(jid TEXT)"),
                               QStringLiteral("CREATE TABLE appnumberversion(myjid TEXT)"),
                               QStringLiteral("CREATE TABLE msglist(id TEXT)")}));
    QCOMPARE(TestStore::schemaNames(DBManager::localDatabase(), QStringLiteral("table")).size(), 48);
    DBManager::dropLegacyTables();
    QCOMPARE(TestStore::schemaNames(DBManager::localDatabase(), QStringLiteral("table")), tableNames(kLocalLayout));
}

// Replaces part of a text in every row of one column: "old" becomes "it's new" both in the middle
// of 'C:/old/a.mp4' and near the end of 'D:/x/old/'. The quote in the new text would end an SQL
// literal early if it were pasted in unescaped.
void TestDBSchema::replaceColumnText()
{
    TestStore store;
    QVERIFY(store.open());
    const QSqlDatabase local = DBManager::localDatabase();
    QVERIFY(TestStore::exec(local, QStringLiteral("INSERT INTO videoinfo(msgId, videoUrl) VALUES('1', 'C:/old/a.mp4'), "
                                                  "('2', 'D:/x/old/'), ('3', NULL)")));
    QVERIFY(DBManager::replaceColumnText(local, QStringLiteral("videoinfo"), QStringLiteral("videoUrl"),
                                         QStringLiteral("old"), QStringLiteral("it's new")));
    // group_concat leaves out NULL, so two values joined by one bar show that the third row is
    // still NULL. Had it become empty text, the result would have a further bar.
    QCOMPARE(TestStore::scalar(local, QStringLiteral("SELECT group_concat(videoUrl, '|') FROM videoinfo")).toString(),
             QStringLiteral("C:/it's new/a.mp4|D:/x/it's new/"));
    // A failing statement must be reported through the result; a missing table is the simplest way
    // to cause one.
    QVERIFY(!DBManager::replaceColumnText(local, QStringLiteral("nosuchtable"), QStringLiteral("videoUrl"),
                                          QStringLiteral("a"), QStringLiteral("b")));
}

// DBSchema::apply returns an error only for a damaged file. A caller can't conclude from an
// invalid, meaning empty, error that every statement succeeded.
void TestDBSchema::schemaStepReportsDamage()
{
    TestStore store;
    QVERIFY(store.open());
    // A healthy file: failing statements are skipped silently and report no damage.
    QVERIFY(!DBSchema::apply(DBManager::localDatabase(), DBSchema::localTables()).isValid());
    // The connections have to be closed before the agent file is overwritten, or SQLite would
    // still hold it open with pages from before.
    store.close();
    QFile junk(store.agentPath());
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // WriteOnly empties the file first, so it consists of 4096 equal bytes and lacks the header
    // every SQLite database starts with. The close that follows flushes them to disk before SQLite
    // reads the file.
    junk.write(QByteArray(4096, 'j'));
    junk.close();
    // A connection with its own name is used so that apply meets the damage directly, without the
    // open logic of DBManager in between.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("junk"));
    other.setDatabaseName(store.agentPath());
    // This succeeds even on junk, because SQLite reads the header only when the first statement
    // runs. The damage can therefore surface no earlier than in apply.
    QVERIFY(other.open());
    const QSqlError damage = DBSchema::apply(other, DBSchema::agentTables());
    QVERIFY(damage.isValid());
    // Being valid is not enough: the error must also be one that isCorruptError recognises, so
    // that damage can be told from an ordinary failed statement.
    QVERIFY(DBAccess::isCorruptError(damage));
    // The release goes by connection name, so it is done while other still refers to the open
    // connection.
    ConnectionCache::release(other.connectionName());
    TestStore::closeConnection(other);
    // The schema step reports damage but neither repairs nor replaces the file: it still has the
    // 4096 bytes written above. The cast is needed because QCOMPARE wants both sides to have the
    // same type and size() returns qint64.
    QCOMPARE(junk.size(), qint64(4096));
}

// Runs the tests under a QCoreApplication, so no display is needed, while Qt can still find its
// SQL driver plugins. The moc output is included because the class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestDBSchema)
#include "tst_dbschema.moc"
