#ifndef PARLIX_CDOWNLOADTRANSFER_H
#define PARLIX_CDOWNLOADTRANSFER_H

#include "MonitorLog/CMonitorHttpData.h"
#include "transfer/CReplyBounds.h"
#include "transfer/CTransferStallWatch.h"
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
//   every block (its count, the bytes on disk, rewritten every
//   kSideFileInterval bytes and whenever the GET ends, failed or not), a
//   "Range" request when resuming, and the rename into
//   place at the end. Only a 2xx reply is written, and only a file that
//   holds what the reply promised is complete (CReplyBounds: every size
//   announced agrees, a 206 reaches its total, nothing past the announced
//   size is written); any other reply but a redirect ends at once with its
//   status; a 206 that does not start where the resume asked starts again
//   from 0 (once); redirects of the GET are followed to web addresses only
//   (never from https to http); a GET below the minimum rate for the stall
//   time-out fails (CTransferStallWatch); the reply buffers at most
//   kReadBufferSize bytes;
// - cancellation, and the rule of one result per transfer.
// Lives and runs on the owner's thread.
class CDownloadTransfer
{
public:
    // Status of the expired login, also reported when the session flags an
    // expired login.
    static const QString kLoginExpiredStatus;
    // Bytes the GET reply holds before the server is made to wait.
    static constexpr qint64 kReadBufferSize = 1024 * 1024;
    // The side file counts the bytes on disk after the first block, then at
    // least every this many bytes, and again whenever the GET ends.
    static constexpr qint64 kSideFileInterval = 8 * 1024 * 1024;
    static const QString kRedirectStatus;

    // What the reply of the address request says, for the class's own
    // address step.
    enum class AddressStep {
        Proceed,  // go on with the address in the reply
        Failed,      // a failure was reported
        LoginExpired // the login expired: reported, and no end line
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

    // The ranged GET once the address is known: prepares the files and
    // sends the request; connectReply connects each GET reply (a restart
    // from 0 sends a second one) to the owner's slots. False when a failure
    // was reported instead.
    bool startGet(const QString &address, std::function<void(QNetworkReply *)> connectReply);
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
    void sendGet();
    // Judges the reply head once it is known: only a 2xx reply is written;
    // a server that answers a ranged request with the whole body (200) is
    // written from the start of the data file, a 206 that starts elsewhere
    // is asked again from 0. False when the reply is not to be written.
    bool checkReplyHead();
    void restartFromZero();
    // Writes the bytes the reply holds, when its head allows writing.
    void writeAvailable();
    void dropUnwritten(QNetworkReply *reply);
    // Sends the GET again to the target of a redirect reply when the scheme
    // rule and the hop count allow; false when the reply is no redirect or
    // the redirect is refused (m_strRefusal says why).
    bool followRedirect(QNetworkReply *reply);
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
    bool m_bWritable = false; // the reply head allows writing
    CReplyBounds::FileHead m_head; // what the written reply announced
    qint64 m_iDropped = 0;         // bytes of an unwritten reply read and dropped
    bool m_bRestarted = false;
    bool m_bCountWritten = false;  // the side file holds a count of this GET
    qint64 m_iUncountedBytes = 0;  // written since the side file's count
    int m_iRedirects = 0;
    QString m_strAddress;
    QString m_strRefusal; // why the GET was ended by this transfer
    std::function<void(QNetworkReply *)> m_connectReply;
    CTransferStallWatch m_stallWatch;
    bool m_bCancel = false;
    CMonitorHttpData m_monitorData;
    qint64 m_iStartTime = 0;
    bool m_bDeleteFile = false;
    bool m_bReported = false;
};

#endif
