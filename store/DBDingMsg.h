#ifndef PARLIX_STORE_DBDINGMSG_H
#define PARLIX_STORE_DBDINGMSG_H

#include "core/DingMsgData.h"
#include "core/DingSearchItem.h"

#include <QList>
#include <QString>
#include <QStringList>

// The account's urgent messages in "localData.db": one dingmsginfo row per
// urgent message (keyed by its session id) with its attachments, reply
// sequences and acknowledgement lists in their text forms; the local paths
// of downloaded urgent-message files (dingsmsgfileoinfo); the account's
// urgent-message version (dingmsgversion). The caller chooses between
// saveDingMsg and updateDingMsg (a getDingMsg result with an empty session
// id means there is no row).
class DBDingMsg
{
public:
    // Kinds of getDingMsgList and getUnreadDingCount.
    enum ListKind {
        Received = 0,             // isRecv
        Created = 1,              // created by the signed-in user
        NotAcknowledged = 2,      // received, not acknowledged
        CreatedWithReplies = 3,   // created by the user, with unread replies
        All = 4                   // every message (also any other kind)
    };

    // getDingMsgVersion without a stored version.
    static const QString kNoVersion; // "-1"

    DBDingMsg() = default;

    // Writes.

    // Inserts the record; logs when that fails (also for a stored id).
    static void saveDingMsg(const DingMsgData &ding);
    // Replaces the value columns of the record's row; logs on failure.
    static void updateDingMsg(const DingMsgData &ding);
    static void deleteDingMsg(const QString &sessionId);
    // Deletes the rows of the ids in one transaction; logs on failure.
    static void deleteBatchDingMsg(const QStringList &sessionIds);
    // Stores both lists; the user counts as having acknowledged unless the
    // own jid is one of the unacknowledged entries.
    static void updateDingAck(const QString &unAckUserIdList, const QString &ackUserIdList, const QString &sessionId);
    static void updateReadSeq(qint64 readSeq, const QString &sessionId);
    static void updateMaxSeq(qint64 maxSeq, const QString &sessionId);
    // Stores the inverse of the flag: 0 for true, 1 for false.
    static void updateAtMyFlag(bool isAtMyFlag, const QString &sessionId);

    // False when the file id is stored already.
    static bool saveDingFilePath(const QString &fileId, const QString &filePath);
    static QString getDingFilePath(const QString &fileId);
    static bool deleteDingFilePath(const QString &fileId);
    // Inserts the account's version or replaces the stored one.
    static void saveDingMsgVersion(const QString &myjid, const QString &version);
    // kNoVersion when the account has none.
    static QString getDingMsgVersion(const QString &myjid);

    // Queries.

    // The row, with the session id set to the argument; the default record
    // (empty session id) when there is none.
    static DingMsgData getDingMsg(const QString &sessionId);
    static QList<DingMsgData> getAllDingMsg();
    static bool isDingMsgExist(const QString &sessionId);
    // The two list texts of the row; false (and both left alone) without it.
    static bool getDingAckUserIdList(QString &ackUserIdList, QString &unAckUserIdList, const QString &sessionId);
    // Whether a message of the kind has unread replies; false for the kinds
    // NotAcknowledged, CreatedWithReplies and unknown ones.
    static bool getUnreadDingCount(int kind);
    // Received messages whose acknowledgement flag is not 1 (NULL excluded).
    static int getUnAckDingCount();
    // Appends the messages of the kind, newest first, at most limit (all for
    // a negative limit); for the kinds Received to CreatedWithReplies only
    // those older than a non-empty time bound. False (nothing appended)
    // when the read failed, as for the two below.
    static bool getDingMsgList(int kind, const QString &timeBound, int limit, QList<DingMsgData> &list);
    // Appends page (from 1) of the creator's messages, newest first.
    static bool getDingMsgListByCreater(int page, int pageSize, const QString &createrJid, QList<DingMsgData> &list);
    // Appends one page of the creators whose contact names or jid hold the
    // keyword (with the number of their messages) and one page of the
    // messages whose content holds it. The keyword is matched literally.
    static bool searchDingMsg(int page, int pageSize, const QString &keyword, QList<DingMsgData> &messages,
                              QList<DingSearchItem> &creators);

    // The LIKE pattern of a keyword: every wildcard and the escape character
    // "/" escaped with "/", wrapped in "%".
    static QString searchPattern(const QString &keyword);
};

#endif
