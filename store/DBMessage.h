#ifndef PARLIX_STORE_DBMESSAGE_H
#define PARLIX_STORE_DBMESSAGE_H

#include "store/MessageTable.h"

// The data-access class of the message table msgrecord of "localData.db"
// and its side tables. Every operation takes the connection that the
// context holds at the start of the call and runs on the calling thread
// (the host's event thread); nothing is kept between calls. The work is
// MessageTable's; see there for the arguments.
class DBMessage
{
public:
    DBMessage() = default;

    // --- Inserts and the whole conversation ---
    // myjid is not used: the record carries its own jid and key.
    static bool saveMessage(const QString &myjid, const DBMessageSave &saveData)
    {
        return MessageTable::local().saveMessage(saveData);
    }
    // A page of roamed history: one transaction, the insert prepared once.
    static bool saveMessage(const QString &myjid, const QList<DBMessageSave> &saveList)
    {
        return MessageTable::local().saveMessages(saveList);
    }
    static bool saveMessage(const QString &strMyJid, const MessageDAO &messageData)
    {
        return MessageTable::local().saveMessage(messageData);
    }
    static bool saveShareFileLocalPath(const QString &shareFileId, const QString &localPath)
    {
        return MessageTable::local().saveShareFileLocalPath(shareFileId, localPath);
    }
    static QVector<DBMessageSave> getSessionMessages(const QString &myJid, const QString &peerJid)
    {
        return MessageTable::local().getSessionMessages(myJid, peerJid);
    }

    // --- Updates ---
    static void updateMessageReceived(const QString &key, const QString &messageId, const QString &seq,
                                      const QString &ztime)
    {
        MessageTable::local().updateMessageReceived(key, messageId, seq, ztime);
    }
    static bool updateMessageTime(const QString &key, const QString &messageId, const QString &ztime)
    {
        return MessageTable::local().updateMessageTime(key, messageId, ztime);
    }
    static void updateMessageSequenceId(const QString &key, const QString &messageId, const QString &seq)
    {
        MessageTable::local().updateMessageSequenceId(key, messageId, seq);
    }
    static void updateMessageReadedBySequence(const QString &key, const QString &seq)
    {
        MessageTable::local().updateMessageReadedBySequence(key, seq);
    }
    static void updateMessagesReaded(const QString &key, qint64 firstSeq, qint64 lastSeq)
    {
        MessageTable::local().updateMessagesReaded(key, firstSeq, lastSeq);
    }
    static void updateMessageStatus(const QString &key, const QString &seq, const QString &status)
    {
        MessageTable::local().updateMessageStatus(key, seq, status);
    }
    static void updateMessagesStatus(const QString &key, qint64 firstSeq, qint64 lastSeq, const QString &status)
    {
        MessageTable::local().updateMessagesStatus(key, firstSeq, lastSeq, status);
    }
    static bool updateMessageExtension1(const QString &key, qint64 seq, const QString &text)
    {
        return MessageTable::local().updateMessageExtension1(key, seq, text);
    }
    static void updateMessageExtension2(const QString &key, qint64 seq, int value)
    {
        MessageTable::local().updateMessageExtension2(key, seq, value);
    }
    static void updateMessageExtension3(const QString &key, qint64 seq, const QString &text)
    {
        MessageTable::local().updateMessageExtension3(key, seq, text);
    }
    static bool updateMessageExtension1ByExtension2(const QString &key, const QString &extension2,
                                                    const QString &extension1)
    {
        return MessageTable::local().updateMessageExtension1ByExtension2(key, extension2, extension1);
    }
    static bool updateMessageAtList(const QString &atList, const QString &key, qint64 seq)
    {
        return MessageTable::local().updateMessageAtList(atList, key, seq);
    }
    static void updateMessageContent(const QString &key, const QString &messageId, const QString &content)
    {
        MessageTable::local().updateMessageContent(key, messageId, content);
    }
    static bool updateMessageExtensions(const DBMessageSave &saveData)
    {
        return MessageTable::local().updateMessageExtensions(saveData);
    }
    static bool updateMessageFileState(const QString &messageId, bool stateFlag, const QString &extension1,
                                       bool extension1Only)
    {
        return MessageTable::local().updateMessageFileState(messageId, stateFlag, extension1, extension1Only);
    }
    static void updateMessagesStatusByRecords(const QList<DBMessageSave> &records)
    {
        MessageTable::local().updateMessagesStatusByRecords(records);
    }
    static void updateMessagesStatusBySequence(const QString &key, const QMap<QString, QString> &statusBySeq)
    {
        MessageTable::local().updateMessagesStatusBySequence(key, statusBySeq);
    }
    static void updateMsgIsReaded(const QString &key, const QStringList &messageIds)
    {
        MessageTable::local().updateMsgIsReaded(key, messageIds);
    }

    // --- Lookups ---
    // The intake's already-stored test.
    static bool getReadedMessageTime(const QString &key, const QString &messageId, const QString &messageFlag,
                                     bool readOrDeletedOnly = false)
    {
        return MessageTable::local().getReadedMessageTime(key, messageId, messageFlag, readOrDeletedOnly);
    }
    static int getMessageReaded(const QString &key, const QString &seq)
    {
        return MessageTable::local().getMessageReaded(key, seq);
    }
    static int getMessageReadedByMessageId(const QString &key, const QString &messageId)
    {
        return MessageTable::local().getMessageReadedByMessageId(key, messageId);
    }
    static QString getMessageIdBySequence(const QString &key, const QString &seq)
    {
        return MessageTable::local().getMessageIdBySequence(key, seq);
    }
    static QString getMessageStatus(const QString &key, const QString &seq)
    {
        return MessageTable::local().getMessageStatus(key, seq);
    }
    static QString getMessageAtList(const QString &key, const QString &seq)
    {
        return MessageTable::local().getMessageAtList(key, seq);
    }
    static bool getMessageBurnFlag(const QString &key, const QString &seq)
    {
        return MessageTable::local().getMessageBurnFlag(key, seq);
    }
    static QStringList getMessageSender(const QString &key, qint64 seq)
    {
        return MessageTable::local().getMessageSender(key, seq);
    }
    static QStringList getMessageSenderJidAndAtList(const QString &key, const QString &seq)
    {
        return MessageTable::local().getMessageSenderJidAndAtList(key, seq);
    }
    static QString getMessageExtension3(const QString &key, qint64 seq)
    {
        return MessageTable::local().getMessageExtension3(key, seq);
    }
    static QString getMessageContent(const QString &key, qint64 seq)
    {
        return MessageTable::local().getMessageContent(key, seq);
    }
    static MessageDAO getLatestMessage(const QString &key) { return MessageTable::local().getLatestMessage(key); }
    static DBMessageSave getMessageById(const QString &id) { return MessageTable::local().getMessageById(id); }
    static DBMessageSave getMessageByMessageId(const QString &messageId)
    {
        return MessageTable::local().getMessageByMessageId(messageId);
    }
    static DBMessageSave getMessageBySequence(const QString &key, qint64 seq)
    {
        return MessageTable::local().getMessageBySequence(key, seq);
    }
    static DBMessageSave getMessageByVideoRotate(const QString &videoRotate)
    {
        return MessageTable::local().getMessageByVideoRotate(videoRotate);
    }
};

#endif
