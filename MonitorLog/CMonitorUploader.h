#ifndef PARLIX_CMONITORUPLOADER_H
#define PARLIX_CMONITORUPLOADER_H

class CMonitorUploadBatch;

// Receives each batch the monitor logger sends, always on the logger's
// thread, in place of the logger's own signed post to the collector (a host
// with a transport of its own, or a test). An asynchronous batch must not
// block; a synchronous one (the final flush) may wait for its reply.
class CMonitorUploader
{
public:
    virtual ~CMonitorUploader() = default;
    virtual void upload(const CMonitorUploadBatch &batch) = 0;
};

#endif
