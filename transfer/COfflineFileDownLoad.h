#ifndef PARLIX_COFFLINEFILEDOWNLOAD_H
#define PARLIX_COFFLINEFILEDOWNLOAD_H

#include "transfer/CDownloadTransfer.h"
#include "transfer/DownLoadRequestData.h"
#include "transfer/HttpFileTransNetWorkInterface.h"

class QNetworkReply;

// Download of an offline file that another user sent (request type 4). The
// offline-file download point answers the address request with the
// download address in its "Location" header; the file then comes by a
// ranged GET through the data file and the side file and is renamed into
// place.
class COfflineFileDownLoad : public HttpFileTransNetWorkInterface
{
    Q_OBJECT
public:
    static constexpr int kRequestType = 4;
    // The file type the download point is asked for.
    static const char *const kFileType; // "temporary"

    explicit COfflineFileDownLoad(QString strSessionID);
    ~COfflineFileDownLoad() override;

    void SetRequestData(DownLoadRequestData data);
    void SetNetWorkAccessManager(QNetworkAccessManager *pManager) override;
    void ProcessRequest() override;
    void CancelRequest(bool bIsDeleteFile) override;
    int GetRequestType() override;
    QString GetFilePath() override;
    qint64 GetFileSize() override;
    // Time-out of the download-address request (CHttpSession::setTimeout).
    void setRequestTimeout(int ms) { m_download.session().setTimeout(ms); }

    // Starts the GET of the download address.
    void DownLoadFile(QString strUrl);
    // Prepares the data file and the side file.
    bool InitFilePrt();

    // The name the download point is asked for: the upper-case SHA-1 of the
    // file name, with "." and the name's suffix when it has one.
    static QString requestedFileName(const QString &fileName);
    // The form body of the address request.
    static QString addressRequestBody(const DownLoadRequestData &data);

public slots:
    void slot_DownLoadRequestResult(QNetworkReply *pReply);
    void slot_HttpProgress(qlonglong iDone, qlonglong iTotal);
    void slot_DownFinished();
    void slot_ReadRead();

private:
    DownLoadRequestData m_requestData;
    CDownloadTransfer m_download;
};

#endif
