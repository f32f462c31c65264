#ifndef PARLIX_HTTPFILETRANSNETWORKINTERFACE_H
#define PARLIX_HTTPFILETRANSNETWORKINTERFACE_H

#include <QObject>
#include <QString>

class QNetworkAccessManager;

// One file transfer that the HTTP transfer worker runs: the worker creates
// the object of the class that serves the request type, hands it its
// request record (each class's SetRequestData) and the worker's access
// manager, starts it, may cancel it, and reads the type, path and size when
// it builds the result.
//
// Contract of every transfer class:
// - ProcessRequest without an access manager reports a failure (false,
//   empty code, empty text) at once and starts nothing.
// - Every signal carries the session id given to the constructor.
// - A transfer ends with one signal_RequestFinish; the worker releases the
//   object after it.
// - GetRequestType is the class's constant; GetFilePath and GetFileSize are
//   those of the request record, whatever happened during the transfer.
// - The object lives on the worker's thread and is used only there.
class HttpFileTransNetWorkInterface : public QObject
{
    Q_OBJECT
public:
    explicit HttpFileTransNetWorkInterface(QString strSessionID);
    ~HttpFileTransNetWorkInterface() override;

    // The transfer id the worker knows the transfer by.
    QString sessionId() const { return m_strSessionID; }

    // A file size text of a request read as a decimal 64-bit number; text
    // that is no decimal number gives 0.
    static qint64 fileSizeFromText(const QString &text);

public slots:
    // The worker's access manager; not owned.
    virtual void SetNetWorkAccessManager(QNetworkAccessManager *pManager) = 0;
    // Starts the transfer; called once.
    virtual void ProcessRequest() = 0;
    // Stops the transfer; the flag asks a download to remove its partial
    // files.
    virtual void CancelRequest(bool bIsDeleteFile) = 0;
    virtual int GetRequestType() = 0;
    virtual QString GetFilePath() = 0;
    virtual qint64 GetFileSize() = 0;

signals:
    // The single result of the transfer: the HTTP status of the last
    // exchange as decimal text (empty when none came), and an error text or,
    // after a successful upload, the request id the upload was given.
    void signal_RequestFinish(QString strSessionID, bool bSuccess, QString strHttpCode, QString strErrorMsg);
    // Progress in bytes; iTotal is the file size of the request record.
    void signal_UpdateProgress(QString strSessinoID, qlonglong iDone, qlonglong iTotal);

private:
    const QString m_strSessionID;
};

#endif
