#ifndef PARLIX_STORE_MESSAGETABLE_H
#define PARLIX_STORE_MESSAGETABLE_H

#include "core/DBMessageSave.h"
#include "store/MessageDAO.h"
#include "store/MessageRows.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

// The operations on one message table and its side tables, on one
// connection: msgrecord of "localData.db" for DBMessage, agentMessage of
// "agentData.db" for DBAgentMessage, or msgrecord on the message-save
// worker's own connection. DBMessage and DBAgentMessage are its static
// faces; a MessageTable lives for one operation on the thread that owns its
// connection.
//
// "key" is a conversation key (unique_jid: own JID followed by the peer's),
// "seq" a sequence number (decimal text or qint64). Every value is bound.
// Log lines keep the texts of DBMessage whichever table is used.
class DBAccess;

class MessageTable
{
public:
    // Read-state codes of getMessageReaded and getMessageReadedByMessageId.
    enum ReadState { NotStored = 0, Unread = 1, Read = 2, DeleteMarked = 3 };

    // Value columns of filestatuslocalinfo.
    enum FileStatusField { DownloadStatus = 0, SaveToCloud = 1, Transmit = 2 };

    // Rows of one page of getMessagesByJid.
    static constexpr int kPageSize = 1000;
    // The delete marks of a long list let the event loop run this often.
    static constexpr int kEventLoopEvery = 10;

    // Values of the readed column.
    static constexpr int kReadedRead = 1;
    static constexpr int kReadedDeleteMark = 3;

    static const QString kLocalTable;   // "msgrecord"
    static const QString kAgentTable;   // "agentMessage"

    MessageTable(const QSqlDatabase &database, const QString &table, ExtensionRule rule);

    // msgrecord on the connection the context holds for "localData.db".
    static MessageTable local();
    // agentMessage on the connection the context holds for "agentData.db".
    static MessageTable agent();

    const QSqlDatabase &database() const { return m_database; }
    const QString &table() const { return m_table; }

    // --- Inserts ---
    bool saveMessage(const DBMessageSave &record) const;
    // The whole list in one transaction, the insert prepared once. A record
    // refused by the table (its id is stored) is logged and skipped; any
    // other failure rolls the batch back. True when the batch was committed.
    bool saveMessages(const QList<DBMessageSave> &records) const;
    bool saveMessage(const MessageDAO &row) const;
    bool saveShareFileLocalPath(const QString &shareFileId, const QString &localPath) const;
    QVector<DBMessageSave> getSessionMessages(const QString &myJid, const QString &peerJid, bool *ok = nullptr) const;
    // The rows of getSessionMessages with the message id (copies included),
    // found through the message-id index alone.
    QVector<DBMessageSave> getSessionMessagesByMessageId(const QString &myJid, const QString &peerJid,
                                                         const QString &messageId) const;

    // --- Updates of one row or one range ---
    void updateMessageReceived(const QString &key, const QString &messageId, const QString &seq,
                               const QString &ztime) const;
    bool updateMessageTime(const QString &key, const QString &messageId, const QString &ztime) const;
    void updateMessageSequenceId(const QString &key, const QString &messageId, const QString &seq) const;
    void updateMessageReadedBySequence(const QString &key, const QString &seq) const;
    void updateMessagesReaded(const QString &key, qint64 firstSeq, qint64 lastSeq) const;
    void updateMessageStatus(const QString &key, const QString &seq, const QString &status) const;
    void updateMessagesStatus(const QString &key, qint64 firstSeq, qint64 lastSeq, const QString &status) const;
    bool updateMessageExtension1(const QString &key, qint64 seq, const QString &text) const;
    void updateMessageExtension2(const QString &key, qint64 seq, int value) const;
    void updateMessageExtension3(const QString &key, qint64 seq, const QString &text) const;
    bool updateMessageExtension1ByExtension2(const QString &key, const QString &extension2,
                                             const QString &extension1) const;
    bool updateMessageAtList(const QString &atList, const QString &key, qint64 seq) const;
    void updateMessageContent(const QString &key, const QString &messageId, const QString &content) const;
    bool updateMessageExtensions(const DBMessageSave &record) const;
    bool updateMessageFileState(const QString &messageId, bool stateFlag, const QString &extension1,
                                bool extension1Only) const;

    // --- Batch updates, each in one transaction ---
    void updateMessagesStatusByRecords(const QList<DBMessageSave> &records) const;
    void updateMessagesStatusBySequence(const QString &key, const QMap<QString, QString> &statusBySeq) const;
    void updateMsgIsReaded(const QString &key, const QStringList &messageIds) const;

    // --- Lookups ---
    bool getReadedMessageTime(const QString &key, const QString &messageId, const QString &messageFlag,
                              bool readOrDeletedOnly) const;
    int getMessageReaded(const QString &key, const QString &seq) const;
    int getMessageReadedByMessageId(const QString &key, const QString &messageId) const;
    QString getMessageIdBySequence(const QString &key, const QString &seq) const;
    QString getMessageStatus(const QString &key, const QString &seq) const;
    QString getMessageAtList(const QString &key, const QString &seq) const;
    bool getMessageBurnFlag(const QString &key, const QString &seq) const;
    QStringList getMessageSender(const QString &key, qint64 seq) const;
    QStringList getMessageSenderJidAndAtList(const QString &key, const QString &seq) const;
    QString getMessageExtension3(const QString &key, qint64 seq) const;
    QString getMessageContent(const QString &key, qint64 seq) const;
    MessageDAO getLatestMessage(const QString &key) const;
    DBMessageSave getMessageById(const QString &id) const;
    DBMessageSave getMessageByMessageId(const QString &messageId) const;
    DBMessageSave getMessageBySequence(const QString &key, qint64 seq) const;
    DBMessageSave getMessageByVideoRotate(const QString &videoRotate) const;

    // --- Lists, pages and counts ---
    // Pages in the table's row order, so that they are disjoint and stable.
    //
    // The lists below end in an optional ok: false when the read failed (the
    // connection is not open, a statement or a step of it failed); the
    // result is then empty, never the rows read before the failure.
    QVector<DBMessageSave> getMessagesByJid(const QString &jid, int offset, bool all, bool *ok = nullptr) const;
    qint64 getMessageCountByJid(const QString &jid) const;
    QStringList getSequenceIdsInRange(const QString &key, qint64 firstSeq, qint64 lastSeq, bool *ok = nullptr) const;
    // The read state (ReadState) of each stored sequence number within the
    // range, in one query; numbers without a row are absent.
    QMap<qint64, int> getReadStatesInRange(const QString &key, qint64 firstSeq, qint64 lastSeq,
                                           bool *ok = nullptr) const;
    // Ascending by sequence number, delete marks included.
    QVector<DBMessageSave> getMessagesBySequenceRange(const QString &key, qint64 firstSeq, qint64 lastSeq,
                                                      bool *ok = nullptr) const;
    // The numbers within the range, ascending, whose stored row is
    // burn-after-reading (the first row of a number decides).
    QList<qint64> getBurnedSequencesInRange(const QString &key, qint64 firstSeq, qint64 lastSeq,
                                            bool *ok = nullptr) const;
    QVector<DBMessageSave> getContactsMessages(const QString &myjid, const QStringList &contacts,
                                               bool *ok = nullptr) const;
    QMap<QString, DBMessageSave> getSessionMessagesByZtime(const QString &myjid, const QString &frdjid,
                                                          bool onlyRead, bool *ok = nullptr) const;

    // --- Keyword search (time-range codes of MessageTimeRange) ---
    // The keyword is found literally: "%", "_" and the escape character
    // match only themselves.
    // ok as for the lists above.
    QVector<DBMessageSave> searchMessages(const QString &jid, const QString &keyword, int rangeCode,
                                          bool *ok = nullptr) const;
    QVector<DBMessageSave> searchMessagesByFlag(const QString &jid, const QString &flag, const QString &keyword,
                                                int rangeCode, bool *ok = nullptr) const;
    QVector<DBMessageSave> searchSessionMessages(const QString &myjid, const QString &frdjid, const QString &keyword,
                                                 int rangeCode, bool *ok = nullptr) const;
    QVector<DBMessageSave> searchContactsMessages(const QString &myjid, const QStringList &contacts,
                                                  const QString &keyword, int rangeCode, bool *ok = nullptr) const;
    // The LIKE pattern of a keyword, with "!" as the escape character.
    static QString keywordPattern(const QString &keyword);

    // --- Burns, recalls, delete marks and deletes ---
    void updateMessagesBurned(const QString &key, qint64 firstSeq, qint64 lastSeq) const;
    void updateMessageBurnedBySequence(const QString &key, const QString &seq) const;
    void updateMessageBurnedByMessageId(const QString &key, const QString &messageId) const;
    void updateMessageRecalled(const QString &key, qint64 seq, const QString &notice) const;
    void updateMessagesDeletedByIds(const QStringList &ids) const;
    void updateSessionMessagesDeletedByIds(const QString &myjid, const QString &frdjid, const QStringList &ids) const;
    bool updateSessionMessagesDeleted(const QString &myjid, const QString &frdjid, int rangeCode,
                                      const QString &intervalStart, const QString &intervalEnd) const;
    bool updateContactsMessagesDeleted(const QString &myjid, const QStringList &contacts) const;
    void deleteMessageBySequence(const QString &key, const QString &seq) const;
    void deleteMessagesBySequenceRange(const QString &key, qint64 firstSeq, qint64 lastSeq) const;
    void deleteMessagesByIds(const QString &key, const QStringList &ids) const;
    bool deleteMessagesByFlag(const QString &flag, int rangeCode) const;
    // The room's rows of flag "G": those of the conversation own JID + room JID.
    bool deleteRoomMessagesFlaggedG(const QString &roomJid, int rangeCode) const;

    // --- File and video side tables ---
    QString getFileDisplayStatus(const QString &messageId) const;
    bool isFileDisplayInfoExist(const QString &messageId) const;
    bool saveFileDisplayStatus(const QString &messageId, const QString &status) const;
    bool updateFileDisplayStatus(const QString &messageId, const QString &status) const;
    int getFileStatusLocalInfo(const QString &fileId, int field) const;
    bool isFileStatusLocalInfoExist(const QString &fileId) const;
    bool saveFileStatusLocalInfo(const QString &fileId, int field, int value) const;
    bool updateFileStatusLocalInfo(const QString &fileId, int field, int value) const;
    bool getVideoUrl(const QString &messageId, QString &videoUrl, QString &picUrl) const;
    bool getVideoName(const QString &messageId, QString &videoName, QString &videoPicName) const;
    bool saveVideoInfo(const QString &messageId, const QString &videoUrl, const QString &picUrl,
                       const QString &videoName, const QString &videoPicName) const;
    QString getCloudFileLocalPath(const QString &cloudFileId) const;
    bool saveCloudFileLocalPath(const QString &cloudFileId, const QString &localPath) const;
    bool deleteCloudFileLocalPath(const QString &cloudFileId) const;
    QString getShareFileLocalPath(const QString &shareFileId) const;
    bool deleteShareFileLocalPath(const QString &shareFileId) const;
    bool isFileReceiveStatusExist(const QString &fileId, const QString &status) const;
    bool saveFileReceiveStatus(const QString &fileId, const QString &status) const;

private:
    QString sql(const char *text) const;
    bool run(const char *text, const QVariantList &values) const;
    // The named columns of the first matching row; empty when none.
    QVariantList firstRow(const char *text, const QVariantList &values, const QStringList &columns) const;
    QString firstText(const char *text, const QVariantList &values, const QString &column) const;
    DBMessageSave wholeRow(const char *condition, const QVariantList &values) const;
    // Empty, ok false, when the read failed.
    QVector<DBMessageSave> wholeRows(const QString &conditionAndOrder, const QVariantList &values,
                                     bool *ok = nullptr) const;
    // Runs a whole-row select on db and appends its rows; false (nothing
    // appended) when the read failed.
    bool appendWholeRows(DBAccess &db, const QString &conditionAndOrder, const QVariantList &values,
                         QVector<DBMessageSave> &rows) const;
    // Appends the rows of the scope that match keyword and range; false as
    // appendWholeRows.
    bool search(DBAccess &db, const QString &scope, const QVariantList &scopeValues, const QString &keyword,
                int rangeCode, QVector<DBMessageSave> &rows) const;
    // indexed: the scope has no index of its own; the rows are found
    // through the keyword-search index when it can serve the keyword.
    QVector<DBMessageSave> search(const QString &scope, const QVariantList &scopeValues, const QString &keyword,
                                  int rangeCode, bool indexed, bool *ok) const;
    bool searchByIndex(DBAccess &db, const QString &scope, const QVariantList &scopeValues, const QString &keyword,
                       int rangeCode, QVector<DBMessageSave> &rows) const;
    // Notes the rows matching condition as changed for the keyword-search
    // index, before a write changes an indexed column or deletes them.
    void noteIndexedChange(const QString &condition, const QVariantList &values) const;
    void markDeletedByIds(const char *text, const QVariantList &leadingValues, const QStringList &ids) const;
    static int readStateCode(const QVariantList &row);

    QSqlDatabase m_database;
    QString m_table;
    ExtensionRule m_rule;
};

#endif
