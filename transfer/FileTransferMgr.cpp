#include "transfer/FileTransferMgr.h"

#include "bridge/ParlixEventSenders.h"
#include "common/LazyInstance.h"
#include "core/CLogManger.h"
#include "core/OfflineFileData.h"

FileTransferMgr *FileTransferMgr::instance()
{
    return LazyInstance<FileTransferMgr>::get();
}

void FileTransferMgr::setInstance(FileTransferMgr *replacement)
{
    LazyInstance<FileTransferMgr>::replace(replacement);
}

FileTransferMgr::FileTransferMgr(QObject *parent)
    : QObject(parent)
{
}

FileTransferMgr::~FileTransferMgr() = default;

void FileTransferMgr::onConnectStatusChanged(bool connected)
{
    LOG_DEBUG << "entry fun FileTransferMgr::onConnectStatusChanged()" << ",connected=" << connected << "\n";
}

void FileTransferMgr::addOnLineFileTransfer(const FileTransferData *transfer)
{
    LOG_DEBUG << "entry fun FileTransferMgr::addOnLineFileTransfer()" << ",id=" << (transfer ? transfer->getId() : QString())
              << "\n";
}

void FileTransferMgr::finishOnLineFileTransfer(const QString &id, FileTransferData::Error error)
{
    LOG_DEBUG << "entry fun FileTransferMgr::finishOnLineFileTransfer()" << ",id=" << id << ",error=" << int(error)
              << "\n";
}

void FileTransferMgr::onLineFileTransferFinish(const FileTransferData &transfer)
{
    LOG_DEBUG << "entry fun FileTransferMgr::onLineFileTransferFinish()" << ",id=" << transfer.getId() << "\n";
}

void FileTransferMgr::sendOnLineFile(const QString &id, const FileTransferData &transfer)
{
    LOG_DEBUG << "entry fun FileTransferMgr::sendOnLineFile()" << ",id=" << id << ",size=" << transfer.getFileSize()
              << "\n";
}

void FileTransferMgr::acceptOnLineFile(const QString &jobId, const QString &/*savePath*/, bool resume, qint64 size)
{
    LOG_DEBUG << "entry fun FileTransferMgr::acceptOnLineFile()" << ",jobId=" << jobId << ",resume=" << resume
              << ",size=" << size << "\n";
}

void FileTransferMgr::removeOnLineFile(const QString &id)
{
    LOG_DEBUG << "entry fun FileTransferMgr::removeOnLineFile()" << ",id=" << id << "\n";
}

bool FileTransferMgr::notifyOnLineFileSent(const QString &jid, const QString &/*path*/)
{
    LOG_DEBUG << "entry fun FileTransferMgr::notifyOnLineFileSent()" << ",jid=" << jid << "\n";
    return false;
}

void FileTransferMgr::cancelFileTrans(const QString &id, bool deleteFile)
{
    LOG_DEBUG << "entry fun FileTransferMgr::cancelFileTrans()" << ",id=" << id << ",deleteFile=" << deleteFile << "\n";
}

bool FileTransferMgr::getIsResumeTransfer(const QString &jobId)
{
    LOG_DEBUG << "entry fun FileTransferMgr::getIsResumeTransfer()" << ",jobId=" << jobId << "\n";
    return false;
}

bool FileTransferMgr::checkTransferFile(const QString &/*first*/, const QString &/*second*/, const QString &/*third*/,
                                        const QString &/*fourth*/)
{
    LOG_DEBUG << "entry fun FileTransferMgr::checkTransferFile()" << "\n";
    return false;
}

QString FileTransferMgr::getResumeFilePath(const QString &text)
{
    LOG_DEBUG << "entry fun FileTransferMgr::getResumeFilePath()" << ",id=" << text << "\n";
    return QString();
}

QString FileTransferMgr::getTransferFileInfo(const QString &/*first*/, const QString &/*second*/, const QString &/*third*/)
{
    LOG_DEBUG << "entry fun FileTransferMgr::getTransferFileInfo()" << "\n";
    return QString();
}

bool FileTransferMgr::isFileReceiving(const QString &path)
{
    LOG_DEBUG << "entry fun FileTransferMgr::isFileReceiving()" << ",size=" << path.size() << "\n";
    return false;
}

bool FileTransferMgr::hasTransferringFiles()
{
    LOG_DEBUG << "entry fun FileTransferMgr::hasTransferringFiles()" << "\n";
    return false;
}

void FileTransferMgr::forwardTransferFlag(bool flag)
{
    LOG_DEBUG << "entry fun FileTransferMgr::forwardTransferFlag()" << ",flag=" << flag << "\n";
    sendNetworkStateEvent(flag);
}

void FileTransferMgr::receiveOfflineFile(const QString &chatSessionId, const QString &sequenceId, const QString &/*fileName*/,
                                         const QString &/*filesize*/, const QString &id, const QByteArray &/*timestamp*/,
                                         const QByteArray &/*senderjid*/, const QByteArray &/*certificate*/,
                                         const QString &/*url*/, const QString &/*filepath*/, bool /*isResumeTransfer*/,
                                         qint64 iTransferedSize, bool /*mark*/)
{
    LOG_DEBUG << "entry fun FileTransferMgr::receiveOfflineFile()" << ",chatSessionId=" << chatSessionId
              << ",sequenceId=" << sequenceId << ",id=" << id << ",iTransferedSize=" << iTransferedSize << "\n";
}

void FileTransferMgr::receiveShareFile(const QString &chatSessionId, const QString &/*sequenceId*/, const QString &/*fileName*/,
                                  const QString &/*filesize*/, const QString &id, const QByteArray &/*unused1*/,
                                  const QByteArray &/*unused2*/, const QString &/*url*/, const QString &/*path*/)
{
    LOG_DEBUG << "entry fun FileTransferMgr::receiveShareFile()" << ",chatSessionId=" << chatSessionId << ",id=" << id << "\n";
}

void FileTransferMgr::receiveFavoriteFile(const QString &id, const QString &/*fileName*/, const QString &/*url*/,
                                     const QString &/*path*/, qint64 size)
{
    LOG_DEBUG << "entry fun FileTransferMgr::receiveFavoriteFile()" << ",id=" << id << ",size=" << size << "\n";
}

void FileTransferMgr::receiveDingMsgFile(const QString &id, const QString &/*fileName*/, const QString &/*url*/,
                                    const QString &/*path*/, qint64 size, const QString &chatSessionId)
{
    LOG_DEBUG << "entry fun FileTransferMgr::receiveDingMsgFile()" << ",id=" << id << ",size=" << size
              << ",chatSessionId=" << chatSessionId << "\n";
}

void FileTransferMgr::sendOfflineFile(const OfflineFileData &request)
{
    LOG_DEBUG << "entry fun FileTransferMgr::sendOfflineFile()" << ",strId=" << request.getId() << "\n";
}
