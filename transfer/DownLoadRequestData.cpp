/*
 * Copies a queued request into a download record; fillFrom does the part shared with derived
 * records and leaves the session id to each fromRequest.
 */
#include "transfer/DownLoadRequestData.h"

#include "core/HttpRequestData.h"
#include "transfer/HttpFileTransNetWorkInterface.h"

DownLoadRequestData DownLoadRequestData::fromRequest(const HttpRequestData &request)
{
    DownLoadRequestData data;
    data.fillFrom(request);
    data.strSessionId = request.strChatSessionId;
    return data;
}

void DownLoadRequestData::fillFrom(const HttpRequestData &request)
{
    strRequestId = request.strRequestId;
    strFileName = request.strFileName;
    // The queued request carries the size as text, the record as a number.
    iFileSize = HttpFileTransNetWorkInterface::fileSizeFromText(request.strFileSize);
    strFilePath = request.strFilePath;
    isResumeTransfer = request.isResumeTransfer;
    iTransferedSize = request.iTransferedSize;
    strSequenceId = request.strSequenceId;
}
