/*
 * Copies an upload's fields out of the queued request, converting only the size.
 */
#include "transfer/UpLoadRequestData.h"

#include "core/HttpRequestData.h"
#include "transfer/HttpFileTransNetWorkInterface.h"

UpLoadRequestData UpLoadRequestData::fromRequest(const HttpRequestData &request)
{
    UpLoadRequestData data;
    data.strFilePath = request.strFilePath;
    data.strFileName = request.strFileName;
    // An empty or overflowing size text becomes 0, indistinguishable from an empty file.
    data.iFileSize = HttpFileTransNetWorkInterface::fileSizeFromText(request.strFileSize);
    data.strSender = request.strSender;
    data.strReceiver = request.strChatSessionId;
    return data;
}
