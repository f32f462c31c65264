#ifndef PARLIX_CHTTPTHREADMANAGER_H
#define PARLIX_CHTTPTHREADMANAGER_H

#include "core/CFileTransResultData.h"
#include "core/FileTransferData.h"
#include "core/HttpRequestData.h"
#include "transfer/OnLineAcceptData.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class HttpFileTransNetWorkInterface;
class QNetworkAccessManager;

// The worker that runs the HTTP file transfers on a thread of its own and
// keeps count of the online transfers, so that both share one limit of
// transfers running at once.
//
// The transfer manager creates it, moves it to its thread and talks to it
// only through the public wrappers: each wrapper runs on the caller's
// thread and only emits one of the worker's own signals, which reaches the
// slot on the worker's thread through a queued connection. Results,
// progress and counts come back as the worker's signals.
//
// For every request the worker creates one transfer object by the request
// type, starts it or queues it when the limit is reached, forwards its
// progress, turns its finish report into one result, releases it and
// starts the next waiting transfer. A cancelled transfer reports nothing.
//
// The tables and the transfer objects belong to the worker's thread.
class CHttpThreadManager : public QObject
{
    Q_OBJECT
public:
    explicit CHttpThreadManager(qint64 iMaxTransferNum);
    ~CHttpThreadManager() override;

    // Wrappers, callable from any thread.
    void addFileTransferRequest(HttpRequestData questData);
    void addOnLineFileTransferRequest(FileTransferData questData);
    void cancelFileTransfer(QString strFileTransID, bool bIsDeleteFile);
    void acceptOnLineFileTransfer(QString strJobId, QString strFileSavePath, bool isResumeTrans,
                                  qint64 transferedSize);
    void onLineFileTransferFinish(QString strSessionID);
    void setNetWorkEnable(bool bIsEnable);
    void removeOnLineFileTransfer(QString strSessionID);
    void removeFilePath(QString strLocalFilePath);
    // Aborts and releases every transfer on the worker's thread, then ends
    // that thread's event loop. The last call a worker gets.
    void shutDown();
    // Reads the tables: only on the worker's thread.
    void transferingNumChanged();

    // The worker's access manager, handed to every transfer object.
    QNetworkAccessManager *networkAccessManager() const { return m_pNetworkManager; }

signals:
    void signal_httpProgress(QString id, qlonglong done, qlonglong total);
    void signal_httpRequestFinished(CFileTransResultData data);
    void signal_AddFileTransferRequest(HttpRequestData questData);
    void signal_AddOnLineFileTransferRequest(FileTransferData questData);
    void signal_CancelFileTransfer(QString strFileTransID, bool bIsDeleteFile);
    void signal_AcceptOnLineFileTransfer(QString strJobId, QString strFileSavePath, bool isResumeTrans,
                                         qint64 transferedSize);
    void signal_RemoveOnLineFileTransfer(QString strSessionID);
    void signal_OnLineFileTransferFinish(QString strSessionID);
    void signal_RecevieOnLineFile(QString strJobId, QString strFileSavePath, bool isResumeTrans,
                                  qlonglong transferedSize);
    void signal_RemoveOnLineFile(QString strSessionID);
    void signal_TransferingNumChanged(qlonglong iNumber);
    void signal_RemoveFilePath(QString strLocalFilePath);
    void signal_setNetWorkEnable(bool bIsEnable);
    void signal_ShutDown();

public slots:
    void slot_httpRequestFinished(QString strSessionID, bool bSuccess, QString strHttpCode, QString strErrorMsg);
    void slot_AddFileTransferRequest(HttpRequestData questData);
    void slot_AddOnLineFileTransferRequest(FileTransferData questData);
    void slot_CancelFileTransfer(QString strFileTransID, bool bIsDeleteFile);
    void slot_AcceptOnLineFileTransfer(QString strJobId, QString strFileSavePath, bool isResumeTrans,
                                       qlonglong transferedSize);
    void slot_RemoveOnLineFileTransfer(QString strSessionID);
    void slot_OnLineFileTransferFinish(QString strSessionID);
    void slot_setNetWorkEnable(bool bIsEnable);
    void slot_ShutDown();

private:
    // The transfer object of the request's type with its request record;
    // null for a type without a transfer class.
    static HttpFileTransNetWorkInterface *createTransfer(const HttpRequestData &questData);
    // The failed result of a request that gets no transfer.
    static CFileTransResultData refusedResult(const HttpRequestData &questData);
    void startRequest(QString id, HttpFileTransNetWorkInterface *pRequest);
    void removeRequest(QString id);
    void startWaitingRequest();
    void removeOnLineRequest(QString id);
    qint64 runningCount() const;
    qint64 transferCount() const;

    // Worker thread: every member below.
    QMap<QString, HttpRequestData> m_mapRequestData;
    QMap<QString, HttpFileTransNetWorkInterface *> m_mapRunning;  // owned
    QMap<QString, HttpFileTransNetWorkInterface *> m_mapWaiting;  // owned
    QMap<QString, FileTransferData> m_mapOnLineFile;
    QStringList m_listOnLineRunning;
    QMap<QString, OnLineAcceptData> m_mapOnLineWaiting;
    QStringList m_listWaiting;
    QNetworkAccessManager *m_pNetworkManager = nullptr; // child of the worker
    qint64 m_iMaxTransferNum = 0;
};

#endif
