#ifndef PARLIX_FILETRANSFERMGR_H
#define PARLIX_FILETRANSFERMGR_H

#include "core/CFileTransResultData.h"
#include "core/FileTransferData.h"
#include "core/HttpRequestData.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class CHttpThreadManager;
class OfflineFileData;
class QThread;

// The file-transfer manager: the one object through which the other
// plug-ins reach the HTTP transfer worker. It turns their download, send and
// cancel events into worker requests, remembers per transfer id who asked,
// reports progress at once and results on a one-second timer to the
// plug-in that asked, and keeps the resume state of accepted online files
// in the user's settings ("ResumeFile" group). One object, created on first
// use; the worker and its thread start with the first connection-up.
//
// Everything here runs on the host's event thread; the worker is reached
// only through its queued wrappers and reports back through queued signals.
class FileTransferMgr : public QObject
{
    Q_OBJECT
public:
    // Period of the result reports.
    static constexpr int kNotifyIntervalMs = 1000;
    // Limit of transfers the worker runs at once: the allowed range and the
    // value used (and written back) for anything outside it.
    static constexpr int kMinTransferFileNum = 1;
    static constexpr int kMaxTransferFileNum = 20;
    static constexpr int kDefaultTransferFileNum = 5;
    // How long the destructor waits for the worker's thread to end.
    static constexpr int kWorkerStopWaitMs = 5000;
    // Offline sends whose id begins with this are not announced.
    static const QString kUnannouncedIdPrefix;
    // Request type of a send that saves the file to the cloud.
    static constexpr int kSaveToCloudUpload = 9;

    static FileTransferMgr *instance();
    // Puts another object (a test's recorder) in place of the built-in one;
    // nullptr brings the built-in one back.
    static void setInstance(FileTransferMgr *replacement);

    explicit FileTransferMgr(QObject *parent = nullptr);
    ~FileTransferMgr() override;

    virtual void onConnectStatusChanged(bool connected);

    // --- Online files ---
    virtual void addOnLineFileTransfer(const FileTransferData *transfer);
    virtual void finishOnLineFileTransfer(const QString &id, FileTransferData::Error error);
    virtual void onLineFileTransferFinish(const FileTransferData &transfer);
    virtual void sendOnLineFile(const QString &id, const FileTransferData &transfer);
    virtual void acceptOnLineFile(const QString &jobId, const QString &savePath, bool resume, qint64 size);
    virtual void removeOnLineFile(const QString &id);
    virtual bool notifyOnLineFileSent(const QString &jid, const QString &path);

    // --- Transfers and their state ---
    virtual void cancelFileTrans(const QString &id, bool deleteFile);
    virtual bool getIsResumeTransfer(const QString &jobId);
    virtual bool checkTransferFile(const QString &first, const QString &second, const QString &third,
                                   const QString &fourth);
    virtual QString getResumeFilePath(const QString &text);
    virtual QString getTransferFileInfo(const QString &first, const QString &second, const QString &third);
    virtual bool isFileReceiving(const QString &path);
    virtual bool hasTransferringFiles();
    // Sends the flag on unchanged to the conversation window.
    virtual void forwardTransferFlag(bool flag);

    // --- Offline, shared, favourite and urgent-message files ---
    virtual void receiveOfflineFile(const QString &chatSessionId, const QString &sequenceId, const QString &fileName,
                                    const QString &filesize, const QString &id, const QByteArray &timestamp,
                                    const QByteArray &senderjid, const QByteArray &certificate, const QString &url,
                                    const QString &filepath, bool isResumeTransfer, qint64 iTransferedSize,
                                    bool mark);
    virtual void receiveShareFile(const QString &chatSessionId, const QString &sequenceId, const QString &fileName,
                                  const QString &filesize, const QString &id, const QByteArray &unused1,
                                  const QByteArray &unused2, const QString &url, const QString &path);
    virtual void receiveFavoriteFile(const QString &id, const QString &fileName, const QString &url,
                                     const QString &path, qint64 size);
    virtual void receiveDingMsgFile(const QString &id, const QString &fileName, const QString &url,
                                    const QString &path, qint64 size, const QString &chatSessionId);
    virtual void sendOfflineFile(const OfflineFileData &request);

    // The limit read from the client's settings at construction.
    int maxTransferFileNum() const { return m_iMaxTransferFileNum; }
    bool hasWorker() const { return m_pThreadManager != nullptr; }
    // The number of transfers the worker reported last.
    qint64 transferingNum() const { return m_iTransferingNum; }
    // The period of the result reports; 0 stops the timer, so that results
    // are reported only when slot_NotifyFileTransferFinished is called.
    void setNotifyInterval(int ms);
    int notifyInterval() const;
    // The resume key of an online transfer: upper-case SHA-1 of its file
    // name, size and date, as the chat window's plug-in describes it.
    static QString resumeKey(const FileTransferData &transfer);

public slots:
    void slot_mProgress(QString sid, qlonglong done, qlonglong total);
    void slot_HttpRequestFinished(CFileTransResultData data);
    void slot_NotifyAcceptOnLineFile(QString strSessionID, QString strSaveFilePath, bool bIsResume,
                                     qlonglong iTranseferSize);
    void slot_NotifyRemoveOnlineFile(QString strSessionID);
    void slot_TransferingNumChanged(qlonglong iNumber);
    void slot_RemoveFilePath(QString strLocalFilePath);
    // Reports the results collected since the last tick.
    void slot_NotifyFileTransferFinished();

private:
    void startWorker();
    void stopWorker();
    // Ends the worker's thread: the worker aborts and releases its transfers
    // on its own thread and is deleted there; waits at most
    // kWorkerStopWaitMs.
    void endWorker();
    // Hands a request to the worker, or keeps it until the worker starts.
    void handToWorker(const HttpRequestData &request);
    void ContinueSendFile(OfflineFileData data);
    void reportResult(const CFileTransResultData &result);
    void reportUploadResult(const CFileTransResultData &result);

    // --- Resume state ---
    QString resumeKeyOf(const QString &transferId) const;
    void recordResumeEntry(const QString &transferId, const QString &savePath);
    void loadResumeFile();
    void saveResumeFile();
    // The recorded save path of a key; empty when none was recorded.
    QString recordedResumePath(const QString &key) const;

    QMap<QString, QString> m_mapResumePath;
    QMap<QString, QString> m_mapMarkedFile;
    QSet<QString> m_setFavoriteDownload;
    QSet<QString> m_setDingDownload;
    QSet<QString> m_setAgentDownload;
    QSet<QString> m_setAgentUpload;
    QStringList m_listResumeKey;
    QMap<QString, CFileTransResultData> m_mapFinishedResult;
    int m_iMaxTransferFileNum = kDefaultTransferFileNum;
    CHttpThreadManager *m_pThreadManager = nullptr;
    QString m_strMyJid;
    QTimer m_notifyTimer;
    QThread *m_pThread = nullptr;
    qint64 m_iTransferingNum = 0;
    QStringList m_listReceivingFile;
    // Requests that came before the first connection-up, in arrival order.
    QList<HttpRequestData> m_listPendingRequest;
    // The progress, result, accept and remove connections, made while the
    // connection is up.
    QList<QMetaObject::Connection> m_listOnlineConnections;
};

#endif
