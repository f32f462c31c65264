#ifndef PARLIX_DINGMSGDATA_H
#define PARLIX_DINGMSGDATA_H

#include "core/DingAckData.h"
#include "core/DingAudioData.h"
#include "core/DingFileData.h"
#include "core/RecordField.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One urgent message: one dingmsginfo row. The list fields are kept in the
// row as texts (the *Text operations).
class DingMsgData
{
public:
    // Type of the urgent message that carries the audio attachment.
    static constexpr int kAudioType = 1;

    PARLIX_FIELD(QString, dingText1, DingText1)
    PARLIX_FIELD(QString, sessionId, SessionId)      // key of the row
    PARLIX_FIELD(QString, createrJid, CreaterJid)
    PARLIX_FIELD(int, type, Type, 0)
    PARLIX_FIELD(qint64, maxSeq, MaxSeq, 0)          // newest reply
    PARLIX_FIELD(qint64, readSeq, ReadSeq, 0)        // read-up-to reply
    PARLIX_FIELD(QString, msgContent, MsgContent)
    PARLIX_FIELD(QString, createrNickName, CreaterNickName)
    PARLIX_FIELD(QString, dingText2, DingText2)
    PARLIX_FIELD(QString, time, Time)
    PARLIX_FIELD(int, dingValue1, DingValue1, 0)
    PARLIX_FIELD(int, dingValue2, DingValue2, 0)
    PARLIX_FIELD(bool, isRecv, IsRecv, false)
    PARLIX_FIELD(bool, isMyAckFlag, IsMyAckFlag, false)
    PARLIX_FIELD(QStringList, ackUserIds, AckUserIds)            // derived: newest acknowledgement first
    PARLIX_FIELD(QStringList, unAckUserIdList, UnAckUserIdList)
    PARLIX_FIELD(QString, newReplyTimeText, NewReplyTimeText)    // the newReplyTime column as read
    PARLIX_FIELD(qint64, newReplyTime, NewReplyTime, 0)          // the value written to newReplyTime
    PARLIX_FIELD(int, dingValue3, DingValue3, 0)
    PARLIX_FIELD(int, dingValue4, DingValue4, 0)
    PARLIX_FIELD(DingAudioData, audio, Audio)
    PARLIX_FIELD(QList<DingFileData>, fileList, FileList)
    PARLIX_FIELD(QList<DingFileData>, picList, PicList)
    PARLIX_FIELD(QList<DingAckData>, ackUserIdList, AckUserIdList)
    PARLIX_FIELD(QStringList, operatorIds, OperatorIds)
    PARLIX_FIELD(QString, pcLink, PcLink)
    PARLIX_FIELD(QList<qint64>, seqList, SeqList)                // not stored
    PARLIX_FIELD(bool, isAtMyFlag, IsAtMyFlag, false)

public:
    // Column texts of the list fields; the record is not changed.
    QString fileListText() const;
    QString picListText() const;
    QString audioText() const;          // empty unless type is kAudioType
    QString ackUserIdListText() const;
    QString unAckUserIdListText() const;

    // Readers of the column texts; an empty text changes nothing.
    void setFileListText(const QString &text);   // appends to fileList
    void setPicListText(const QString &text);    // appends to picList
    void setAudioText(const QString &text);
    void setAckUserIdListText(const QString &text);
    void setUnAckUserIdListText(const QString &text);
};

Q_DECLARE_METATYPE(DingMsgData)
Q_DECLARE_METATYPE(QList<DingMsgData>)

#endif
