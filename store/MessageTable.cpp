#include "store/MessageTable.h"

#include "core/Constants.h"
#include "core/LocalClock.h"
#include "core/MessageVocabulary.h"
#include "store/DBAccess.h"
#include "store/DBManager.h"
#include "store/MessageRowReader.h"
#include "store/MessageSearchIndex.h"

#include <QDateTime>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kExactTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

// extension3 of a file message once its transfer ended.
const QString kFileStateDone = QStringLiteral("4");
const QString kFileStateFailed = QStringLiteral("6");


QString seqText(qint64 seq)
{
    return QString::number(seq);
}

// time of a row given only its exact time: the same instant without the
// milliseconds; empty when ztime does not parse.
QString timeOfExactTime(const QString &ztime)
{
    return QDateTime::fromString(ztime, kExactTimeFormat).toString(kTimeFormat);
}

// A line written without the separator and the statement's error text.
DBAccess::ErrorLog bareLog(DBAccess::ErrorLog log)
{
    log.separator.clear();
    return log;
}

} // namespace

const QString MessageTable::kLocalTable = QStringLiteral("msgrecord");
const QString MessageTable::kAgentTable = QStringLiteral("agentMessage");

MessageTable::MessageTable(const QSqlDatabase &database, const QString &table, ExtensionRule rule)
    : m_database(database)
    , m_table(table)
    , m_rule(rule)
{
}

MessageTable MessageTable::local()
{
    return MessageTable(DBManager::localDatabase(), kLocalTable, ExtensionRule::Full);
}

MessageTable MessageTable::agent()
{
    return MessageTable(DBManager::agentDatabase(), kAgentTable, ExtensionRule::Reduced);
}

QString MessageTable::sql(const char *text) const
{
    return QString::fromLatin1(text).replace(QLatin1String("%1"), m_table);
}

bool MessageTable::run(const char *text, const QVariantList &values) const
{
    DBAccess db(m_database);
    return db.exec(sql(text), values);
}

QVariantList MessageTable::firstRow(const char *text, const QVariantList &values, const QStringList &columns) const
{
    DBAccess db(m_database);
    QVariantList row;
    if (!db.exec(sql(text), values) || !db.next())
        return row;
    for (const QString &column : columns)
        row.append(db.value(column));
    return row;
}

QString MessageTable::firstText(const char *text, const QVariantList &values, const QString &column) const
{
    const QVariantList row = firstRow(text, values, {column});
    if (row.isEmpty())
        return QString();
    // A NULL column reads as the empty (not null) text.
    return row.first().isNull() ? QStringLiteral("") : row.first().toString();
}

DBMessageSave MessageTable::wholeRow(const char *condition, const QVariantList &values) const
{
    const QVector<DBMessageSave> rows = wholeRows(QString::fromLatin1(condition), values);
    return rows.isEmpty() ? DBMessageSave() : rows.first();
}

QVector<DBMessageSave> MessageTable::wholeRows(const QString &conditionAndOrder, const QVariantList &values,
                                               bool *ok) const
{
    QVector<DBMessageSave> rows;
    DBAccess db(m_database);
    DBAccess::report(ok, appendWholeRows(db, conditionAndOrder, values, rows));
    return rows;
}

bool MessageTable::appendWholeRows(DBAccess &db, const QString &conditionAndOrder, const QVariantList &values,
                                   QVector<DBMessageSave> &rows) const
{
    return MessageRowReader::read(db.database(),
                                  ParlixConst::kMessageColumnList + m_table + QStringLiteral(" WHERE ") + conditionAndOrder,
                                  values, rows);
}

void MessageTable::noteIndexedChange(const QString &condition, const QVariantList &values) const
{
    if (m_table == kLocalTable)
        MessageSearchIndex::markChanged(m_database, condition, values);
}

int MessageTable::readStateCode(const QVariantList &row)
{
    if (row.isEmpty())
        return NotStored;
    switch (row.first().toInt()) {
    case kReadedRead:
        return Read;
    case kReadedDeleteMark:
        return DeleteMarked;
    default:
        return Unread;
    }
}

// --- Inserts ---

bool MessageTable::saveMessage(const DBMessageSave &record) const
{
    DBAccess db(m_database);
    return db.exec(messageInsertSql(m_table), messageInsertValues(messageRowFromMessage(record, m_rule)),
                   DB_ERROR_LOG("DBMessage::saveMessage( const QString& myjid, const DBMessageSave& saveData ),"
                                "ERROR:保存消息失败.msgid=",
                                record.messageid));
}

bool MessageTable::saveMessages(const QList<DBMessageSave> &records) const
{
    const auto lineOf = [](const DBMessageSave &record) {
        return DB_ERROR_LOG("DBMessage::saveMessage(myjid, saveList,dataBase),ERROR:保存消息失败.msgid=",
                            record.messageid);
    };
    // A batch that does not commit stores none of its rows: each is named.
    const auto lost = [&](const QString &reason, int except) {
        for (int i = 0; i < records.size(); ++i) {
            if (i != except)
                DBAccess::writeError(lineOf(records.at(i)), reason);
        }
    };
    DBAccess db(m_database);
    const QString insert = messageInsertSql(m_table);
    if (!db.beginBatch()) {
        lost(db.lastError().text(), -1);
        return false;
    }
    for (int i = 0; i < records.size(); ++i) {
        const DBMessageSave &record = records.at(i);
        switch (db.execItem(insert, messageInsertValues(messageRowFromMessage(record, m_rule)))) {
        case DBAccess::ItemDone:
            break;
        case DBAccess::ItemRefused:
            DBAccess::writeError(lineOf(record), db.lastError().text());
            break;
        case DBAccess::ItemFailed: {
            const QString reason = db.lastError().text();
            db.abortBatch(lineOf(record));
            lost(reason, i);
            return false;
        }
        }
    }
    if (db.commitBatch(DB_ERROR_LOG("DBMessage::saveMessage(myjid, saveList,dataBase),ERROR:保存消息失败.msgid=")))
        return true;
    lost(db.lastError().text(), -1);
    return false;
}

bool MessageTable::saveMessage(const MessageDAO &row) const
{
    DBAccess db(m_database);
    return db.exec(messageInsertSql(m_table), messageInsertValues(row),
                   DB_ERROR_LOG("DBMessage::saveMessage(const QString& strMyJid, const MessageDAO& messageData),"
                                "ERROR:保存消息失败.msgid=",
                                row.messageid));
}

bool MessageTable::saveShareFileLocalPath(const QString &shareFileId, const QString &localPath) const
{
    DBAccess db(m_database);
    return db.exec(QStringLiteral("INSERT INTO sharefilelocalinfo(sharefileid, localpath) VALUES(?, ?)"),
                   {shareFileId, localPath});
}

QVector<DBMessageSave> MessageTable::getSessionMessages(const QString &myJid, const QString &peerJid, bool *ok) const
{
    return wholeRows(QStringLiteral("unique_jid = ? AND readed IS NOT 3 ORDER BY time ASC"), {myJid + peerJid}, ok);
}

QVector<DBMessageSave> MessageTable::getSessionMessagesByMessageId(const QString &myJid, const QString &peerJid,
                                                                   const QString &messageId) const
{
    // "+unique_jid" keeps the conversation's indexes out of the plan: the
    // few rows of the message id are read, never the conversation.
    return wholeRows(QStringLiteral("messageid = ? AND +unique_jid = ? AND readed IS NOT 3 ORDER BY time ASC"),
                     {messageId, myJid + peerJid});
}

// --- Updates of one row or one range ---

void MessageTable::updateMessageReceived(const QString &key, const QString &messageId, const QString &seq,
                                         const QString &ztime) const
{
    run("UPDATE %1 SET msgStatus = 'receive', sequenceId = ?, time = ?, ztime = ? "
        "WHERE unique_jid = ? AND messageid = ?",
        {seq, timeOfExactTime(ztime), ztime, key, messageId});
}

bool MessageTable::updateMessageTime(const QString &key, const QString &messageId, const QString &ztime) const
{
    return run("UPDATE %1 SET time = ?, ztime = ? WHERE unique_jid = ? AND messageid = ?",
               {timeOfExactTime(ztime), ztime, key, messageId});
}

void MessageTable::updateMessageSequenceId(const QString &key, const QString &messageId, const QString &seq) const
{
    run("UPDATE %1 SET sequenceId = ? WHERE unique_jid = ? AND messageid = ?", {seq, key, messageId});
}

void MessageTable::updateMessageReadedBySequence(const QString &key, const QString &seq) const
{
    if (!run("UPDATE %1 SET readed = 1 WHERE unique_jid = ? AND sequenceId = ? AND readed IS NOT 3", {key, seq}))
        DBAccess::writeError(
            bareLog(DB_ERROR_LOG("DBMessage::updateMessageReadedBySequence(),ERROR:更新消息为已读失败.strSequence=",
                                 seq)),
            QString());
}

void MessageTable::updateMessagesReaded(const QString &key, qint64 firstSeq, qint64 lastSeq) const
{
    if (!run("UPDATE %1 SET readed = 1 WHERE unique_jid = ? AND sequenceId >= ? AND sequenceId <= ? "
             "AND readed IS NOT 3",
             {key, seqText(firstSeq), seqText(lastSeq)}))
        DBAccess::writeError(
            bareLog(DB_ERROR_LOG("DBMessage::updateMessagesReaded(),ERROR:更新消息为已读失败.nEndSequence=",
                                 seqText(lastSeq))),
            QString());
}

void MessageTable::updateMessageStatus(const QString &key, const QString &seq, const QString &status) const
{
    run("UPDATE %1 SET msgStatus = ? WHERE unique_jid = ? AND sequenceId = ?", {status, key, seq});
}

void MessageTable::updateMessagesStatus(const QString &key, qint64 firstSeq, qint64 lastSeq,
                                        const QString &status) const
{
    run("UPDATE %1 SET msgStatus = ? WHERE unique_jid = ? AND sequenceId >= ? AND sequenceId <= ?",
        {status, key, seqText(firstSeq), seqText(lastSeq)});
}

bool MessageTable::updateMessageExtension1(const QString &key, qint64 seq, const QString &text) const
{
    noteIndexedChange(QStringLiteral("unique_jid = ? AND sequenceId = ?"), {key, seqText(seq)});
    return run("UPDATE %1 SET extension1 = ? WHERE unique_jid = ? AND sequenceId = ?", {text, key, seqText(seq)});
}

void MessageTable::updateMessageExtension2(const QString &key, qint64 seq, int value) const
{
    run("UPDATE %1 SET extension2 = ? WHERE unique_jid = ? AND sequenceId = ?",
        {QString::number(value), key, seqText(seq)});
}

void MessageTable::updateMessageExtension3(const QString &key, qint64 seq, const QString &text) const
{
    run("UPDATE %1 SET extension3 = ? WHERE unique_jid = ? AND sequenceId = ?", {text, key, seqText(seq)});
}

bool MessageTable::updateMessageExtension1ByExtension2(const QString &key, const QString &extension2,
                                                       const QString &extension1) const
{
    noteIndexedChange(QStringLiteral("unique_jid = ? AND extension2 = ?"), {key, extension2});
    return run("UPDATE %1 SET extension1 = ? WHERE unique_jid = ? AND extension2 = ?", {extension1, key, extension2});
}

bool MessageTable::updateMessageAtList(const QString &atList, const QString &key, qint64 seq) const
{
    return run("UPDATE %1 SET atlist = ? WHERE unique_jid = ? AND sequenceId = ?", {atList, key, seqText(seq)});
}

void MessageTable::updateMessageContent(const QString &key, const QString &messageId, const QString &content) const
{
    run("UPDATE %1 SET content = ? WHERE messageid = ? AND unique_jid = ?", {content, messageId, key});
}

bool MessageTable::updateMessageExtensions(const DBMessageSave &record) const
{
    QString extension2;
    if (record.message_type == DisplayType::kVoice)
        extension2 = record.mediaDuration;
    else if (record.message_type == DisplayType::kVideo)
        extension2 = record.videoPicPath;
    else
        return false; // only voice and video messages have these columns to update
    noteIndexedChange(QStringLiteral("messageid = ?"), {record.messageid});
    return run("UPDATE %1 SET extension1 = ?, extension2 = ?, extension3 = ? WHERE messageid = ?",
               {record.mediaPath, extension2, record.extension3Value, record.messageid});
}

bool MessageTable::updateMessageFileState(const QString &messageId, bool stateFlag, const QString &extension1,
                                          bool extension1Only) const
{
    if (extension1Only) {
        if (extension1.isEmpty())
            return false;
        noteIndexedChange(QStringLiteral("messageid = ?"), {messageId});
        return run("UPDATE %1 SET extension1 = ? WHERE messageid = ?", {extension1, messageId});
    }
    const QString state = stateFlag ? kFileStateDone : kFileStateFailed;
    if (extension1.isEmpty())
        return run("UPDATE %1 SET extension3 = ? WHERE messageid = ?", {state, messageId});
    noteIndexedChange(QStringLiteral("messageid = ?"), {messageId});
    return run("UPDATE %1 SET extension3 = ?, extension1 = ? WHERE messageid = ?", {state, extension1, messageId});
}

// --- Batch updates ---

void MessageTable::updateMessagesStatusByRecords(const QList<DBMessageSave> &records) const
{
    DBAccess db(m_database);
    const QString update = sql("UPDATE %1 SET msgStatus = ? WHERE unique_jid = ? AND sequenceId = ?");
    db.beginBatch();
    for (const DBMessageSave &record : records) {
        if (db.execItem(update, {record.msgStatus, record.unique_jid, record.sequenceId}) == DBAccess::ItemFailed) {
            db.abortBatch(DB_ERROR_LOG("DBMessage::updateMessagesStatusByRecords(),ERROR:更新消息状态失败.sequenceId=",
                                       record.sequenceId));
            return;
        }
    }
    db.commitBatch(DB_ERROR_LOG("DBMessage::updateMessagesStatusByRecords(),ERROR:更新消息状态失败."));
}

void MessageTable::updateMessagesStatusBySequence(const QString &key, const QMap<QString, QString> &statusBySeq) const
{
    DBAccess db(m_database);
    const QString update = sql("UPDATE %1 SET msgStatus = ? WHERE unique_jid = ? AND sequenceId = ?");
    db.beginBatch();
    for (auto it = statusBySeq.constBegin(); it != statusBySeq.constEnd(); ++it) {
        if (db.execItem(update, {it.value(), key, it.key()}) == DBAccess::ItemFailed) {
            db.abortBatch(DB_ERROR_LOG(
                "DBMessage::updateMessagesStatusBySequence(),ERROR:更新消息状态失败.sequenceId=", it.key()));
            return;
        }
    }
    db.commitBatch(DB_ERROR_LOG("DBMessage::updateMessagesStatusBySequence(),ERROR:更新消息状态失败."));
}

void MessageTable::updateMsgIsReaded(const QString &key, const QStringList &messageIds) const
{
    DBAccess db(m_database);
    const QString update =
        sql("UPDATE %1 SET readed = 1, receivetime = ? WHERE unique_jid = ? AND messageid = ? AND readed IS NOT 3");
    const auto log = DB_ERROR_LOG("DBMessage::updateMsgIsReaded(strUniqueId,messageIdList, dataBase),"
                                  "ERROR:更新消息为已读失败.");
    db.beginBatch();
    for (const QString &messageId : messageIds) {
        const QString now = LocalClock::nowText(kExactTimeFormat);
        switch (db.execItem(update, {now, key, messageId})) {
        case DBAccess::ItemDone:
            break;
        case DBAccess::ItemRefused:
            DBAccess::writeError(bareLog(log), QString());
            break;
        case DBAccess::ItemFailed:
            db.abortBatch(log);
            return;
        }
    }
    db.commitBatch(log);
}

// --- Lookups ---

bool MessageTable::getReadedMessageTime(const QString &key, const QString &messageId, const QString &messageFlag,
                                        bool readOrDeletedOnly) const
{
    if (messageId.isEmpty())
        return false;
    const char *text = readOrDeletedOnly
        ? "SELECT time FROM %1 WHERE unique_jid = ? AND messageid = ? AND message_flag = ? AND readed IN (1, 3)"
        : "SELECT time FROM %1 WHERE unique_jid = ? AND messageid = ? AND message_flag = ?";
    return !firstRow(text, {key, messageId, messageFlag}, {QStringLiteral("time")}).isEmpty();
}

int MessageTable::getMessageReaded(const QString &key, const QString &seq) const
{
    if (seq.isEmpty())
        return NotStored;
    return readStateCode(
        firstRow("SELECT readed FROM %1 WHERE unique_jid = ? AND sequenceId = ?", {key, seq}, {QStringLiteral("readed")}));
}

int MessageTable::getMessageReadedByMessageId(const QString &key, const QString &messageId) const
{
    if (messageId.isEmpty())
        return NotStored;
    return readStateCode(firstRow("SELECT readed FROM %1 WHERE unique_jid = ? AND messageid = ?", {key, messageId},
                                  {QStringLiteral("readed")}));
}

QString MessageTable::getMessageIdBySequence(const QString &key, const QString &seq) const
{
    return firstText("SELECT messageid FROM %1 WHERE unique_jid = ? AND sequenceId = ?", {key, seq},
                     QStringLiteral("messageid"));
}

QString MessageTable::getMessageStatus(const QString &key, const QString &seq) const
{
    const QString status = firstText("SELECT msgStatus FROM %1 WHERE unique_jid = ? AND sequenceId = ?", {key, seq},
                                     QStringLiteral("msgStatus"));
    return status.isNull() ? QStringLiteral("") : status;
}

QString MessageTable::getMessageAtList(const QString &key, const QString &seq) const
{
    return firstText("SELECT atlist FROM %1 WHERE unique_jid = ? AND sequenceId = ?", {key, seq},
                     QStringLiteral("atlist"));
}

bool MessageTable::getMessageBurnFlag(const QString &key, const QString &seq) const
{
    return firstText("SELECT burnFlag FROM %1 WHERE unique_jid = ? AND sequenceId = ?", {key, seq},
                     QStringLiteral("burnFlag"))
        == RowFlag::kBurn;
}

QStringList MessageTable::getMessageSender(const QString &key, qint64 seq) const
{
    QStringList texts;
    const QVariantList row = firstRow("SELECT sender, senderJid FROM %1 WHERE unique_jid = ? AND sequenceId = ?",
                                      {key, seqText(seq)}, {QStringLiteral("sender"), QStringLiteral("senderJid")});
    for (const QVariant &value : row)
        texts.append(value.toString());
    return texts;
}

QStringList MessageTable::getMessageSenderJidAndAtList(const QString &key, const QString &seq) const
{
    QStringList texts;
    const QVariantList row = firstRow("SELECT senderJid, atlist FROM %1 WHERE unique_jid = ? AND sequenceId = ?",
                                      {key, seq}, {QStringLiteral("senderJid"), QStringLiteral("atlist")});
    for (const QVariant &value : row)
        texts.append(value.toString());
    return texts;
}

QString MessageTable::getMessageExtension3(const QString &key, qint64 seq) const
{
    return firstText("SELECT extension3 FROM %1 WHERE unique_jid = ? AND sequenceId = ?", {key, seqText(seq)},
                     QStringLiteral("extension3"));
}

QString MessageTable::getMessageContent(const QString &key, qint64 seq) const
{
    return firstText("SELECT content FROM %1 WHERE unique_jid = ? AND sequenceId = ?", {key, seqText(seq)},
                     QStringLiteral("content"));
}

MessageDAO MessageTable::getLatestMessage(const QString &key) const
{
    const QVector<DBMessageSave> rows =
        wholeRows("unique_jid = ? AND ztime IS NOT NULL AND ztime != '' AND readed IS NOT 3 "
                  "ORDER BY ztime DESC LIMIT 1",
                  {key});
    return rows.isEmpty() ? MessageDAO() : messageDaoFromMessage(rows.first());
}

DBMessageSave MessageTable::getMessageById(const QString &id) const
{
    return wholeRow("id = ?", {id});
}

DBMessageSave MessageTable::getMessageByMessageId(const QString &messageId) const
{
    return wholeRow("messageid = ? LIMIT 1", {messageId});
}

DBMessageSave MessageTable::getMessageBySequence(const QString &key, qint64 seq) const
{
    return wholeRow("unique_jid = ? AND sequenceId = ? LIMIT 1", {key, seqText(seq)});
}

DBMessageSave MessageTable::getMessageByVideoRotate(const QString &videoRotate) const
{
    return wholeRow("videoRotate = ? LIMIT 1", {videoRotate});
}
