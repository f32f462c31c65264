#ifndef PARLIX_HTTPRESPONSEDATA_H
#define PARLIX_HTTPRESPONSEDATA_H

#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

// The parsed reply of an upload or download request. The "root" fields are
// the reply's top-level members, the others (unless set by the transfer
// code) the members of its "data" object.
class HttpResponseData
{
    PARLIX_FIELD(QString, strHttpCode, HttpCode)
    PARLIX_FIELD(QString, strErrorMsg, ErrorMsg)
    PARLIX_FIELD(QString, needUpload, NeedUpload)
    PARLIX_FIELD(QString, uploadUrl, UploadUrl)
    PARLIX_FIELD(QString, userId, UserId)
    PARLIX_FIELD(QString, fileId, FileId)
    PARLIX_FIELD(QString, folderId, FolderId)
    PARLIX_FIELD(int, iTag, Tag, 0)
    PARLIX_FIELD(QString, fileUrl, FileUrl)
    PARLIX_FIELD(QString, url, Url)                   // "url" in "data"
    PARLIX_FIELD(QString, strFilePath, FilePath)
    PARLIX_FIELD(QString, responseText4, ResponseText4)
    PARLIX_FIELD(int, responseValue2, ResponseValue2, 0)
    PARLIX_FIELD(QString, strSessionId, SessionId)
    PARLIX_FIELD(QString, strFileSize, FileSize)
    PARLIX_FIELD(int, code, Code, 0)
    PARLIX_FIELD(bool, isVexor, IsVexor, false)
    PARLIX_FIELD(QString, rootUrl, RootUrl)
    PARLIX_FIELD(QString, rootRequestId, RootRequestId)
    PARLIX_FIELD(QString, rootQelAccessKeyId, RootQelAccessKeyId)
    PARLIX_FIELD(QString, rootCallbackUri, RootCallbackUri)   // "callbackuri"
    PARLIX_FIELD(QString, authorization, Authorization)
    PARLIX_FIELD(QString, date, Date)
    PARLIX_FIELD(QString, range, Range)
    PARLIX_FIELD(QString, needUpload2, NeedUpload2)
    PARLIX_FIELD(QString, uploadIp, UploadIp)
    PARLIX_FIELD(QString, requestId, RequestId)
    PARLIX_FIELD(QString, qelAccessKeyId, QelAccessKeyId)
    PARLIX_FIELD(QString, callbackUri, CallbackUri)           // "callbackUri" in "data"
    PARLIX_FIELD(QString, bucketName, BucketName)
    PARLIX_FIELD(QString, shareFileId, ShareFileId)
    PARLIX_FIELD(QString, strTag, StrTag)

public:
    // The code of a reply whose "code" is of a kind that gives no int (a
    // text, an array, an object, a number beyond the int range): never a
    // success.
    static constexpr int kUnreadableCode = -1;

    // Fills the fields an upload reply carries: the members of its "data"
    // object (left as they are when the reply has none or is no JSON), then
    // the top-level code, request id, address, storage flag and either the
    // storage authorisation and date or the access key id and callback
    // address. Returns a copy of the filled record.
    HttpResponseData fromUploadReplyJson(const QString &reply);
};

Q_DECLARE_METATYPE(HttpResponseData)

#endif
