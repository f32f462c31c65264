#ifndef PARLIX_CDOWNLOADTRANSFER_H
#define PARLIX_CDOWNLOADTRANSFER_H

#include "MonitorLog/CMonitorHttpData.h"
#include "transfer/DownLoadRequestData.h"
#include "transfer/HttpFileDownload.h"

#include <QNetworkReply>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class HttpFileTransNetWorkInterface;
class QFile;
class QNetworkAccessManager;

// The steps that the offline-file and the cloud-file download share, run
// for the transfer object that owns this part and reported through that
// object's signals:
// - the download-address request: a form POST through the transfer's own
//   session with the passport authorisation, its HTTP monitor record, and
//   the common handling of its reply (network errors, the passport
//   service's login redirect and the expired login "480");
// - the ranged GET of the download address through the worker's access
//   manager into the data file, with the side file kept current after
//   every block, a "Range" request when resuming, and the rename into
//   place at the end;
// - cancellation, and the rule of one result per transfer.
// Lives and runs on the owner's thread.
class CDownloadTransfer
{
public:
    // Status of the expired login; such a reply ends the transfer without a
    // result.
    static const QString kLoginExpiredStatus;
    static const QString kRedirectStatus;

    // What the reply of the address request says, for the class's own
    // address step.
    enum class AddressStep {
        Proceed,  // go on with the address in the reply
        Failed,   // a failure was reported
        NoResult  // the login expired: nothing is reported
    };
    struct AddressReply
    {
        QString status;   // HTTP status as decimal text, empty when none
        QString body;     // the reply body as UTF-8 text
        QString location; // the last header named exactly "Location"
    };

    explicit CDownloadTransfer(HttpFileTransNetWorkInterface *owner);
    ~CDownloadTransfer();
    CDownloadTransfer(const CDownloadTransfer &) = delete;
    CDownloadTransfer &operator=(const CDownloadTransfer &) = delete;

    // The session of the address request; its finished() goes to the
    // owner's reply slot.
    HttpFileDownload &session() { return m_httpSession; }
    void setRequestData(const DownLoadRequestData &data) { m_requestData = data; }
    void setNetworkAccessManager(QNetworkAccessManager *manager) { m_pNetWorkAccessManager = manager; }

    // Logs the entry of ProcessRequest; reports a failure and returns false
    // when no access manager is set.
    bool beginRequest();
    // Posts the address request with the form body (ends ProcessRequest).
    void postAddressRequest(const QString &url, const QString &body);
    // Handles the reply of the address request: the common part first;
    // a reply that goes on is handed to addressStep, the class's own step,
    // which returns false when it has reported a failure.
    void handleAddressReply(QNetworkReply *reply, const std::function<bool(const AddressReply &)> &addressStep);
    // True when address points at the passport service's login page.
    static bool isLoginAddress(const QString &address);
    void refreshPassport();

    // The ranged GET once the address is known: prepares the files, sends
    // the request and returns the reply for the owner to connect to its
    // slots; null when a failure was reported instead.
    QNetworkReply *startGet(const QString &address);
    // Connects the GET reply to the owner's slots of the same names in
    // both download classes.
    template <class Owner>
    static void connectGet(QNetworkReply *reply, Owner *owner)
    {
        QObject::connect(reply, &QNetworkReply::downloadProgress, owner, &Owner::slot_HttpProgress);
        QObject::connect(reply, &QNetworkReply::finished, owner, &Owner::slot_DownFinished);
        QObject::connect(reply, &QNetworkReply::readyRead, owner, &Owner::slot_ReadRead);
    }
    // Prepares the data file and the side file.
    bool initFiles();
    void onReadyRead();
    void onProgress(qint64 done);
    void onFinished();
    void cancel(bool deleteFiles);

    // One signal_RequestFinish of the owner; later reports of the same
    // transfer are dropped.
    void report(bool success, const QString &httpCode = QString(), const QString &errorMsg = QString());

private:
    // The common part of the reply of the address request.
    AddressStep readAddressReply(QNetworkReply *reply, AddressReply &out);
    QString targetPath() const { return m_requestData.strFilePath; }
    void writeProgressToSideFile();
    // A server that answers a ranged request with the whole body (200) is
    // written from the start of the data file.
    void acceptWholeBodyIfRangeIgnored();
    // Flushes and closes the data file; a complete download is cut to what
    // this transfer wrote, so no tail of an older file stays behind it.
    void closeDataFile(bool complete);
    void failReceiving(const char *logLine);
    void releaseGetReply();

    HttpFileTransNetWorkInterface *const m_pOwner;
    QNetworkAccessManager *m_pNetWorkAccessManager = nullptr;
    DownLoadRequestData m_requestData;
    HttpFileDownload m_httpSession;
    QPointer<QNetworkReply> m_pDownLoadFileReply;
    std::unique_ptr<QFile> m_pFile;
    qint64 m_iTransferedSize = 0;
    // Where this GET continues in the data file.
    qint64 m_iResumeOffset = 0;
    bool m_bRangeChecked = false;
    bool m_bCancel = false;
    CMonitorHttpData m_monitorData;
    qint64 m_iStartTime = 0;
    bool m_bDeleteFile = false;
    bool m_bReported = false;
};

#endif
