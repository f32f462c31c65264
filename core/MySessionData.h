/*
 * Carries one session as the server lists it: its id, its last message, its sequence numbers and
 * its region lists, which stay unparsed text here. Equality looks at sessionId alone, so a list
 * search finds a session whatever its other values are, and two equal items may still differ in
 * content.
 */
#ifndef PARLIX_MYSESSIONDATA_H
#define PARLIX_MYSESSIONDATA_H

#include "core/RecordField.h"
#include "core/ServerMessageData.h"

#include <QList>
#include <QMetaType>
#include <QString>

// One item of the server's session list ("mySessions").
class MySessionData
{
    PARLIX_FIELD(QString, sessionId, SessionId)
    PARLIX_FIELD(QString, sessionText, SessionText)
    PARLIX_FIELD(int, itemValue1, ItemValue1, 0)
    PARLIX_FIELD(int, itemValue2, ItemValue2, 0)
    PARLIX_FIELD(ServerMessageData, lastMessage, LastMessage)
    PARLIX_FIELD(qint64, maxSeq, MaxSeq, 0)
    PARLIX_FIELD(qint64, archSeq, ArchSeq, 0)
    PARLIX_FIELD(QString, deleteRegion, DeleteRegion)   // region list text
    PARLIX_FIELD(QString, readRegion, ReadRegion)
    PARLIX_FIELD(QString, recallRegion, RecallRegion)
    PARLIX_FIELD(qint64, startSeq, StartSeq, 0)
    PARLIX_FIELD(qint64, endSeq, EndSeq, 0)
    PARLIX_FIELD(QString, serverText, ServerText)
    PARLIX_FIELD(bool, itemFlag, ItemFlag, false)
    PARLIX_FIELD(QString, noticeId, NoticeId)
    PARLIX_FIELD(bool, noticeStatus, NoticeStatus, false)

public:
    // Items are the same item when their session ids are equal.
    bool operator==(const MySessionData &other) const { return sessionId == other.sessionId; }
    bool operator!=(const MySessionData &other) const { return !(*this == other); }
};

// Lets a record travel inside a QVariant, which needs the default constructor and the copying that
// plain fields give.
Q_DECLARE_METATYPE(MySessionData)

#endif
