#include "core/HttpRequestData.h"

#include "common/CUrlInfo.h"

void HttpRequestData::setRequestType(const int &type)
{
    iRequestType = type;
    switch (type) {
    case 1:
    case 2:
    case kOfflineFileUpload:
    case 9:
    case kShareFileUpload:
        strUrl = CUrlInfo::getImFileUploadFileUrl();
        break;
    case kOfflineFileDownload:
    case 5:
    case 6:
    case 14:
        strUrl = CUrlInfo::getImFileDownloadPointUrl();
        break;
    case kCloudFileDownload:
        strUrl = CUrlInfo::getCloudDowncloudfile();
        break;
    default:
        break;
    }
}
