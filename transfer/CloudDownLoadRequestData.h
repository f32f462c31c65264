#ifndef PARLIX_CLOUDDOWNLOADREQUESTDATA_H
#define PARLIX_CLOUDDOWNLOADREQUESTDATA_H

#include "transfer/DownLoadRequestData.h"

// The request record of a cloud-file download: the download record with
// the session id that the cloud service is sent. The inherited session id
// stays empty.
class CloudDownLoadRequestData : public DownLoadRequestData
{
    PARLIX_FIELD(QString, strCloudSessionId, CloudSessionId)

public:
    // The record the worker builds from a queued request; the cloud session
    // id is the request's chat session id.
    static CloudDownLoadRequestData fromRequest(const HttpRequestData &request);
};

#endif
