#include "store/DBSchema.h"

#include "store/DBAccess.h"
#include "store/DBLastTime.h"

namespace {

// Column lists shared by several tables.
const QString kMessageColumns = QStringLiteral(
    "(id VARCHAR(20) PRIMARY KEY, jid VARCHAR(100), unique_jid VARCHAR(100), sender VARCHAR(100), "
    "time VARCHAR(100), content TEXT, true_content TEXT, message_flag VARCHAR(20), title_color VARCHAR(20), "
    "message_type INT, receivetime VARCHAR(100), readed INT, senderJid VARCHAR(100), ztime VARCHAR(100), "
    "msgStatus VARCHAR(20), burnFlag VARCHAR(10), messageid VARCHAR(100), videoRotate VARCHAR(5), "
    "extension1 VARCHAR(100), extension2 VARCHAR(100), extension3 VARCHAR(20), atlist TEXT, sequenceId INT64)");
// This list and the next three are used in both layouts, under the same table names. A change to
// one of them reaches new files only; a file that already has the table needs a matching entry in
// that table's migrations. SQLite does not enforce VARCHAR lengths, so a longer fileid is stored
// whole.
const QString kFileReceiveStatusColumns = QStringLiteral("(fileid VARCHAR(20) PRIMARY KEY, status VARCHAR(100))");
const QString kFileStatusColumns = QStringLiteral(
    "(fileid VARCHAR(20) PRIMARY KEY, downloadstatus VARCHAR(256), savetocloud VARCHAR(256), transmit VARCHAR(256))");
const QString kVideoInfoColumns = QStringLiteral(
    "(msgId VARCHAR(20) PRIMARY KEY, videoUrl VARCHAR(256), picUrl VARCHAR(256), videoName VARCHAR(256), "
    "videoPicName VARCHAR(256))");
const QString kFileDisplayColumns = QStringLiteral("(msgid VARCHAR(20) PRIMARY KEY, displaystatus VARCHAR(256))");
const QString kGroupColumns = QStringLiteral("(groupId VARCHAR(100) PRIMARY KEY, groupName VARCHAR(100))");
// One row per myjid, since it is the primary key. Five version tables of the local layout share
// this list.
const QString kVersionColumns = QStringLiteral("(myjid VARCHAR(20) PRIMARY KEY, version VARCHAR(20))");
// Used for servicenumber and for its companion localservicenumber, so new files get both with the
// same columns in the same order.
const QString kServiceNumberColumns = QStringLiteral(
    "(servicecode VARCHAR(100) PRIMARY KEY, name VARCHAR(100), description VARCHAR(100), serviceicon VARCHAR(100), "
    "subtype INT, isbindapp INT, issub INT, isInteractive CHAR(1), menu TEXT, subject VARCHAR(100), "
    "contactWay VARCHAR(100), isFold INT, channelId VARCHAR(20), version VARCHAR(100))");
const QString kQuickReplyColumns = QStringLiteral(
    "(quikrplyId VARCHAR(40) PRIMARY KEY, quikrplyIsGrp INT, quikrplyName VARCHAR(20), quikrplyCont VARCHAR(20), "
    "quikrplyPId VARCHAR(20))");
// A table with nothing but its key works as a set: a row's presence is all it can record.
const QString kAgentSessionKeyColumns = QStringLiteral("(agentSessionId VARCHAR(40) PRIMARY KEY)");

// The four indexes of a message table.
const QList<DBSchema::Index> kMessageIndexes = {
    {QStringLiteral("_index1"), QStringLiteral("(unique_jid)")},
    {QStringLiteral("_index3"), QStringLiteral("(messageid)")},
    {QStringLiteral("_index_uniquejid_time"), QStringLiteral("(unique_jid, ztime)")},
    {QStringLiteral("_index_uniquejid_sequenceId"), QStringLiteral("(unique_jid, sequenceId)")},
};

// Turns plain definitions into migrations without any index work. Each text is used twice by
// apply(): its first word is the column looked for, and the whole text follows ALTER TABLE ...
// ADD. "isdelete INT default 0" therefore looks for isdelete, and rows that were there before the
// column read 0 in it.
QList<DBSchema::ColumnAdd> adds(const QStringList &definitions)
{
    QList<DBSchema::ColumnAdd> list;
    for (const QString &definition : definitions)
        list.append({definition, {}, {}});
    return list;
}

// Starting point for the table definitions here: name, columns and simple migrations, with the
// remaining fields left at the defaults of DBSchema::Table. The columns text must include its
// outer parentheses, because it is appended directly to the table name and definedColumns() cuts
// off its first and last character.
DBSchema::Table plain(const char *creator, const char *name, const QString &columns,
                      const QStringList &migrations = QStringList())
{
    DBSchema::Table table;
    table.creator = QString::fromLatin1(creator);
    table.name = QString::fromLatin1(name);
    table.columns = columns;
    table.migrations = adds(migrations);
    return table;
}

DBSchema::Table loginInfo()
{
    return plain("createLoginInfoTable", "loginInfo",
                 QStringLiteral("(trueAccount VARCHAR(100) PRIMARY KEY, password VARCHAR(1000), showType INTEGER, "
                                "isSavePassword INTEGER, isAutoLogin INTEGER, photoUrl VARCHAR(100), "
                                "loginTime VARCHAR(100), password2 VARCHAR(1000), displayname VARCHAR(100), "
                                "signature VARCHAR(100), empphonenum VARCHAR(100), RemCookie VARCHAR(100), "
                                "PasswordLength VARCHAR(100))"));
}

// The message table with the full set of index rules: indexes for a new table, index changes tied
// to one migration, one index to remove and one to add in files that already have the table.
DBSchema::Table msgRecord()
{
    DBSchema::Table table = plain("createMsgRecordTable", "msgrecord", kMessageColumns);
    table.indexes = kMessageIndexes;
    // The index changes belong to the column and run only when it was missing. For a table without
    // sequenceId, apply() adds the column, drops msgrecord_index2 and creates
    // msgrecord_index_uniquejid_time on (unique_jid, ztime). A table that already has sequenceId
    // skips all three steps.
    table.migrations = {
        {QStringLiteral("atlist TEXT"), {}, {}},
        {QStringLiteral("sequenceId INT64"),
         {QStringLiteral("_index2")},
         {{QStringLiteral("_index_uniquejid_time"), QStringLiteral("(unique_jid, ztime)")}}},
    };
    // The suffix is compared letter by letter with the index names in the file, so its spelling
    // has to stay exactly as it is.
    table.dropWhenPresent = QStringList {QStringLiteral("_index_sqeuenceId")};
    // Apply() handles this list after the migrations, which matters here: the index covers
    // sequenceId, and creating it fails while the column is missing.
    table.ensureWhenPresent = {{QStringLiteral("_index_uniquejid_sequenceId"), QStringLiteral("(unique_jid, sequenceId)")}};
    return table;
}

DBSchema::Table lastTime()
{
    DBSchema::Table table = plain("createLastTimeTable", "last_time",
                                  QStringLiteral("(sessionId VARCHAR(40) PRIMARY KEY, lastTime VARCHAR(20))"));
    // Makes apply() write through DBLastTime when last_time was missing; a table already present
    // keeps its row.
    table.seedLastTime = true;
    return table;
}

// Adds one index that apply() checks for on new and existing tables alike, whatever the file's
// stamp says. The index is not unique, so it speeds up lookups but does not stop repeated rows.
// The assignment replaces the whole ensureAlways list, so a second call on the same table would
// discard the first index.
DBSchema::Table withEnsuredIndex(DBSchema::Table table, const char *suffix, const char *columns)
{
    table.ensureAlways = {{QString::fromLatin1(suffix), QString::fromLatin1(columns)}};
    return table;
}

// Attaches a second table that is handled along with the first. With CompanionOnCreation it is
// made when the main table is created, or by completeCreation(); with CompanionWhenMissing it is
// looked for on each apply(). The companion is only ever created: migrations and index lists act
// on the main table alone.
DBSchema::Table withCompanion(DBSchema::Table table, const char *companion, const QString &columns,
                              DBSchema::CompanionRule rule)
{
    table.companion = QString::fromLatin1(companion);
    table.companionColumns = columns;
    table.companionRule = rule;
    return table;
}

DBSchema::Table dingMsg()
{
    DBSchema::Table table = withCompanion(
        plain("createDingMsgTables", "dingmsginfo",
              QStringLiteral("(sessionId VARCHAR(100) PRIMARY KEY, createrJid VARCHAR(100), createrNickName VARCHAR(100), "
                             "type INT, msgContent TEXT, fileList TEXT, picList TEXT, audioName VARCHAR(150), "
                             "readSeq INT, maxSeq INT, time VARCHAR(100), ackUserIdList TEXT, unAckUserIdList TEXT, "
                             "isRecv VARCHAR(10), newReplyTime VARCHAR(100), isMyAckFlag VARCHAR(10), "
                             "pcLink VARCHAR(512), operatorIds TEXT, isAtMyFlag VARCHAR(10))"),
              {QStringLiteral("pcLink VARCHAR(512)"), QStringLiteral("operatorIds TEXT"),
               QStringLiteral("isAtMyFlag VARCHAR(10)")}),
        "dingsmsgfileoinfo", QStringLiteral("(fileId VARCHAR(100) PRIMARY KEY, filePath VARCHAR(512))"),
        DBSchema::CompanionOnCreation);
    table.indexes = {{QStringLiteral("_index1"), QStringLiteral("(sessionId)")},
                     {QStringLiteral("_index2"), QStringLiteral("(time)")}};
    // With this rule the indexes are attempted even when CREATE TABLE reported a failure;
    // otherwise a failed creation skips them.
    table.indexRule = DBSchema::IndexesAfterCreation;
    return table;
}

// The local layout. A new column belongs in two places: the creation list, for new files, and the
// migrations, for files that have the table. ALTER TABLE appends at the end, so column positions
// depend on the file's age: appmenuname is fourth in a new appnumbernew, but last in one that
// gained it by migration. Statements on these tables should name their columns.
QList<DBSchema::Table> buildLocalTables()
{
    // loginInfo() has to stay the first entry, because loginInfoTable() returns the first element
    // of this list.
    return {
        loginInfo(),
        plain("createLatestFriendNewTable", "latestfriendnew",
              QStringLiteral("(jid VARCHAR(100) PRIMARY KEY, displayname VARCHAR(100), accountNo VARCHAR(100), "
                             "icon VARCHAR(100), signature VARCHAR(100), time VARCHAR(100), lastcontent VARCHAR(1000), "
                             "onjob VARCHAR(100), issystemnotice INT, appkey VARCHAR(100), isTop INT, "
                             "isLocalSession INT)"),
              {QStringLiteral("isTop INT"), QStringLiteral("isLocalSession INT")}),
        plain("createDeletedFriendNewTable", "deletedfriendnew",
              QStringLiteral("(jid VARCHAR(100) PRIMARY KEY, displayname VARCHAR(100), accountNo VARCHAR(100), "
                             "time VARCHAR(100), icon VARCHAR(100), onjob VARCHAR(100))")),
        msgRecord(),
        plain("createMessageSessionTable", "message_session",
              QStringLiteral("(sessionId VARCHAR(40) PRIMARY KEY, localDelete TEXT, serverDelete TEXT, localRead TEXT, "
                             "serverRead TEXT, localReadStatus TEXT, serverReadStatus TEXT, archSeq VARCHAR(20), "
                             "startSeq VARCHAR(20), endSeq VARCHAR(20), maxSeq VARCHAR(20), recall TEXT, "
                             "noticeid VARCHAR(100), noticestatus INT)"),
              {QStringLiteral("recall TEXT"), QStringLiteral("noticeid VARCHAR(100)"), QStringLiteral("noticestatus INT")}),
        plain("createMessageUnreadSessionTable", "message_unread_session",
              QStringLiteral("(sessionId VARCHAR(40) PRIMARY KEY)")),
        lastTime(),
        plain("createLocalFriendNewTable", "localfriendNew",
              QStringLiteral("(jid VARCHAR(100) PRIMARY KEY, mysetname VARCHAR(100), nickname VARCHAR(100), "
                             "accountuid VARCHAR(100), accountno VARCHAR(100), issys VARCHAR(100), signature VARCHAR(100), "
                             "samllversion INT, birthday VARCHAR(100), sex VARCHAR(100), photoname VARCHAR(100), "
                             "groupid VARCHAR(100), department VARCHAR(100), fulldepartment VARCHAR(100), "
                             "profession VARCHAR(100), systemmobile VARCHAR(100), otherphone VARCHAR(100), "
                             "extensionnum VARCHAR(100), mail VARCHAR(100), leadername VARCHAR(100), "
                             "leaderuid VARCHAR(100), worklocation VARCHAR(100), isemployee VARCHAR(100), "
                             "isadmin VARCHAR(10), iscooperate INT, companycode VARCHAR(100), ismyfriend INT, "
                             "fullversion INT, isoutsidefriend INT, extension1 VARCHAR(100), extension2 VARCHAR(100))"),
              {QStringLiteral("isoutsidefriend INT")}),
        withEnsuredIndex(
            plain("createMucRecordTable", "mucrecord",
                  QStringLiteral("(jid VARCHAR(100), roomJid VARCHAR(100), roomName VARCHAR(100), ownerJid VARCHAR(100), "
                                 "managerJid VARCHAR(100), memberCount VARCHAR(100), createTime VARCHAR(100), "
                                 "version VARCHAR(100), topsigntype INT, topsigndate VARCHAR(100), classify VARCHAR(20), "
                                 "noticesubject VARCHAR(100), noticecontent VARCHAR(1000), localExist VARCHAR(1), "
                                 "isExist VARCHAR(1), headImage VARCHAR(256), isOpenBarCode INT, "
                                 "isOpenJoinValidate INT, isAutoRelease INT, isOpenWaterMark INT, isInnerMuc INT, "
                                 "companyCode VARCHAR(100))"),
                  {QStringLiteral("isExist VARCHAR(1)"), QStringLiteral("isOpenBarCode INT"),
                   QStringLiteral("isOpenJoinValidate INT"), QStringLiteral("isOpenWaterMark INT"),
                   QStringLiteral("isInnerMuc INT"), QStringLiteral("isAutoRelease INT"),
                   QStringLiteral("headImage VARCHAR(256)"), QStringLiteral("companyCode VARCHAR(100)")}),
            "_index_roomJid", "(roomJid)"),
        withEnsuredIndex(
            plain("createMucMembersTable", "mucmembers",
                  QStringLiteral("(roomJid VARCHAR(100), memberJid VARCHAR(100), memberName VARCHAR(100), "
                                 "memberHead VARCHAR(100), mucsignature VARCHAR(100))"),
                  {QStringLiteral("mucsignature VARCHAR(100)")}),
            "_index_roomJid_memberJid", "(roomJid, memberJid)"),
        plain("createGroupTable", "grouptable", kGroupColumns),
        plain("createGroupFriendVersionNewTable", "groupfriendversionNew", kVersionColumns),
        plain("createFriendGroupTable", "friendGrouptable", kGroupColumns),
        plain("createOutsideGroupFriendVersionNewTable", "outsidegroupfriendversionNew", kVersionColumns),
        plain("createFileRecevieStatusTable", "filereceviestatus", kFileReceiveStatusColumns),
        plain("createCloudFileLocalInfoTable", "cloudfilelocalinfo",
              QStringLiteral("(cloudfileid VARCHAR(20) PRIMARY KEY, localpath VARCHAR(256))")),
        plain("createShareFileLocalInfoTable", "sharefilelocalinfo",
              QStringLiteral("(sharefileid VARCHAR(20) PRIMARY KEY, localpath VARCHAR(256))")),
        plain("createFileStatusLocalInfoTable", "filestatuslocalinfo", kFileStatusColumns),
        plain("createVideoInfoTable", "videoinfo", kVideoInfoColumns),
        plain("createFileDisplayInfoTable", "filedisplayinfo", kFileDisplayColumns),
        withCompanion(plain("createServiceNumberTables", "servicenumber", kServiceNumberColumns,
                            {QStringLiteral("isInteractive CHAR(1)"), QStringLiteral("menu TEXT"),
                             QStringLiteral("subject VARCHAR(100)"), QStringLiteral("contactWay VARCHAR(100)"),
                             QStringLiteral("isFold INT"), QStringLiteral("channelId VARCHAR(20)"),
                             QStringLiteral("version VARCHAR(100)")}),
                      "localservicenumber", kServiceNumberColumns, DBSchema::CompanionWhenMissing),
        plain("createServiceNumberVersionTable", "servicenumberversion", kVersionColumns),
        plain("createAppNumberNewTable", "appnumbernew",
              QStringLiteral("(appcode VARCHAR(100) PRIMARY KEY, name VARCHAR(100), description VARCHAR(100), "
                             "appmenuname VARCHAR(100), pcappurl VARCHAR(100), appicon VARCHAR(100), subtype INT, "
                             "isbindservice INT, parentid VARCHAR(100), grouptype INT, level INT, sortid VARCHAR(100), "
                             "remindversion INT, istip INT, isdelete INT)"),
              {QStringLiteral("isdelete INT default 0"), QStringLiteral("appmenuname VARCHAR(100)")}),
        plain("createAppNumberVersionNewTable", "appnumberversionnew", kVersionColumns),
        plain("createFavoriteTable", "favorite",
              QStringLiteral("(favoriteCode INT64 PRIMARY KEY, createTime INT64, favoriteType VARCHAR(30), content TEXT)")),
        plain("createFavoriteFileLocalInfoTable", "favoriteFileLocalInfo",
              QStringLiteral("(fileId VARCHAR(100) PRIMARY KEY, filePath VARCHAR(256))")),
        withCompanion(plain("createUncloseSessionTables", "unclosesession",
                            QStringLiteral("(Jid VARCHAR(100) PRIMARY KEY, Displayname VARCHAR(100), Icon VARCHAR(100), "
                                           "Time VARCHAR(100), Lastcontent VARCHAR(1000), Issystemnotice INT, "
                                           "Appkey VARCHAR(100), IsTop INT, isFold INT, DisplayTime VARCHAR(100))"),
                            {QStringLiteral("isFold INT"), QStringLiteral("DisplayTime VARCHAR(100)")}),
                      "unclosesessionorder",
                      QStringLiteral("(UserID VARCHAR(100) PRIMARY KEY, SessionOrderString VARCHAR(200))"),
                      DBSchema::CompanionWhenMissing),
        plain("createRoomNoticeTable", "roomnotice",
              QStringLiteral("(roomjid VARCHAR(100) PRIMARY KEY, noticeid VARCHAR(100), noticetitle VARCHAR(100), "
                             "noticecontent VARCHAR(1000), readstatus INT, userid VARCHAR(100), updatetime VARCHAR(100))"),
              {QStringLiteral("userid VARCHAR(100)"), QStringLiteral("updatetime VARCHAR(100)")}),
        plain("createVoipConferenceInfoTable", "voipConferenceInfo",
              QStringLiteral("(ConfID VARCHAR(100) PRIMARY KEY, CreatUserID VARCHAR(100), CreatTime VARCHAR(100), "
                             "CallTime VARCHAR(100), MemberList VARCHAR(1000), IsConnect INT)")),
        plain("createCsAgentInfoTable", "cs_agentInfo",
              QStringLiteral("(agentJid VARCHAR(20) PRIMARY KEY, name VARCHAR(20), userName VARCHAR(20), "
                             "workGroupId VARCHAR(20), channelId VARCHAR(20), iconName VARCHAR(50), status INT, "
                             "maxChats INT, version INT64)")),
        plain("createCsChannelTable", "cs_channel",
              QStringLiteral("(channelId VARCHAR(20) PRIMARY KEY, channelName VARCHAR(20), photoName VARCHAR(100), "
                             "welcome TEXT, status INT, allowClose INT, version INT64, allowOpen INT)"),
              {QStringLiteral("photoName VARCHAR(100)"), QStringLiteral("status INT"), QStringLiteral("allowClose INT"),
               QStringLiteral("version INT64"), QStringLiteral("allowOpen INT")}),
        plain("createCsWorkgroupTable", "cs_workgroup",
              QStringLiteral("(workgroupId VARCHAR(40) PRIMARY KEY, workgroupName VARCHAR(20), channelId VARCHAR(20))")),
        plain("createCsQuikrplyTable", "cs_quikrply", kQuickReplyColumns),
        plain("createCsAgentSessionTable", "cs_agent_session",
              QStringLiteral("(sessionId VARCHAR(40) PRIMARY KEY, agentSessionId VARCHAR(50))")),
        plain("createCsCommentTable", "cs_comment", kAgentSessionKeyColumns),
        plain("createCsChatSummaryTable", "cs_chatsummary",
              QStringLiteral("(chatsumId VARCHAR(40) PRIMARY KEY, chatsumIsGrp INT, chatsumName VARCHAR(20), "
                             "chatsumCont VARCHAR(20), chatsumPId VARCHAR(20))")),
        plain("createCsChannelQuikrplyTable", "cs_channelquikrply", kQuickReplyColumns),
        plain("createCsTopChannelIdListTable", "cs_topchannelIdlist",
              QStringLiteral("(UserID VARCHAR(100) PRIMARY KEY, TopChannelList VARCHAR(200))")),
        plain("createCsChatSumTable", "cs_chatsum", kAgentSessionKeyColumns),
        plain("createCsChatAndQuickVersionTable", "cs_chatandquickversion",
              QStringLiteral("(jid VARCHAR(40) PRIMARY KEY, ChatSumVersion VARCHAR(20), QuickRplyVersion VARCHAR(20), "
                             "ChnelQuickRplyVersion VARCHAR(20))")),
        dingMsg(),
        plain("createDingMsgVersionTable", "dingmsgversion", kVersionColumns),
    };
}

// The agent layout, which needs a database file of its own. SQLite ignores case in table names, so
// uncloseSession here and unclosesession in the local layout would be one table, yet their columns
// differ.
QList<DBSchema::Table> buildAgentTables()
{
    // Same columns and indexes as msgrecord, but without its migrations. When agentMessage already
    // exists, its indexes are added only through completeCreation(), that is, in a file counted as
    // being of this layout.
    DBSchema::Table message = plain("createAgentMessageTable", "agentMessage", kMessageColumns);
    message.indexes = kMessageIndexes;
    return {
        plain("createAgentLatestFriendTable", "latestFriend",
              QStringLiteral("(uid VARCHAR(20) PRIMARY KEY, name VARCHAR(20), icon VARCHAR(100), endTime VARCHAR(20), "
                             "startTime VARCHAR(20), msgTime VARCHAR(20), content TEXT, employeeNumber VARCHAR(20))"),
              {QStringLiteral("employeeNumber VARCHAR(20)")}),
        plain("createAgentUncloseSessionTable", "uncloseSession",
              QStringLiteral("(sessionId VARCHAR(40) PRIMARY KEY, uid VARCHAR(20), name VARCHAR(20), icon VARCHAR(100), "
                             "startTime VARCHAR(20), msgTime VARCHAR(20), content TEXT)")),
        message,
        plain("createAgentFileRecevieStatusTable", "filereceviestatus", kFileReceiveStatusColumns),
        plain("createAgentFileStatusLocalInfoTable", "filestatuslocalinfo", kFileStatusColumns),
        plain("createAgentVideoInfoTable", "videoinfo", kVideoInfoColumns),
        plain("createAgentFileDisplayInfoTable", "filedisplayinfo", kFileDisplayColumns),
    };
}

// The column name of a definition such as "isTop INT".
QString columnName(const QString &definition)
{
    return definition.section(QLatin1Char(' '), 0, 0);
}

// True when the probe returns a first row (and, with readFound, its column
// "found" is not 0). The read is ended before the next statement.
bool probe(DBAccess &access, const QString &sql, const QVariantList &names, bool readFound)
{
    // A failed statement gives the same answer as an empty result: not there. The caller then
    // tries to create the thing, and since the plain CREATE statements have no IF NOT EXISTS,
    // SQLite rejects them if it does exist and the stored data stays untouched.
    const bool found = access.exec(sql, names) && access.next()
        && (!readFound || access.integer(QStringLiteral("found")) != 0);
    access.finish();
    return found;
}

// Runs one statement that returns no rows. Apart from the creation of a main table, the callers
// here ignore the result, so a failed step does not stop the ones after it.
bool run(DBAccess &access, const QString &sql)
{
    // Ends a read that may still be open on this access; SQLite can refuse schema changes such as
    // DROP INDEX while a SELECT on the same connection is unfinished.
    access.finish();
    const bool ok = access.exec(sql);
    access.finish();
    return ok;
}

// Has no IF EXISTS, so the statement fails when the index is absent. The migrations rely on that
// failure being ignored; the dropWhenPresent loop checks first.
void dropIndex(DBAccess &access, const QString &table, const QString &suffix)
{
    run(access, QStringLiteral("DROP INDEX ") + table + suffix + QLatin1Char(';'));
}

// The column names of a creation list such as "(id VARCHAR(20) PRIMARY KEY, jid VARCHAR(100))".
QStringList definedColumns(const QString &columns)
{
    QStringList names;
    // Cuts the outer parentheses and splits at every comma, so "(groupId VARCHAR(100) PRIMARY KEY,
    // groupName VARCHAR(100))" gives groupId and groupName. This holds as long as no definition
    // contains a comma itself: a type like DECIMAL(10,2) or a table-level PRIMARY KEY (a, b) would
    // produce false names.
    for (const QString &definition : columns.mid(1, columns.size() - 2).split(QLatin1Char(',')))
        names.append(columnName(definition.trimmed()));
    return names;
}

// True when the stored table has every column of its creation list.
bool hasEveryColumn(DBAccess &access, const DBSchema::Table &table)
{
    QStringList stored;
    // A read cut short leaves columns out: what is there is never rebuilt,
    // the creation only adds what is missing.
    if (access.exec(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table.name}))
        access.eachRow([&] { stored.append(access.text(QStringLiteral("name"))); });
    access.finish();
    for (const QString &column : definedColumns(table.columns)) {
        // SQLite treats column names without regard to case, so the comparison does too.
        // Additional stored columns do not matter; only a missing one makes the answer false.
        if (!stored.contains(column, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

// Adds what the creation of a table makes and the file lacks (a process
// that ended in the middle of an older creation, an index dropped): its
// indexes and the companion made with it. What exists is left as it is.
void completeCreation(DBAccess &access, const DBSchema::Table &table)
{
    for (const DBSchema::Index &index : table.indexes)
        run(access, DBSchema::createIndexStatement(table.name, index, true));
    // Companions with the other rule are left out here because apply() looks for them itself on
    // each call.
    if (table.companionRule == DBSchema::CompanionOnCreation)
        run(access, QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table.companion + table.companionColumns);
}

int readLayout(DBAccess &access)
{
    // A failed read counts as unstamped, which sends isOfThisLayout() to compare the columns
    // instead of trusting a number it does not have.
    const int layout = access.exec(QStringLiteral("PRAGMA user_version")) && access.next()
        ? access.integer(QStringLiteral("user_version"))
        : DBSchema::kLayoutUnstamped;
    access.finish();
    return layout;
}

// Whether the file's tables are of this layout: stamped so, or not stamped
// yet (a new file, or one made before the stamp) and every table there has
// every column of its creation list.
bool isOfThisLayout(DBAccess &access, const QList<DBSchema::Table> &tables, int layout)
{
    // An existing stamp decides alone. Columns prove nothing by then: a file stamped older has
    // since received its missing columns from the migrations and could pass the comparison below.
    if (layout != DBSchema::kLayoutUnstamped)
        return layout == DBSchema::kLayoutOwn;
    for (const DBSchema::Table &table : tables) {
        // A missing table is no evidence against the file, since apply() will create it complete.
        // A new file has no tables at all, so the loop finds no objection and the file counts as
        // being of this layout.
        if (DBSchema::tableExists(access, table.name) && !hasEveryColumn(access, table))
            return false;
    }
    return true;
}

// Looks only at the index name. An index of that name over other columns is left as it is, so
// changed columns need a new suffix. The table must already exist.
void ensureIndexes(DBAccess &access, const QString &table, const QList<DBSchema::Index> &indexes)
{
    for (const DBSchema::Index &index : indexes) {
        if (!DBSchema::indexExists(access, table, index.suffix))
            run(access, DBSchema::createIndexStatement(table, index));
    }
}

} // namespace

const QList<DBSchema::Table> &DBSchema::localTables()
{
    // Built on the first call, from the constants at the top. Those are initialised at program
    // start, so the first call must not come from the initialiser of a static object in another
    // source file. The reference stays valid until the process ends.
    static const QList<Table> tables = buildLocalTables();
    return tables;
}

const QList<DBSchema::Table> &DBSchema::agentTables()
{
    static const QList<Table> tables = buildAgentTables();
    return tables;
}

const QStringList &DBSchema::legacyTables()
{
    // None of these names is in localTables(), even when case is ignored. In the agent layout,
    // however, SQLite takes "latestfriend" and latestFriend for the same table, so statements
    // built from this list must not run on an agent file.
    static const QStringList tables = {
        QStringLiteral("deletedfriend"), QStringLiteral("grouptableNew"), QStringLiteral("groupfriendversion"),
        QStringLiteral("localfriend"),   QStringLiteral("latestfriend"),  QStringLiteral("friendlist"),
        QStringLiteral("muclocalmsg"),   QStringLiteral("msglist"),       QStringLiteral("appnumber"),
        QStringLiteral("appnumberversion"),
    };
    return tables;
}

const DBSchema::Table &DBSchema::loginInfoTable()
{
    return localTables().first();
}

// Table names cannot be bound as parameters, so both texts go into the statement unquoted and must
// be plain SQL. Without IF NOT EXISTS, creating a table that is already there is an error.
QString DBSchema::createTableStatement(const QString &table, const QString &columns)
{
    return QStringLiteral("CREATE TABLE ") + table + columns;
}

// Index names share one namespace per database, so the table name is put in front of the suffix:
// msgrecord with "_index1" gives "CREATE INDEX msgrecord_index1 on msgrecord(unique_jid)". The
// tables can thus reuse the same suffixes.
QString DBSchema::createIndexStatement(const QString &table, const Index &index, bool ifMissing)
{
    return (ifMissing ? QStringLiteral("CREATE INDEX IF NOT EXISTS ") : QStringLiteral("CREATE INDEX ")) + table
        + index.suffix + QStringLiteral(" on ") + table + index.columns;
}

bool DBSchema::tableExists(DBAccess &access, const QString &table)
{
    return probe(access, QStringLiteral("SELECT 1 AS found FROM sqlite_master where type = 'table' and  name = ?"),
                 {table}, true);
}

// Searches the stored CREATE TABLE text, which SQLite extends when a column is added by ALTER
// TABLE. LIKE matches anywhere in that text, table name included, and ignores ASCII case: "Time"
// would be found inside DisplayTime. A column given a migration therefore needs a name that is not
// part of any other name in the statement.
bool DBSchema::columnExists(DBAccess &access, const QString &table, const QString &column)
{
    return probe(access, QStringLiteral("SELECT 1 AS found FROM sqlite_master where type = 'table' and name= ? "
                                        "and sql like '%' || ? || '%'"),
                 {table, column}, true);
}

// Takes the suffix and builds the full name as createIndexStatement() does: mucrecord with
// "_index_roomJid" looks for mucrecord_index_roomJid. The query has no column "found", so the
// presence of a row is the answer.
bool DBSchema::indexExists(DBAccess &access, const QString &table, const QString &suffix)
{
    return probe(access, QStringLiteral("SELECT * FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND name = ?"),
                 {table, table + suffix}, false);
}

// Brings the given tables up to date and returns the damage error, which is invalid when no damage
// was met. With wholeFile false the stamp is neither read nor written and completeCreation() does
// not run, which suits a list that covers only part of a file's tables.
QSqlError DBSchema::apply(const QSqlDatabase &database, const QList<Table> &tables, bool wholeFile)
{
    DBAccess access(database);
    // One transaction: a process that ends while it creates the file
    // leaves none of the layout, never a part of it. When every table is
    // there already, nothing is written.
    access.beginBatch();
    const int layout = wholeFile ? readLayout(access) : kLayoutUnstamped;
    // Must be settled before the loop. Once the migrations have run, an older file has the missing
    // columns too and could no longer be told from one of this layout.
    const bool ownLayout = wholeFile && isOfThisLayout(access, tables, layout);
    for (const Table &table : tables) {
        if (access.damageError().isValid())
            return access.damageError(); // rolled back as access ends: nothing reaches the file
        apply(access, table, ownLayout);
    }
    // Written once, while the file is unstamped, and never changed here afterwards. Take an
    // unstamped file whose latestfriendnew lacks isTop: it is judged older, the loop adds isTop,
    // and the file is stamped kLayoutOlder. On the next call all columns are there, but the stamp
    // still says older. The write belongs to the transaction, so a rollback removes it along with
    // the table changes.
    if (wholeFile && layout == kLayoutUnstamped)
        run(access, QStringLiteral("PRAGMA user_version = ") + QString::number(ownLayout ? kLayoutOwn : kLayoutOlder));
    if (access.damageError().isValid())
        return access.damageError();
    access.commitBatch(DB_ERROR_LOG("DBSchema::apply(),ERROR:保存表结构失败.file=", database.databaseName()));
    // Asked again after the commit, so that damage met while committing is returned as well.
    return access.damageError();
}

// Handles one table inside the caller's transaction. complete says that the file is of this
// layout, which allows the creation-time indexes and companion to be restored on a table that
// already exists.
void DBSchema::apply(DBAccess &access, const Table &table, bool complete)
{
    if (!tableExists(access, table.name)) {
        const bool created = run(access, createTableStatement(table.name, table.columns));
        // Attempted whether or not the main table could be created. If the companion is already
        // there, the statement fails and the existing table keeps its rows.
        if (table.companionRule == CompanionOnCreation)
            run(access, createTableStatement(table.companion, table.companionColumns));
        if (created || table.indexRule == IndexesAfterCreation) {
            for (const Index &index : table.indexes)
                run(access, createIndexStatement(table.name, index));
        }
        if (table.seedLastTime)
            DBLastTime::saveLastTime(QStringLiteral(""));
    } else {
        for (const ColumnAdd &add : table.migrations) {
            // This check makes the migrations repeatable: an existing column skips its ALTER TABLE
            // and also the index changes attached to it.
            if (columnExists(access, table.name, columnName(add.definition)))
                continue;
            run(access, QStringLiteral("ALTER TABLE ") + table.name + QStringLiteral(" ADD ") + add.definition);
            // Old indexes go before new ones are made, so a migration may drop an index and create
            // another under the same suffix.
            for (const QString &suffix : add.dropIndexes)
                dropIndex(access, table.name, suffix);
            for (const Index &index : add.createIndexes)
                run(access, createIndexStatement(table.name, index));
        }
        for (const QString &suffix : table.dropWhenPresent) {
            if (indexExists(access, table.name, suffix))
                dropIndex(access, table.name, suffix);
        }
        ensureIndexes(access, table.name, table.ensureWhenPresent);
        // In a file of an older layout the creation-time indexes are not restored; such a table
        // gets only what its migrations and ensure lists name.
        if (complete)
            completeCreation(access, table);
    }
    // Reached by both branches, so a table created a moment ago gets these indexes in the same
    // call.
    ensureIndexes(access, table.name, table.ensureAlways);
    // Independent of the main table's state: localservicenumber is created even when servicenumber
    // has long been there.
    if (table.companionRule == CompanionWhenMissing && !tableExists(access, table.companion))
        run(access, createTableStatement(table.companion, table.companionColumns));
}
