#ifndef PARLIX_HTTPREQUESTDATA_H
#define PARLIX_HTTPREQUESTDATA_H

#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

#include <optional>

// One queued HTTP transfer request; its type selects the transfer class.
class HttpRequestData
{
public:
    // Offline-file upload, offline-file download, cloud-file download and
    // group-share upload: the types that the worker runs.
    static constexpr int kOfflineFileUpload = 3;
    static constexpr int kOfflineFileDownload = 4;
    static constexpr int kCloudFileDownload = 10;
    static constexpr int kShareFileUpload = 13;

    int iRequestType = 0;
    int getRequestType() const { return iRequestType; }
    // Stores the type and the service address that belongs to it
    // (CUrlInfo::requestTypeUrl); a type without one leaves strUrl as it was.
    void setRequestType(const int &type, const std::optional<QString> &typeUrl);

    PARLIX_FIELD(QString, strFilePath, FilePath)
    PARLIX_FIELD(QString, strFileName, FileName)
    PARLIX_FIELD(QString, strFileSha1, FileSha1)     // upper-case SHA-1 hex
    PARLIX_FIELD(QString, requestText4, RequestText4)
    PARLIX_FIELD(QString, strFileSize, FileSize)     // decimal bytes
    PARLIX_FIELD(int, requestValue1, RequestValue1, 0)
    PARLIX_FIELD(QString, strSessionId, SessionId)   // the transfer id
    PARLIX_FIELD(QString, strUrl, Url)
    PARLIX_FIELD(int, iTag, Tag, 0)
    PARLIX_FIELD(QString, strSender, Sender)
    PARLIX_FIELD(QString, strReceiver, Receiver)
    PARLIX_FIELD(QString, strRequestId, RequestId)
    PARLIX_FIELD(bool, isThumbnail, IsThumbnail, false)
    PARLIX_FIELD(QString, requestText9, RequestText9)
    PARLIX_FIELD(bool, isResumeTransfer, IsResumeTransfer, false)
    PARLIX_FIELD(qint64, iTransferedSize, TransferedSize, 0)
    PARLIX_FIELD(QString, requestText10, RequestText10)
    PARLIX_FIELD(QString, strFolderId, FolderId)
    PARLIX_FIELD(QString, requestText12, RequestText12)
    PARLIX_FIELD(QString, requestText13, RequestText13)
    PARLIX_FIELD(QString, strCloudUserId, CloudUserId)
    PARLIX_FIELD(QString, requestText15, RequestText15)
    PARLIX_FIELD(QString, requestText16, RequestText16)
    PARLIX_FIELD(QString, strMyUserId, MyUserId)
    PARLIX_FIELD(QString, strChatSessionId, ChatSessionId)
    PARLIX_FIELD(QString, strSequenceId, SequenceId)
    PARLIX_FIELD(QString, strTag, StrTag)
};

Q_DECLARE_METATYPE(HttpRequestData)

#endif
