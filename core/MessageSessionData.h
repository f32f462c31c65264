#ifndef PARLIX_MESSAGESESSIONDATA_H
#define PARLIX_MESSAGESESSIONDATA_H

#include "core/RecordField.h"
#include "core/SeqRange.h"

#include <QList>
#include <QMetaType>
#include <QString>

// One conversation's stored state: one message_session row. A record whose
// sessionId is empty stands for a session that the table does not hold.
class MessageSessionData
{
    PARLIX_FIELD(QString, sessionId, SessionId)
    PARLIX_FIELD(QList<SeqRange>, localDelete, LocalDelete)
    PARLIX_FIELD(QList<SeqRange>, serverDelete, ServerDelete)
    PARLIX_FIELD(QList<SeqRange>, localRead, LocalRead)
    PARLIX_FIELD(QList<SeqRange>, serverRead, ServerRead)
    PARLIX_FIELD(QList<SeqRange>, localReadStatus, LocalReadStatus)
    PARLIX_FIELD(QList<SeqRange>, serverReadStatus, ServerReadStatus)
    PARLIX_FIELD(qint64, archSeq, ArchSeq, 0)
    PARLIX_FIELD(qint64, startSeq, StartSeq, 0)
    PARLIX_FIELD(qint64, endSeq, EndSeq, 0)
    PARLIX_FIELD(qint64, maxSeq, MaxSeq, 0)
    PARLIX_FIELD(QString, serverText, ServerText)     // taken over from the server item; not stored
    PARLIX_FIELD(QList<SeqRange>, recall, Recall)
    PARLIX_FIELD(QString, noticeid, NoticeId)
    PARLIX_FIELD(bool, noticestatus, NoticeStatus, false)
};

Q_DECLARE_METATYPE(MessageSessionData)

// The session's unread range: invalid when archSeq equals maxSeq, else the
// numbers after the end of the last localRead range up to maxSeq.
SeqRange unreadSeqRegion(const MessageSessionData &session);

#endif
