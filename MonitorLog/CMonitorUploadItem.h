#ifndef PARLIX_CMONITORUPLOADITEM_H
#define PARLIX_CMONITORUPLOADITEM_H

#include <QString>

// One monitoring upload as it is posted: the collector address, the whole
// form body, whether it was sent asynchronously and the signature of the
// body.
class CMonitorUploadItem
{
public:
    QString strUrl;
    QString strBody;
    bool bAsync = true;
    QString strSign;

    bool operator==(const CMonitorUploadItem &other) const
    {
        return strUrl == other.strUrl && strBody == other.strBody && bAsync == other.bAsync
               && strSign == other.strSign;
    }
    bool operator!=(const CMonitorUploadItem &other) const { return !(*this == other); }
};

#endif
