#ifndef PARLIX_STORE_MESSAGESTOREOPERATIONS_H
#define PARLIX_STORE_MESSAGESTOREOPERATIONS_H

#include "store/MessageTable.h"

// The operations that the message stores of both databases offer alike:
// DBMessage (msgrecord of "localData.db") and DBAgentMessage (agentMessage
// of "agentData.db") derive from this with their own static table(), the
// MessageTable on the connection the context holds at the time of the call.
// Each operation runs on the calling thread (the host's event thread) and
// keeps nothing between calls; see MessageTable for the arguments.
template <typename Store>
class MessageStoreOperations
{
public:
    // --- Inserts (one record; a roamed page in one transaction, the insert prepared once) ---
    static bool saveMessage(const QString &/*myjid*/, const DBMessageSave &saveData)
    {
        return Store::table().saveMessage(saveData);
    }
    static bool saveMessage(const QString &/*myjid*/, const QList<DBMessageSave> &saveList)
    {
        return Store::table().saveMessages(saveList);
    }
    // --- Updates of one row, a range, or a batch in one transaction ---
    static void updateMessageReceived(const QString &key, const QString &messageId, const QString &seq,
                                      const QString &ztime)
    {
        Store::table().updateMessageReceived(key, messageId, seq, ztime);
    }
    static bool updateMessageTime(const QString &key, const QString &messageId, const QString &ztime)
    {
        return Store::table().updateMessageTime(key, messageId, ztime);
    }
    static void updateMessageReadedBySequence(const QString &key, const QString &seq)
    {
        Store::table().updateMessageReadedBySequence(key, seq);
    }
    static void updateMessagesReaded(const QString &key, qint64 firstSeq, qint64 lastSeq)
    {
        Store::table().updateMessagesReaded(key, firstSeq, lastSeq);
    }
    static void updateMessageStatus(const QString &key, const QString &seq, const QString &status)
    {
        Store::table().updateMessageStatus(key, seq, status);
    }
    static void updateMessagesStatus(const QString &key, qint64 firstSeq, qint64 lastSeq, const QString &status)
    {
        Store::table().updateMessagesStatus(key, firstSeq, lastSeq, status);
    }
    static bool updateMessageAtList(const QString &atList, const QString &key, qint64 seq)
    {
        return Store::table().updateMessageAtList(atList, key, seq);
    }
    static void updateMessageContent(const QString &key, const QString &messageId, const QString &content)
    {
        Store::table().updateMessageContent(key, messageId, content);
    }
    static bool updateMessageExtensions(const DBMessageSave &saveData)
    {
        return Store::table().updateMessageExtensions(saveData);
    }
    static bool updateMessageFileState(const QString &messageId, bool stateFlag, const QString &extension1,
                                       bool extension1Only)
    {
        return Store::table().updateMessageFileState(messageId, stateFlag, extension1, extension1Only);
    }
    static void updateMessagesStatusByRecords(const QList<DBMessageSave> &records)
    {
        Store::table().updateMessagesStatusByRecords(records);
    }
    static void updateMessagesStatusBySequence(const QString &key, const QMap<QString, QString> &statusBySeq)
    {
        Store::table().updateMessagesStatusBySequence(key, statusBySeq);
    }
    static void updateMsgIsReaded(const QString &key, const QStringList &messageIds)
    {
        Store::table().updateMsgIsReaded(key, messageIds);
    }
    // --- Lookups; getReadedMessageTime is the intake's already-stored test ---
    static bool getReadedMessageTime(const QString &key, const QString &messageId, const QString &messageFlag,
                                     bool readOrDeletedOnly = false)
    {
        return Store::table().getReadedMessageTime(key, messageId, messageFlag, readOrDeletedOnly);
    }
    static int getMessageReaded(const QString &key, const QString &seq)
    {
        return Store::table().getMessageReaded(key, seq);
    }
    static int getMessageReadedByMessageId(const QString &key, const QString &messageId)
    {
        return Store::table().getMessageReadedByMessageId(key, messageId);
    }
    static QString getMessageStatus(const QString &key, const QString &seq)
    {
        return Store::table().getMessageStatus(key, seq);
    }
    static QStringList getMessageSender(const QString &key, qint64 seq)
    {
        return Store::table().getMessageSender(key, seq);
    }
    static MessageDAO getLatestMessage(const QString &key) { return Store::table().getLatestMessage(key); }
    static DBMessageSave getMessageById(const QString &id) { return Store::table().getMessageById(id); }
    static DBMessageSave getMessageByMessageId(const QString &messageId)
    {
        return Store::table().getMessageByMessageId(messageId);
    }
    static DBMessageSave getMessageBySequence(const QString &key, qint64 seq)
    {
        return Store::table().getMessageBySequence(key, seq);
    }
    static DBMessageSave getMessageByVideoRotate(const QString &videoRotate)
    {
        return Store::table().getMessageByVideoRotate(videoRotate);
    }
    // --- Sequence ranges and deletes ---
    // ok (optional): false when the read failed; the result is then empty.
    static QStringList getSequenceIdsInRange(const QString &key, qint64 firstSeq, qint64 lastSeq, bool *ok = nullptr)
    {
        return Store::table().getSequenceIdsInRange(key, firstSeq, lastSeq, ok);
    }
    static QMap<qint64, int> getReadStatesInRange(const QString &key, qint64 firstSeq, qint64 lastSeq,
                                                  bool *ok = nullptr)
    {
        return Store::table().getReadStatesInRange(key, firstSeq, lastSeq, ok);
    }
    static void deleteMessageBySequence(const QString &key, const QString &seq)
    {
        Store::table().deleteMessageBySequence(key, seq);
    }
    static void deleteMessagesBySequenceRange(const QString &key, qint64 firstSeq, qint64 lastSeq)
    {
        Store::table().deleteMessagesBySequenceRange(key, firstSeq, lastSeq);
    }
    static void deleteMessagesByIds(const QString &key, const QStringList &ids)
    {
        Store::table().deleteMessagesByIds(key, ids);
    }
    // --- File and video side tables; field is a MessageTable::FileStatusField ---
    static QString getFileDisplayStatus(const QString &messageId)
    {
        return Store::table().getFileDisplayStatus(messageId);
    }
    static bool isFileDisplayInfoExist(const QString &messageId)
    {
        return Store::table().isFileDisplayInfoExist(messageId);
    }
    static bool saveFileDisplayStatus(const QString &messageId, const QString &status)
    {
        return Store::table().saveFileDisplayStatus(messageId, status);
    }
    static bool updateFileDisplayStatus(const QString &messageId, const QString &status)
    {
        return Store::table().updateFileDisplayStatus(messageId, status);
    }
    static int getFileStatusLocalInfo(const QString &fileId, int field)
    {
        return Store::table().getFileStatusLocalInfo(fileId, field);
    }
    static bool isFileStatusLocalInfoExist(const QString &fileId)
    {
        return Store::table().isFileStatusLocalInfoExist(fileId);
    }
    static bool saveFileStatusLocalInfo(const QString &fileId, int field, int value)
    {
        return Store::table().saveFileStatusLocalInfo(fileId, field, value);
    }
    static bool updateFileStatusLocalInfo(const QString &fileId, int field, int value)
    {
        return Store::table().updateFileStatusLocalInfo(fileId, field, value);
    }
    static bool getVideoUrl(const QString &messageId, QString &videoUrl, QString &picUrl)
    {
        return Store::table().getVideoUrl(messageId, videoUrl, picUrl);
    }
    static bool getVideoName(const QString &messageId, QString &videoName, QString &videoPicName)
    {
        return Store::table().getVideoName(messageId, videoName, videoPicName);
    }
    static bool saveVideoInfo(const QString &messageId, const QString &videoUrl, const QString &picUrl,
                              const QString &videoName, const QString &videoPicName)
    {
        return Store::table().saveVideoInfo(messageId, videoUrl, picUrl, videoName, videoPicName);
    }
    static bool isFileReceiveStatusExist(const QString &fileId, const QString &status)
    {
        return Store::table().isFileReceiveStatusExist(fileId, status);
    }
    static bool saveFileReceiveStatus(const QString &fileId, const QString &status)
    {
        return Store::table().saveFileReceiveStatus(fileId, status);
    }
};

#endif
