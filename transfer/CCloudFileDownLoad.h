#ifndef PARLIX_CCLOUDFILEDOWNLOAD_H
#define PARLIX_CCLOUDFILEDOWNLOAD_H

#include "transfer/CDownloadTransfer.h"
#include "transfer/CloudDownLoadRequestData.h"
#include "transfer/HttpFileTransNetWorkInterface.h"

class QNetworkReply;

// Download of a file of the user's cloud storage (request type 10). The
// cloud download-URL service answers the address request with a JSON body
// whose "data" holds the download address in "url"; the file then comes by
// a ranged GET through the data file and the side file and is renamed into
// place.
class CCloudFileDownLoad : public HttpFileTransNetWorkInterface
{
    Q_OBJECT
public:
    static constexpr int kRequestType = 10;

    explicit CCloudFileDownLoad(QString strSessionID);
    ~CCloudFileDownLoad() override;

    void SetRequestData(CloudDownLoadRequestData data);
    void SetNetWorkAccessManager(QNetworkAccessManager *pManager) override;
    void ProcessRequest() override;
    void CancelRequest(bool bIsDeleteFile) override;
    int GetRequestType() override;
    QString GetFilePath() override;
    qint64 GetFileSize() override;
    // Time-out of the download-address request (CHttpSession::setTimeout).
    void setRequestTimeout(int ms) { m_download.session().setTimeout(ms); }

    // Takes the download address from the reply text of the address
    // request and starts its GET.
    void DownLoadFile(QString strResult);
    // Prepares the data file and the side file.
    bool InitFilePrt();

    // The form body of the address request: the object id, and the session
    // and sequence ids only when both are known.
    static QString addressRequestBody(const CloudDownLoadRequestData &data);
    // The download address of a reply text; empty when the reply reports a
    // failure ("result" not 0), is no JSON object, or has no "data"
    // object with an address.
    static QString downloadAddress(const QString &replyText);

public slots:
    void slot_DownLoadRequestResult(QNetworkReply *pReply);
    void slot_HttpProgress(qlonglong iDone, qlonglong iTotal);
    void slot_DownFinished();
    void slot_ReadRead();

private:
    CloudDownLoadRequestData m_requestData;
    CDownloadTransfer m_download;
};

#endif
