#include "chat/DingMsgManager.h"

#include "common/LazyInstance.h"
#include "core/CLogManger.h"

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

void DingMsgManager::downloadDingAudio(const QString &sessionId, const QString &sequenceId, const QString &fileId,
                                       const QString &fileName)
{
    LOG_DEBUG << "entry fun DingMsgManager::downloadDingAudio()" << ",sessionId=" << sessionId
              << ",sequenceId=" << sequenceId << ",fileId=" << fileId << "\n";
}
