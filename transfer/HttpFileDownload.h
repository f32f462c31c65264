#ifndef PARLIX_HTTPFILEDOWNLOAD_H
#define PARLIX_HTTPFILEDOWNLOAD_H

#include "transfer/CHttpSession.h"

// The session of the file-download classes. A redirect to an object-storage
// address (one that carries a storage access key) is not followed: the
// owner gets the 302 reply and reads "Location" itself.
class HttpFileDownload : public CHttpSession
{
    Q_OBJECT
public:
    HttpFileDownload();
    ~HttpFileDownload() override;

    bool isNeedCookie(QString url) override;
};

#endif
