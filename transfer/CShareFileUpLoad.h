#ifndef PARLIX_CSHAREFILEUPLOAD_H
#define PARLIX_CSHAREFILEUPLOAD_H

#include "MonitorLog/CMonitorCustomData.h"
#include "MonitorLog/CMonitorHttpData.h"
#include "transfer/CHttpSession.h"
#include "transfer/HttpFileTransNetWorkInterface.h"
#include "transfer/UpLoadRequestData.h"

class CHttpVexorUploadFileBase;
class QNetworkReply;

// Upload of a file shared to a group (request type 13): the file goes to
// object storage as an offline file does, then the share request registers
// the stored file with the group; the transfer reports after the share
// reply, with the request id as its text and the shared file id kept for
// the worker's result.
//
// Lives on the transfer worker's thread.
class CShareFileUpLoad : public HttpFileTransNetWorkInterface
{
    Q_OBJECT
public:
    static constexpr int kRequestType = 13;

    explicit CShareFileUpLoad(QString strSessionID);
    ~CShareFileUpLoad() override;

    void SetRequestData(UpLoadRequestData data);
    void SetNetWorkAccessManager(QNetworkAccessManager *pManager) override;
    void ProcessRequest() override;
    // The flag is ignored: an upload never touches the local file. A share
    // request already posted is not aborted.
    void CancelRequest(bool bIsDeleteFile) override;
    int GetRequestType() override;
    QString GetFilePath() override;
    qint64 GetFileSize() override;

    // The file id the share reply gave; empty until then.
    QString GetFileId() const { return m_strFileId; }
    // Posts the share request for the stored file.
    void ShareMucFile(QString strRequestId);
    // Time-out of the share request (the session's own unless set).
    void setRequestTimeout(int ms);

public slots:
    void slot_HttpProgress(QString strSession, qlonglong iDone, qlonglong iTotal);
    void slot_ShareMucFileFinish(QNetworkReply *pReply);
    void slot_RequestFinish(QString strSessionID, bool bSuccess, QString strHttpCode, QString strErrorMsg);

private:
    // Reads the share reply body; false when it is no JSON object with a
    // text "fileId" (and, when present, a numeric "code").
    bool readShareReply(const QByteArray &bytes);
    void report(bool bSuccess, const QString &strHttpCode, const QString &strErrorMsg);
    void handOverMonitorRecord();

    QString m_strSessionID;
    QNetworkAccessManager *m_pNetWorkAccessManager = nullptr; // not owned
    UpLoadRequestData m_requestData;
    QString m_strRequestId;
    CHttpSession m_httpSession;
    CMonitorHttpData m_monitorData;
    qint64 m_iStartTime = 0;
    CMonitorCustomData m_customMonitorData;
    QString m_strFileId;
    CHttpVexorUploadFileBase *m_pUploadFileBase = nullptr; // owned while the upload runs
};

#endif
