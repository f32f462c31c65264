#ifndef PARLIX_UPLOADREQUESTDATA_H
#define PARLIX_UPLOADREQUESTDATA_H

#include "core/RecordField.h"

#include <QString>

class HttpRequestData;

// The request record of an upload transfer (offline file, group share).
class UpLoadRequestData
{
    PARLIX_FIELD(QString, strFilePath, FilePath)   // the file to upload
    PARLIX_FIELD(QString, strFileName, FileName)   // the name the user sees
    PARLIX_FIELD(qint64, iFileSize, FileSize, 0)   // bytes
    PARLIX_FIELD(QString, strSender, Sender)       // the own user id
    PARLIX_FIELD(QString, strReceiver, Receiver)   // the peer's session or the group

public:
    // The record the worker builds from a queued request: the receiver is
    // the request's chat session id.
    static UpLoadRequestData fromRequest(const HttpRequestData &request);
};

#endif
