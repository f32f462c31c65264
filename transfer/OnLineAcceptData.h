#ifndef PARLIX_ONLINEACCEPTDATA_H
#define PARLIX_ONLINEACCEPTDATA_H

#include <QString>

// An accepted online transfer that waits at the transfer worker for a free
// place: the four arguments of the accept.
struct OnLineAcceptData
{
    QString strJobId;
    QString strFileSavePath;
    bool isResumeTrans = false;
    qint64 transferedSize = 0;
};

#endif
