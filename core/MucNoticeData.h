/*
 * Holds one room notice as a flat record in which the code decides which other fields carry
 * meaning. readMucNotice fills just the fields that belong to the notice's own code and leaves the
 * rest as they were, so a user of the record has to look at the code before trusting a flag or a
 * name.
 */
#ifndef PARLIX_MUCNOTICEDATA_H
#define PARLIX_MUCNOTICEDATA_H

#include "core/MucInviteItem.h"
#include "core/RecordField.h"

#include <QList>
#include <QString>

// Room system notice content (notice codes "101" to "109").
class MucNoticeData
{
    PARLIX_FIELD(QString, code, Code)                          // "tp"
    PARLIX_FIELD(bool, isSys, IsSys, false)                    // "sys"
    PARLIX_FIELD(QList<MucInviteItem>, invitees, Invitees)     // "invitee"
    PARLIX_FIELD(QString, quitId, QuitId)
    PARLIX_FIELD(QString, quitNick, QuitNick)
    PARLIX_FIELD(QString, subject, Subject)
    PARLIX_FIELD(QString, trId, TrId)
    PARLIX_FIELD(QString, trNick, TrNick)
    PARLIX_FIELD(bool, isOpenBarCode, IsOpenBarCode, false)    // "qr"
    PARLIX_FIELD(QString, shareId, ShareId)
    PARLIX_FIELD(QString, shareNick, ShareNick)
    PARLIX_FIELD(bool, isOpenJoinValidate, IsOpenJoinValidate, false)  // "vld"
    PARLIX_FIELD(bool, isOpenWaterMark, IsOpenWaterMark, false)        // "wm"
    PARLIX_FIELD(bool, isInnerMuc, IsInnerMuc, false)                  // "in"
};

#endif
