#ifndef PARLIX_CFILETRANSRESULTDATA_H
#define PARLIX_CFILETRANSRESULTDATA_H

#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

// The outcome of one transfer as the worker reports it.
class CFileTransResultData
{
    PARLIX_FIELD(bool, bSuccess, Success, false)
    PARLIX_FIELD(int, iRequestType, RequestType, 0)
    PARLIX_FIELD(QString, strHttpCode, HttpCode)
    PARLIX_FIELD(QString, strErrorMsg, ErrorMsg)
    PARLIX_FIELD(QString, strFileId, ShareFileId)   // group-share upload: the shared file id
    PARLIX_FIELD(QString, strSessionId, SessionId)
    PARLIX_FIELD(qint64, iFileSize, FileSize, 0)
    PARLIX_FIELD(QString, strFilePath, FilePath)
};

Q_DECLARE_METATYPE(CFileTransResultData)

#endif
