/*
 * Gives callers one static entry point to the message table of the open local file. The methods
 * written out here hold no SQL: each fetches a table object through table(), forwards its
 * arguments unchanged and hands back what the table returns. The exceptions are
 * getReadedMessageTime, which asks the save worker's queue before the table, and
 * getTimeRangeStart, which is plain computation. What the methods share is table()'s order of
 * work: the rows handed to the worker go in first, then the statement runs, so a call sees the
 * messages taken in before it.
 */
#ifndef PARLIX_STORE_DBMESSAGE_H
#define PARLIX_STORE_DBMESSAGE_H

#include "core/MessageVocabulary.h"
#include "store/MessageStoreOperations.h"
#include "store/MessageTimeRange.h"
#include "store/ThreadManager.h"

// The data-access class of the message table msgrecord of "localData.db" and
// its side tables: the operations both stores share, and those of the main
// client alone (lists and pages, keyword search, burns, recalls, delete
// marks, deletes by flag and time range, cloud and shared file paths).
class DBMessage : public MessageStoreOperations<DBMessage>
{
public:
    // The class has no data members of its own, and the methods here are static, so no object is
    // needed to call them.
    DBMessage() = default;
    // Waits first for the rows still with the message-save worker.
    static MessageTable table()
    {
        // The wait has to come before the table is used. Without it, a burn, recall or delete mark
        // for a message just handed over would find no row to change, and the row would then
        // arrive unmarked; a list or count would lack it. The price is that a call may block its
        // thread until the worker is done.
        ThreadManager::waitForHandedOver();
        // Returned by value and fetched anew for each call, so no method here keeps a table object
        // from one call to the next.
        return MessageTable::local();
    }

    using MessageStoreOperations<DBMessage>::saveMessage;
    // The intake's already-stored test: a copy in the table, or handed over
    // to the message-save worker and not yet committed.
    static bool getReadedMessageTime(const QString &key, const QString &messageId, const QString &messageFlag,
                                     bool readOrDeletedOnly = false)
    {
        // A message without an id cannot be matched to a stored copy, so it counts as not stored
        // and neither place is asked.
        if (messageId.isEmpty())
            return false;
        // Uses MessageTable::local() rather than table(), so the test does not wait for the
        // worker. The order matters: a row not yet committed is found by the first check, and one
        // committed by then is found by the second. Asked the other way round, a row committed
        // between the two checks could be missed by both.
        return ThreadManager::isHandedOver(key, messageId, messageFlag, readOrDeletedOnly)
            || MessageTable::local().getReadedMessageTime(key, messageId, messageFlag, readOrDeletedOnly);
    }
    // The first argument is ignored; the row is built from messageData alone. The
    // using-declaration above is needed because a saveMessage declared here would otherwise hide
    // the base's overloads of that name.
    static bool saveMessage(const QString &/*strMyJid*/, const MessageDAO &messageData)
    {
        return table().saveMessage(messageData);
    }
    // --- Shared file path and the whole conversation ---
    static bool saveShareFileLocalPath(const QString &shareFileId, const QString &localPath)
    {
        return table().saveShareFileLocalPath(shareFileId, localPath);
    }
    // The lists, pages and searches below take an optional ok: false when
    // the read failed (the result is then empty, never the rows read before).
    static QVector<DBMessageSave> getSessionMessages(const QString &myJid, const QString &peerJid, bool *ok = nullptr)
    {
        return table().getSessionMessages(myJid, peerJid, ok);
    }
    // Has no ok parameter, unlike getSessionMessages, so the caller receives the rows alone.
    static QVector<DBMessageSave> getSessionMessagesByMessageId(const QString &myJid, const QString &peerJid,
                                                                const QString &messageId)
    {
        return table().getSessionMessagesByMessageId(myJid, peerJid, messageId);
    }
    // --- Updates ---
    static void updateMessageSequenceId(const QString &key, const QString &messageId, const QString &seq)
    {
        table().updateMessageSequenceId(key, messageId, seq);
    }
    // Returns the table's result, while the two updates after it are void: a caller that must know
    // whether the write worked can learn it only from this one. The row is named by key and a
    // numeric seq; the methods that take seq as QString pass that text on unconverted.
    static bool updateMessageExtension1(const QString &key, qint64 seq, const QString &text)
    {
        return table().updateMessageExtension1(key, seq, text);
    }
    static void updateMessageExtension2(const QString &key, qint64 seq, int value)
    {
        table().updateMessageExtension2(key, seq, value);
    }
    static void updateMessageExtension3(const QString &key, qint64 seq, const QString &text)
    {
        table().updateMessageExtension3(key, seq, text);
    }
    // Here extension2 selects the row and extension1 is the new text. Both are strings, so swapped
    // arguments would still compile.
    static bool updateMessageExtension1ByExtension2(const QString &key, const QString &extension2,
                                                    const QString &extension1)
    {
        return table().updateMessageExtension1ByExtension2(key, extension2, extension1);
    }
    // --- Lookups ---
    static QString getMessageIdBySequence(const QString &key, const QString &seq)
    {
        return table().getMessageIdBySequence(key, seq);
    }
    static QString getMessageAtList(const QString &key, const QString &seq)
    {
        return table().getMessageAtList(key, seq);
    }
    static bool getMessageBurnFlag(const QString &key, const QString &seq)
    {
        return table().getMessageBurnFlag(key, seq);
    }
    // A list that is empty because nothing in the range was burned looks the same as one from a
    // failed read; pass ok to tell them apart.
    static QList<qint64> getBurnedSequencesInRange(const QString &key, qint64 firstSeq, qint64 lastSeq,
                                                   bool *ok = nullptr)
    {
        return table().getBurnedSequencesInRange(key, firstSeq, lastSeq, ok);
    }
    static QStringList getMessageSenderJidAndAtList(const QString &key, const QString &seq)
    {
        return table().getMessageSenderJidAndAtList(key, seq);
    }
    static QString getMessageExtension3(const QString &key, qint64 seq)
    {
        return table().getMessageExtension3(key, seq);
    }
    static QString getMessageContent(const QString &key, qint64 seq)
    {
        return table().getMessageContent(key, seq);
    }
    // --- Lists, pages and counts ---
    static QVector<DBMessageSave> getMessagesByJid(const QString &jid, int offset, bool all = false, bool *ok = nullptr)
    {
        return table().getMessagesByJid(jid, offset, all, ok);
    }
    static qint64 getMessageCountByJid(const QString &jid) { return table().getMessageCountByJid(jid); }
    static QVector<DBMessageSave> getContactsMessages(const QString &myjid, const QStringList &contacts,
                                                      bool *ok = nullptr)
    {
        return table().getContactsMessages(myjid, contacts, ok);
    }
    static QMap<QString, DBMessageSave> getSessionMessagesByZtime(const QString &myjid, const QString &frdjid,
                                                                 bool onlyRead, bool *ok = nullptr)
    {
        return table().getSessionMessagesByZtime(myjid, frdjid, onlyRead, ok);
    }
    // --- Keyword search; rangeCode is a MessageTimeRange code ---
    static QString getTimeRangeStart(int rangeCode) { return MessageTimeRange::start(rangeCode); }
    // The four searches hand rangeCode on as the code itself; callers need not turn it into a
    // start time with getTimeRangeStart first.
    static QVector<DBMessageSave> searchMessages(const QString &jid, const QString &keyword, int rangeCode,
                                                 bool *ok = nullptr)
    {
        return table().searchMessages(jid, keyword, rangeCode, ok);
    }
    static QVector<DBMessageSave> searchMessagesByFlag(const QString &jid, const QString &flag, const QString &keyword,
                                                       int rangeCode, bool *ok = nullptr)
    {
        return table().searchMessagesByFlag(jid, flag, keyword, rangeCode, ok);
    }
    static QVector<DBMessageSave> searchSessionMessages(const QString &myjid, const QString &frdjid,
                                                        const QString &keyword, int rangeCode, bool *ok = nullptr)
    {
        return table().searchSessionMessages(myjid, frdjid, keyword, rangeCode, ok);
    }
    static QVector<DBMessageSave> searchContactsMessages(const QString &myjid, const QStringList &contacts,
                                                         const QString &keyword, int rangeCode, bool *ok = nullptr)
    {
        return table().searchContactsMessages(myjid, contacts, keyword, rangeCode, ok);
    }
    // --- Burns, recalls, delete marks and deletes ---
    static void updateMessagesBurned(const QString &key, qint64 firstSeq, qint64 lastSeq)
    {
        table().updateMessagesBurned(key, firstSeq, lastSeq);
    }
    static void updateMessageBurnedBySequence(const QString &key, const QString &seq)
    {
        table().updateMessageBurnedBySequence(key, seq);
    }
    static void updateMessageBurnedByMessageId(const QString &key, const QString &messageId)
    {
        table().updateMessageBurnedByMessageId(key, messageId);
    }
    static void updateMessageRecalled(const QString &key, qint64 seq, const QString &notice)
    {
        table().updateMessageRecalled(key, seq, notice);
    }
    // Takes message ids with no conversation beside them; updateSessionMessagesDeletedByIds passes
    // both jids as well, for ids that are meant within one conversation.
    static void updateMessagesDeletedByIds(const QStringList &ids)
    {
        table().updateMessagesDeletedByIds(ids);
    }
    static void updateSessionMessagesDeletedByIds(const QString &myjid, const QString &frdjid, const QStringList &ids)
    {
        table().updateSessionMessagesDeletedByIds(myjid, frdjid, ids);
    }
    // A caller that leaves the interval out sends two null strings to the table next to rangeCode.
    static bool updateSessionMessagesDeleted(const QString &myjid, const QString &frdjid, int rangeCode,
                                             const QString &intervalStart = QString(),
                                             const QString &intervalEnd = QString())
    {
        return table().updateSessionMessagesDeleted(myjid, frdjid, rangeCode, intervalStart,
                                                                  intervalEnd);
    }
    static bool updateContactsMessagesDeleted(const QString &myjid, const QStringList &contacts)
    {
        return table().updateContactsMessagesDeleted(myjid, contacts);
    }
    // No jid is passed, so the delete is bounded by flag and time range alone and is not limited
    // to one conversation.
    static bool deleteMessagesByFlag(const QString &flag, int rangeCode)
    {
        return table().deleteMessagesByFlag(flag, rangeCode);
    }
    // Takes its flag from RowFlag::kRoom and so follows a change of that constant, while the S
    // variant below carries its letter as a literal.
    static bool deleteMessagesFlaggedG(int rangeCode) { return deleteMessagesByFlag(RowFlag::kRoom, rangeCode); }
    static bool deleteMessagesFlaggedS(int rangeCode) { return deleteMessagesByFlag(QStringLiteral("S"), rangeCode); }
    // Narrower than deleteMessagesFlaggedG: the room's jid goes to the table too, and no flag is
    // passed because the table's method is already bound to one.
    static bool deleteRoomMessagesFlaggedG(const QString &roomJid, int rangeCode)
    {
        return table().deleteRoomMessagesFlaggedG(roomJid, rangeCode);
    }
    // --- Cloud and shared file paths ---
    static QString getCloudFileLocalPath(const QString &cloudFileId)
    {
        return table().getCloudFileLocalPath(cloudFileId);
    }
    static bool saveCloudFileLocalPath(const QString &cloudFileId, const QString &localPath)
    {
        return table().saveCloudFileLocalPath(cloudFileId, localPath);
    }
    static bool deleteCloudFileLocalPath(const QString &cloudFileId)
    {
        return table().deleteCloudFileLocalPath(cloudFileId);
    }
    static QString getShareFileLocalPath(const QString &shareFileId)
    {
        return table().getShareFileLocalPath(shareFileId);
    }
    static bool deleteShareFileLocalPath(const QString &shareFileId)
    {
        return table().deleteShareFileLocalPath(shareFileId);
    }
};

#endif
