#ifndef PARLIX_CMONITORUPLOADER_H
#define PARLIX_CMONITORUPLOADER_H

class CMonitorUploadBatch;

// Receives each batch the monitor logger sends, always on the logger's
// thread. An asynchronous batch must not block; a synchronous one (the
// final flush) may wait for its reply. The form bodies, the signature and
// the HTTP exchange with the collector are the uploader's.
class CMonitorUploader
{
public:
    virtual ~CMonitorUploader() = default;
    virtual void upload(const CMonitorUploadBatch &batch) = 0;
};

#endif
