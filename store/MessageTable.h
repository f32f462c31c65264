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
class MessageTable
{
public:
    // Read-state codes of getMessageReaded and getMessageReadedByMessageId.
    enum ReadState { NotStored = 0, Unread = 1, Read = 2, DeleteMarked = 3 };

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
    QVector<DBMessageSave> getSessionMessages(const QString &myJid, const QString &peerJid) const;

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

private:
    QString sql(const char *text) const;
    bool run(const char *text, const QVariantList &values) const;
    // The named columns of the first matching row; empty when none.
    QVariantList firstRow(const char *text, const QVariantList &values, const QStringList &columns) const;
    QString firstText(const char *text, const QVariantList &values, const QString &column) const;
    DBMessageSave wholeRow(const char *condition, const QVariantList &values) const;
    QVector<DBMessageSave> wholeRows(const char *conditionAndOrder, const QVariantList &values) const;
    static int readStateCode(const QVariantList &row);

    QSqlDatabase m_database;
    QString m_table;
    ExtensionRule m_rule;
};

#endif
