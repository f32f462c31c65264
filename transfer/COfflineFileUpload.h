#ifndef PARLIX_COFFLINEFILEUPLOAD_H
#define PARLIX_COFFLINEFILEUPLOAD_H

#include "MonitorLog/CMonitorCustomData.h"
#include "MonitorLog/CMonitorHttpData.h"
#include "transfer/HttpFileTransNetWorkInterface.h"
#include "transfer/UpLoadRequestData.h"

class CHttpVexorUploadFileBase;

// Upload of a file sent to a user who may be offline (request type 3). The
// object-storage uploader moves the bytes and reports its own requests to
// the monitor; this class picks the ticket address, builds the ticket body,
// passes the progress on and reports the uploader's end unchanged.
//
// Lives on the transfer worker's thread.
class COfflineFileUpload : public HttpFileTransNetWorkInterface
{
    Q_OBJECT
public:
    static constexpr int kRequestType = 3;

    explicit COfflineFileUpload(QString strSessionID);
    ~COfflineFileUpload() override;

    void SetRequestData(UpLoadRequestData data);
    void SetNetWorkAccessManager(QNetworkAccessManager *pManager) override;
    void ProcessRequest() override;
    // The flag is ignored: an upload never touches the local file.
    void CancelRequest(bool bIsDeleteFile) override;
    int GetRequestType() override;
    QString GetFilePath() override;
    qint64 GetFileSize() override;

public slots:
    void slot_HttpProgress(QString strSession, qlonglong iDone, qlonglong iTotal);
    void slot_RequestFinish(QString strSessionID, bool bSuccess, QString strHttpCode, QString strErrorMsg);

private:
    QString m_strSessionID;
    QNetworkAccessManager *m_pNetWorkAccessManager = nullptr; // not owned
    UpLoadRequestData m_requestData;
    CHttpVexorUploadFileBase *m_pUploadFileBase = nullptr;    // owned while the upload runs
    CMonitorHttpData m_monitorData;
    CMonitorCustomData m_customMonitorData;
};

#endif
