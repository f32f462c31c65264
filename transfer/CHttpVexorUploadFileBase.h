#ifndef PARLIX_CHTTPVEXORUPLOADFILEBASE_H
#define PARLIX_CHTTPVEXORUPLOADFILEBASE_H

#include "MonitorLog/CMonitorCustomData.h"
#include "MonitorLog/CMonitorHttpData.h"
#include "transfer/CHttpSession.h"
#include "transfer/CTransferStallWatch.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QFile;
class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Puts one local file into the object-storage service for an upload
// transfer: the upload ticket from the file service, then either one PUT of
// the whole file or, for a large file with an upload id, the file in parts
// (with signature renewal, completion and abort on cancel), and finally the
// storage callback that registers the stored object at the file service.
//
// Lives on the transfer worker's thread; every reply reaches it there.
// Every upload ends in exactly one signal_RequestFinish (an expired login,
// by status 480 or by the session's flag, ends with "480"); a PUT without
// progress for the stall time-out fails. On success the error text carries
// the ticket's request id. Owners let it go with release(), never by
// deleting it: a cancelled multipart upload stays until its abort is done.
class CHttpVexorUploadFileBase : public QObject
{
    Q_OBJECT
public:
    // Files of this size and more go in parts when the ticket grants an
    // upload id.
    static constexpr qint64 kMultipartThreshold = 524288000;
    // Bytes of one part; the last part holds the rest.
    static constexpr qint64 kPartSize = 67108864;
    // Renewed signatures one part may be sent with before its 403 ends the
    // upload.
    static constexpr int kMaxPartRenewals = 5;

    // Service selector values.
    static constexpr int kImFileService = 0;
    static constexpr int kCloudFileService = 1;

    explicit CHttpVexorUploadFileBase(QString strSessionID, QObject *parent = nullptr);
    ~CHttpVexorUploadFileBase() override;

    void SetNetWorkAccessManager(QNetworkAccessManager *pManager);
    void SetFileInfo(QString strFilePath, QString strFileName);
    void SetCloudUpload(int nCloudUpload);
    // Starts the upload with the ticket request.
    void sendUploadRequest(QString strUrl, QString strContent);
    void CancelRequest();
    // Lets the uploader go once nothing of it is left to send (at once, or
    // when the abort of a cancelled multipart upload has ended); its signals
    // reach nobody from now on.
    void release();
    bool isAbortInFlight() const { return m_bAbortInFlight; }
    QString GetRequestId() const { return m_strRequestId; }
    QString GetObjectId() const { return m_strObjectId; }

    // The multipart threshold and part size in use (the constants above
    // unless set otherwise, as small test files need).
    void setMultipartLimits(qint64 threshold, qint64 partSize);
    // Time-out of the ticket, completion, abort, new-signature and callback
    // requests (the sessions' own unless set).
    void setRequestTimeout(int ms);
    qint64 multipartThreshold() const { return m_iMultipartThreshold; }
    qint64 partSize() const { return m_iPartSize; }

signals:
    void signal_RequestFinish(QString strSessionID, bool bSuccess, QString strHttpCode, QString strErrorMsg);
    void signal_UpdateProgress(QString strSessinoID, qlonglong iDone, qlonglong iTotal);

public slots:
    void slot_UpLoadRequestResult(QNetworkReply *pReply);
    void slot_HttpProgress(qlonglong iDone, qlonglong iTotal);
    void slot_PartFileUploadFinished();
    void slot_UploadFinished();
    void slot_CompleteRequestResult(QNetworkReply *pReply);
    void slot_abortRequestResult(QNetworkReply *pReply);
    void slot_getNewSigatureResult(QNetworkReply *pReply);
    void slot_vexorCallbackFinished(QNetworkReply *pReply);

private:
    void analysisJson(QString strJson);
    void startUpload(QString strUrl, QString strA, QString strB, QString strUploadId, QString strAccessId);
    void uploadFileRequest(QString strUrl, QString strAuthorization, QString strDate);
    void vexorCallback(QString strRequestId, QString strFileType, QString strObjectId, qint64 iFileSize);

    void uploadPartFileRequest(QString strUrl, QString strSignature, QString strExpires, QString strUploadId,
                               QString strAccessId);
    bool readFilePart(QByteArray &data);
    void continueUpload();
    void completeLargeFileUpload();
    void abortMutiPartUpload();
    void getNewSignaturePartUpload();

    // Emits the result; the local file of a multipart upload is closed
    // first, since the upload ends here.
    void finish(bool bSuccess, const QString &strHttpCode, const QString &strErrorMsg);
    void onLoginExpired();
    void onAbortEnded();
    // The error text of a failed PUT: the stall, or the reply's own.
    QString putErrorText(QNetworkReply *reply) const;
    // The cancelled result of the multipart road: abort posted, then
    // (false, "", "").
    void finishCancelledMultipart();
    void releaseLargeFile();
    // PUT of the multipart body (which goes with the reply) through the
    // access manager, its progress feeding slot_HttpProgress.
    QNetworkReply *startPut(const QNetworkRequest &request, QHttpMultiPart *multiPart);
    // The finished PUT reply held in held, taken out and released later;
    // null (and the failed result reported) when none is held.
    QNetworkReply *takePutReply(QPointer<QNetworkReply> &held, const char *missingLog);
    // Stops listening to a PUT reply and lets it go.
    void dropReply(QPointer<QNetworkReply> &reply);

    // The file-service requests whose address follows the service selector
    // (in the order of the address table).
    enum ServiceRequest { Completion, Abort, NewSignature, Callback };
    QString serviceAddress(ServiceRequest which) const;

    // One reply of the multipart requests to the file service.
    struct ServiceReply
    {
        bool accepted = false; // no network error, status 300 or less
        int statusCode = 0;
        QString errorText;
        QString body;
    };
    // "uploadId=...&fileName=...&fileType=temporary".
    QString multipartBody() const;
    // Posts a completion, abort or new-signature request through session.
    void postFileServiceRequest(CHttpSession &session, const QString &url, const QString &body);
    // After a cancel: posts the abort, reports the cancel and returns false.
    // Otherwise reads the reply into reply and returns true.
    bool takeServiceReply(QNetworkReply *pReply, ServiceReply &reply);
    // Reads status, error and body, completes the custom monitor record and
    // lets the reply go.
    void readServiceReply(QNetworkReply *pReply, ServiceReply &reply);
    void finishNotAccepted(const ServiceReply &reply);
    // The text of the member key of a JSON object body; empty when the body
    // is no object or the member is of another kind.
    static QString textMember(const QString &body, const char *key);

    // A form POST of the file service: content type set, address parsed
    // tolerantly.
    static QNetworkRequest formRequest(const QString &url);
    // The HTTP monitor record of a request that starts now.
    void beginHttpRecord(const QString &url, const QString &body);
    // Completes the HTTP monitor record with the reply and hands it over.
    void endHttpRecord(QNetworkReply *pReply, int statusCode, qint64 bodySize, bool withError);
    // The custom monitor record of a PUT that starts now.
    void beginCustomRecord(const QString &url);
    // Adds end time, length and status, hands the record over and empties
    // its entries.
    void endCustomRecord(int statusCode);
    qint64 elapsedMs() const;

    QString m_strSessionID;
    QNetworkAccessManager *m_pNetWorkAccessManager = nullptr;
    QPointer<QNetworkReply> m_pUpLoadFileReply;
    QPointer<QNetworkReply> m_pUpLoadPartFileReply;
    CHttpSession m_ticketSession;
    CHttpSession m_completeSession;
    CHttpSession m_abortSession;
    CHttpSession m_newSignatureSession;
    CHttpSession *m_pCallbackSession = nullptr;
    bool m_bCancel = false;
    QString m_strRequestId;
    QString m_strObjectId;
    QString m_strUploadUrl;
    QString m_strAuthorization;
    QString m_strDate;
    QString m_strUploadId;
    QString m_strSignature;
    QString m_strExpires;
    QString m_strAccessId;
    qint64 m_iFileSize = 0;
    qint64 m_iPartNumber = 0;
    QString m_strFilePath;
    QFile *m_pLargeFile = nullptr;
    QString m_strFileName;
    int m_nCloudUpload = kCloudFileService;
    CMonitorHttpData m_monitorData;
    qint64 m_iStartTime = 0;
    CMonitorCustomData m_customMonitorData;

    qint64 m_iMultipartThreshold = kMultipartThreshold;
    qint64 m_iPartSize = kPartSize;
    int m_iRequestTimeout = 0; // 0: the sessions' own
    // Renewals granted for the part in flight.
    int m_iPartRenewals = 0;
    CTransferStallWatch m_stallWatch;
    bool m_bFinished = false;
    bool m_bAbortInFlight = false;
    bool m_bReleased = false;
};

#endif
