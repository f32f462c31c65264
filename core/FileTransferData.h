#ifndef PARLIX_FILETRANSFERDATA_H
#define PARLIX_FILETRANSFERDATA_H

#include "core/RecordField.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One online (peer-to-peer) file transfer; also embedded in every message.
class FileTransferData
{
public:
    // Travels with a transfer id in the transfer manager's error signal.
    // A fixed underlying type: an error code from a peer outside the names
    // below is still a value of the type.
    enum Error : int {
        NoError = 0,
        SendError,
        ReceiveError,
        CancelError,
        TimeoutError
    };

    PARLIX_FIELD(QString, senderId, SenderId)
    PARLIX_FIELD(QString, filePath, FilePath)        // local save path
    PARLIX_FIELD(qint64, fileSize, FileSize, 0)
    PARLIX_FIELD(QDateTime, transferTime, DateTime)  // invalid by default
    PARLIX_FIELD(QString, id, Id)
    PARLIX_FIELD(QString, fileName, FileName)
    PARLIX_FIELD(int, transferValue2, TransferValue2, 0)  // 0: the online removal announces it
    PARLIX_FIELD(int, transferValue3, TransferValue3, 0)
    PARLIX_FIELD(QString, transferText2, TransferText2)
    PARLIX_FIELD(QString, transferText3, TransferText3)
};

Q_DECLARE_METATYPE(FileTransferData)
Q_DECLARE_METATYPE(FileTransferData::Error)

#endif
