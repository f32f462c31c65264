#include "chat/DingMsgManager.h"

#include "bridge/ParlixEventSenders.h"
#include "common/CommonFun.h"
#include "common/MessageFileName.h"
#include "common/LazyInstance.h"
#include "common/UserSettings.h"
#include "core/CLogManger.h"
#include "transfer/MediaFileDownload.h"
#include "store/DBDingMsg.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

const QString DingMsgManager::kOwnAudioSequenceId = QStringLiteral("0");
const QString DingMsgManager::kAudioFolder = QStringLiteral("/AudioMsgRec/");

DingMsgManager *DingMsgManager::instance()
{
    return LazyInstance<DingMsgManager>::get();
}

void DingMsgManager::setInstance(DingMsgManager *replacement)
{
    LazyInstance<DingMsgManager>::replace(replacement);
}

DingMsgManager::DingMsgManager(QObject *parent)
    : QObject(parent)
{
}

DingMsgManager::~DingMsgManager() = default;

bool DingMsgManager::getDingMsg(const QString &sessionId, DingMsgData &record)
{
    const auto cached = m_hashDingMsg.constFind(sessionId);
    if (cached != m_hashDingMsg.constEnd()) {
        record = cached.value();
        return true;
    }
    const DingMsgData stored = DBDingMsg::getDingMsg(sessionId);
    if (stored.getSessionId().isEmpty())
        return false;
    if (!sessionId.isEmpty())
        m_hashDingMsg.insert(sessionId, stored);
    record = stored;
    return true;
}

void DingMsgManager::cacheDingMsg(const QString &sessionId, const DingMsgData &record)
{
    if (!sessionId.isEmpty())
        m_hashDingMsg.insert(sessionId, record);
}

void DingMsgManager::downloadDingAudio(const QString &sessionId, const QString &sequenceId, const QString &fileId,
                                       const QString &fileName)
{
    LOG_DEBUG << "entry fun DingMsgManager::downloadDingAudio()" << ",sessionId=" << sessionId
              << ",sequenceId=" << sequenceId << ",fileId=" << fileId << "\n";
    const QString key = downloadKey(sessionId, sequenceId, fileId);
    if (m_mapPendingDownload.contains(key)) {
        LOG_DEBUG << "exit fun DingMsgManager::downloadDingAudio(),already downloading\n";
        return;
    }
    const QString filePath = audioFilePath(fileName);
    if (filePath.isEmpty()) {
        LOG_ERROR << "DingMsgManager::downloadDingAudio(),ERROR,no audio file path,sessionId=" << sessionId
                  << ",sequenceId=" << sequenceId << ",fileId=" << fileId << ",fileName=" << fileName << "\n";
        postDingAudioDownloadedEvent(false, sessionId, sequenceId, fileId);
        return;
    }
    // The media manager makes the audio folder when it starts; the first
    // urgent audio of a new account may come before it. Only the folder
    // itself is made, inside the account's message-file folder.
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QFileInfo::exists(folder) && !QDir().mkdir(folder))
        LOG_ERROR << "DingMsgManager::downloadDingAudio(),ERROR,cannot make the audio folder,path=" << folder << "\n";
    m_mapPendingDownload.insert(key, fileName);
    startAudioDownload(sessionId, sequenceId, filePath, fileId);
    LOG_DEBUG << "exit fun DingMsgManager::downloadDingAudio()\n";
}

QString DingMsgManager::audioFilePath(const QString &fileName)
{
    const UserSettings *settings = CommonFun::getUserSettings();
    if (!settings) {
        LOG_ERROR << "DingMsgManager::audioFilePath(),ERROR,no user settings\n";
        return QString();
    }
    // A name that does not name a file of the folder as it is gets no
    // download at all.
    if (!MessageFileName::isAcceptable(fileName))
        return QString();
    const QString path = MessageFileName::localPath(settings->getMsgFileFolder() + kAudioFolder, fileName);
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

void DingMsgManager::addKey(const QString &key)
{
    m_setKeys.insert(key);
}

bool DingMsgManager::containsKey(const QString &key) const
{
    return m_setKeys.contains(key);
}

void DingMsgManager::clearKeys()
{
    m_setKeys.clear();
}

void DingMsgManager::slot_downloadFileFinished(bool bSuccess, QString strSessionId, QString strSequenceId,
                                               MediaFileType eType, QString strFilePath, QString strFileId)
{
    Q_UNUSED(eType)
    Q_UNUSED(strFilePath)
    LOG_DEBUG << "entry fun DingMsgManager::slot_downloadFileFinished()" << ",bSuccess=" << bSuccess
              << ",sessionId=" << strSessionId << ",sequenceId=" << strSequenceId << ",fileId=" << strFileId << "\n";
    postDingAudioDownloadedEvent(bSuccess, strSessionId, strSequenceId, strFileId);
    m_mapPendingDownload.remove(downloadKey(strSessionId, strSequenceId, strFileId));
}

void DingMsgManager::startAudioDownload(const QString &sessionId, const QString &sequenceId, const QString &filePath,
                                        const QString &fileId)
{
    auto *download = new MediaFileDownload;
    connect(download, &MediaFileDownload::singal_downloadFinished, this, &DingMsgManager::slot_downloadFileFinished);
    download->startDownload(sessionId, sequenceId, MediaFileAudio, filePath, fileId);
}

QString DingMsgManager::downloadKey(const QString &sessionId, const QString &sequenceId, const QString &fileId)
{
    return sessionId + sequenceId + fileId;
}
