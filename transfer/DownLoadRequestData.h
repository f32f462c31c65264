#ifndef PARLIX_DOWNLOADREQUESTDATA_H
#define PARLIX_DOWNLOADREQUESTDATA_H

#include "core/RecordField.h"

#include <QString>

class HttpRequestData;

// The request record of an offline-file download.
class DownLoadRequestData
{
    PARLIX_FIELD(QString, strRequestId, RequestId)          // the server's id of the stored file
    PARLIX_FIELD(QString, strFileName, FileName)
    PARLIX_FIELD(qint64, iFileSize, FileSize, 0)            // bytes
    PARLIX_FIELD(QString, strFilePath, FilePath)            // the target file
    PARLIX_FIELD(bool, isResumeTransfer, IsResumeTransfer, false)
    PARLIX_FIELD(qint64, iTransferedSize, TransferedSize, 0) // bytes on disk when resuming
    PARLIX_FIELD(QString, strSessionId, SessionId)          // the conversation of the file
    PARLIX_FIELD(QString, strSequenceId, SequenceId)        // the message's sequence id

public:
    // The record the worker builds from a queued request; the session id is
    // the request's chat session id.
    static DownLoadRequestData fromRequest(const HttpRequestData &request);

protected:
    // Every field but the session id.
    void fillFrom(const HttpRequestData &request);
};

#endif
