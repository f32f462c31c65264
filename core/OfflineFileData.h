#ifndef PARLIX_OFFLINEFILEDATA_H
#define PARLIX_OFFLINEFILEDATA_H

#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

// An offline-file send request that another plug-in hands over. The fields
// the transfer code does not read are carried into the announcing events.
class OfflineFileData
{
    PARLIX_FIELD(QString, strId, Id)                 // transfer id
    PARLIX_FIELD(QString, offlineText2, OfflineText2)
    PARLIX_FIELD(QString, offlineText3, OfflineText3)
    PARLIX_FIELD(QString, offlineText4, OfflineText4)
    PARLIX_FIELD(QString, offlineText5, OfflineText5)
    PARLIX_FIELD(QString, strReceiverJid, ReceiverJid)
    PARLIX_FIELD(QString, offlineText7, OfflineText7)
    PARLIX_FIELD(QString, offlineText8, OfflineText8)
    PARLIX_FIELD(QString, offlineText9, OfflineText9)
    PARLIX_FIELD(QString, offlineText10, OfflineText10)
    PARLIX_FIELD(QString, strFilePath, FilePath)
    PARLIX_FIELD(QString, offlineText12, OfflineText12)
    PARLIX_FIELD(QString, offlineText13, OfflineText13)
    PARLIX_FIELD(bool, offlineFlag1, OfflineFlag1, false)
    PARLIX_FIELD(QString, strFileName, FileName)
    PARLIX_FIELD(QString, offlineText15, OfflineText15)
    PARLIX_FIELD(bool, isGroupShare, IsGroupShare, false)
    PARLIX_FIELD(QString, offlineText16, OfflineText16)
    PARLIX_FIELD(bool, offlineFlag3, OfflineFlag3, false)
    PARLIX_FIELD(int, iSaveToCloud, SaveToCloud, 0)  // 1 asks for a save to the cloud
    PARLIX_FIELD(QString, strChatSessionId, ChatSessionId)
};

Q_DECLARE_METATYPE(OfflineFileData)

#endif
