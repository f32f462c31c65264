#include "core/MetaTypes.h"

#include "core/CFileTransResultData.h"
#include "core/CServiceNumData.h"
#include "core/DBMessageSave.h"
#include "core/FileTransferData.h"
#include "core/FriendData.h"
#include "core/HttpRequestData.h"
#include "core/HttpResponseData.h"
#include "core/MessageData.h"
#include "core/PresenceData.h"
#include "core/ServerMessageData.h"
#include "core/VcardInfo.h"

#include <QMetaType>

void MetaTypes::registerLoadTypes()
{
    qRegisterMetaType<DBMessageSave>("DBMessageSave");
    qRegisterMetaType<MessageData>("MessageData");
    qRegisterMetaType<VcardInfo>("VcardInfo");
    qRegisterMetaType<QList<FriendData>>("QList<FriendData>");
    qRegisterMetaType<PresenceData::ePcShowType>("PresenceData::ePcShowType");
    qRegisterMetaType<HttpResponseData>("HttpResponseData");
    qRegisterMetaType<QList<CServiceNumData>>("QList<CServiceNumData>");
    qRegisterMetaType<QList<ServerMessageData>>("QList<ServerMessageData>");
}

void MetaTypes::registerTransferTypes()
{
    qRegisterMetaType<HttpRequestData>("HttpRequestData");
    qRegisterMetaType<CFileTransResultData>("CFileTransResultData");
    qRegisterMetaType<FileTransferData>("FileTransferData");
    qRegisterMetaType<FileTransferData::Error>("FileTransferData::Error");
}

namespace {
// Registered while the module loads, before the host calls the plug-in.
const bool g_loadTypesRegistered = (MetaTypes::registerLoadTypes(), true);
} // namespace
