/*
 * Turns a queued request into a cloud download record by way of the shared field copy.
 */
#include "transfer/CloudDownLoadRequestData.h"

#include "core/HttpRequestData.h"

CloudDownLoadRequestData CloudDownLoadRequestData::fromRequest(const HttpRequestData &request)
{
    CloudDownLoadRequestData data;
    data.fillFrom(request);
    data.strCloudSessionId = request.strChatSessionId;
    return data;
}
