/*
 * Answers true only when the URL contains neither storage key name; the match is case-sensitive.
 */
#include "transfer/HttpFileDownload.h"

HttpFileDownload::HttpFileDownload()
    : CHttpSession(nullptr)
{
}

HttpFileDownload::~HttpFileDownload() = default;

bool HttpFileDownload::isNeedCookie(QString url)
{
    return !url.contains(QLatin1String("qelAccessKeyId")) && !url.contains(QLatin1String("VEXORAccessKeyId"));
}
