#ifndef PARLIX_SESSIONNOTICEDATA_H
#define PARLIX_SESSIONNOTICEDATA_H

#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

// One item of the list of sessions with unread messages.
class SessionNoticeData
{
    PARLIX_FIELD(QString, text1, Text1)
    PARLIX_FIELD(QString, accountId, AccountId)   // the user id the item belongs to
    PARLIX_FIELD(QString, text2, Text2)
    PARLIX_FIELD(QString, sessionId, SessionId)
    PARLIX_FIELD(qint64, readSeq, ReadSeq, 0)
    PARLIX_FIELD(qint64, maxSeq, MaxSeq, 0)
    PARLIX_FIELD(int, value1, Value1, 0)
    PARLIX_FIELD(int, value2, Value2, 0)
    PARLIX_FIELD(int, value3, Value3, 0)
    PARLIX_FIELD(int, value4, Value4, 0)
    PARLIX_FIELD(int, value5, Value5, 0)
    PARLIX_FIELD(QString, text3, Text3)
    PARLIX_FIELD(QString, text4, Text4)
};

Q_DECLARE_METATYPE(SessionNoticeData)

#endif
