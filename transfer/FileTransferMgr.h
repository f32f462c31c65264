#ifndef PARLIX_FILETRANSFERMGR_H
#define PARLIX_FILETRANSFERMGR_H

#include "core/FileTransferData.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class OfflineFileData;

// The file-transfer manager: online, offline, shared, favourite and urgent
// message files, handed to the transfer worker thread. One object, created
// on first use.
class FileTransferMgr : public QObject
{
    Q_OBJECT
public:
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
};

#endif
