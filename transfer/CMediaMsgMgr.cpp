#include "transfer/CMediaMsgMgr.h"

#include "common/LazyInstance.h"
#include "core/CLogManger.h"
#include "core/MessageData.h"

CMediaMsgMgr *CMediaMsgMgr::instance()
{
    return LazyInstance<CMediaMsgMgr>::get();
}

void CMediaMsgMgr::setInstance(CMediaMsgMgr *replacement)
{
    LazyInstance<CMediaMsgMgr>::replace(replacement);
}

CMediaMsgMgr::CMediaMsgMgr(QObject *parent)
    : QObject(parent)
{
}

CMediaMsgMgr::~CMediaMsgMgr() = default;

void CMediaMsgMgr::downloadMessageMedia(const MessageData &message)
{
    LOG_DEBUG << "entry fun CMediaMsgMgr::downloadMessageMedia()" << ",msgId=" << message.getMsgId()
              << "\n";
}

void CMediaMsgMgr::clearPendingDownloads()
{
    LOG_DEBUG << "entry fun CMediaMsgMgr::clearPendingDownloads()" << "\n";
}
