#ifndef PARLIX_CHTTPFUNNEW_H
#define PARLIX_CHTTPFUNNEW_H

#include "MonitorLog/CMonitorCustomData.h"
#include "MonitorLog/CMonitorHttpData.h"
#include "core/HttpRequestData.h"
#include "core/HttpResponseData.h"
#include "transfer/CHttpSession.h"
#include "transfer/CReplyBounds.h"
#include "transfer/CTransferStallWatch.h"
#include "transfer/HttpFileDownload.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

// The media request worker: one object carries one media transfer from its
// first request to its single result, then releases itself (deleteLater).
//
// The first request, a form POST with the passport authorisation, tells the
// file service what is to be moved and gets an upload ticket or the file's
// address; the second moves the bytes (an upload of the local file, or a GET
// of the address into a local file); uploads end with the follow-ups their
// request type asks for (storage callback, object-id query, share to a
// group, save to cloud). Every exchange reports at most one result through
// signal_httpRequestFinished.
//
// Downloads write only what a 2xx reply carries into the target's data file
// (its name + ".tmp", added and removed here whatever the name is), never
// past what the request (its strFileSize: for a voice or video file the
// size its message announces) or the reply announces nor past the file
// ceiling, and succeed only with the whole file, never with an empty one
// (CReplyBounds); any other reply ends at once with its status. A complete file
// the worker puts in place itself replaces whatever is at the target, and
// the download succeeds only once it is there. They hold no more in memory than the other
// downloads (CDownloadTransfer::kReadBufferSize); addresses handed out by a
// server are used only when they are http or https; every reply is read
// within its bounds, and a GET or upload below the minimum rate for the
// stall time-out fails like a network error. No error text shows the query
// of an address. An expired login ends the transfer with one failure
// (status "480") after the passport object was told. Lives and runs on the
// thread that created it.
class CHttpFunNew : public QObject
{
    Q_OBJECT
public:
    // Request types the worker acts on.
    enum RequestType {
        UploadPermanent = 1,
        UploadForPeer = 3,
        DownloadResume = 4,
        DownloadObject = 5,
        DownloadByRequestId = 6,
        UploadToCloud = 9,
        DownloadCloudFile = 10,
        UploadToGroup = 13,
        DownloadWithSideFile = 14,
    };
    // Attempts of a download of type 5, 6 or 14 (the first and two retries).
    static constexpr int kMaxDownloadAttempts = 3;
    // Guard of the object-id query and the share request.
    static constexpr int kFollowUpTimeoutMs = 120000;
    static const QString kLoginExpiredStatus; // "480"
    // The default contact image is never overwritten by a download.
    static const QString kDefaultHeadImage;

    explicit CHttpFunNew(QObject *parent = nullptr);
    ~CHttpFunNew() override;

    // Starts the transfer (again, for a download retry).
    void sendFirstRequest(const HttpRequestData &data);
    // The form body of the first request; empty when a required id is
    // missing (the request is then refused with "error Parameter!").
    QString buildRequestParams(const HttpRequestData &data);
    static QString getFileType(int requestType);

    // The time-out of the follow-up requests, for tests.
    void setFollowUpTimeoutMs(int ms);
    // The own time-out of the follow-ups' sessions (CHttpSession's default
    // otherwise), for tests.
    void setFollowUpSessionTimeoutMs(int ms);
    // The time-out of the stall watch of the upload and the download.
    void setStallTimeoutMs(int ms) { m_stallWatch.setTimeoutMs(ms); }

signals:
    void signal_httpRequestFinished(HttpResponseData data);
    void signal_httpProgress(QString id, qlonglong done, qlonglong total);

protected slots:
    void slot_httpProgress(qlonglong done, qlonglong total);
    void slot_uploadFinished();
    void slot_vexorCallbackFinished(QNetworkReply *pReply);
    void slot_downloadFinished();
    void slot_sendSecondRequest();
    void slot_sendFileDownloadSecondRequest(QNetworkReply *pReply);
    void slot_readyRead();
    void slot_QueryObjectID(QNetworkReply *pReply);
    void slot_ShareMucFileFinish(QNetworkReply *pReply);
    void slot_FirstReplyDisconnect();
    void slot_SecondReplyDisconnect();
    void slot_QueryObjectIDDisconnect();
    void slot_ShareMucFileDisconnect();
    void slot_SaveToCloudFinish(QNetworkReply *pReply);

public slots:
    void slot_CancelFileTransfer(QString strID);

private slots:
    // A session saw the expired-login flag and has told the passport object.
    void slot_sessionLoginExpired();

private:
    // --- Second step ---
    void httpUpload(const HttpResponseData &ticket);
    void httpDownload(const QString &url);
    bool initDownloadFile();
    void writeResumeInfo(const QByteArray &data);
    void writeSideFile(bool withProgress);
    // Judges the GET's reply head once: only a 2xx reply is written.
    bool downloadHeadAllowsWriting();
    void emitRequestFinished(const QString &sessionId, const QString &requestId, const QString &objectId,
                             int requestType, qint64 fileSize);

    // --- Follow-ups ---
    void queryObjectID(const QString &requestID);
    void vexorCallback(const QString &requestId, const QString &fileType, const QString &objectId, qint64 fileSize);
    void ShareMucFile(const QString &requestId);
    void SaveToCloud(const QString &requestId);
    // Posts a follow-up through session with the passport authorisation.
    void postFollowUp(CHttpSession &session, const QString &url, const QString &body);
    // Status, error and body of a follow-up reply, into the monitor record.
    struct FollowUpReply
    {
        int status = 0;
        int error = 0;
        QString errorString;
        QString body;
        QString retMsg;
    };
    FollowUpReply readFollowUpReply(QNetworkReply *reply, bool errorFieldsAtHttpError);
    void handOverMonitorRecord();

    // --- Results ---
    // A result with the request fields (transfer id, tag and text tag).
    HttpResponseData baseResult() const;
    // Emits the one result of this worker and releases it; later calls do
    // nothing.
    void finish(const HttpResponseData &result);
    // A failure with the text, the status text and the local path.
    void fail(const QString &errorMsg, const QString &httpCode = QString());
    // The login expired: the passport object is told, one failure follows.
    void loginExpired();
    void release();
    void releaseReply(QNetworkReply *&reply);
    static QString storageName(const HttpRequestData &data, bool dotWithoutSuffix);
    QNetworkAccessManager *accessManager();

    HttpRequestData m_requestData;
    QNetworkAccessManager *m_pNetWorkAccessManager = nullptr;
    QNetworkReply *m_pFirstReply = nullptr;
    QNetworkReply *m_pSecondReply = nullptr;
    CHttpSession m_queryObjectIdSession;
    CHttpSession m_shareMucFileSession;
    CHttpSession m_saveToCloudSession;
    bool m_bCancel = false;
    QFile *m_pFile = nullptr;
    qint64 m_iTransferedSize = 0;
    QString m_filePath;
    // The file a download writes: the target with ".tmp" added.
    QString m_dataFilePath;
    int m_iRetryCount = 1;
    QTimer m_firstReplyTimer;
    QTimer m_QueryObjectIDTimer;
    QTimer m_shareMucFileTimer;
    HttpFileDownload m_firstRequestSession;
    CMonitorHttpData m_monitorData;
    CMonitorCustomData m_customMonitorData;
    qint64 m_iStartTime = 0;
    bool m_isVexor = false;
    QString m_requestId;
    QString m_objectId;
    CHttpSession *m_pCallbackSession = nullptr;
    int m_followUpSessionTimeoutMs = CHttpSession::kDefaultTimeoutMs;
    // Guards the upload and the download (the second reply's timer).
    CTransferStallWatch m_stallWatch;
    bool m_bHeadJudged = false;
    bool m_bHeadWritable = false;
    // What the GET's head announced (CReplyBounds).
    CReplyBounds::FileHead m_head;
    bool m_bFinished = false;
};

#endif
