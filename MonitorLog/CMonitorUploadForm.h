#ifndef PARLIX_CMONITORUPLOADFORM_H
#define PARLIX_CMONITORUPLOADFORM_H

#include "MonitorLog/CMonitorUploadBatch.h"
#include "MonitorLog/CMonitorUploadItem.h"

#include <QString>

// The form bodies of the monitoring uploads. Every body starts with
// "sys_data", carries the record lists of its kind and ends with "sign":
// the lower-case hex MD5 of the signed text followed by the signing key.
class CMonitorUploadForm
{
public:
    CMonitorUploadForm() = delete;

    // MD5 of the Latin-1 bytes of text + key, as 32 lower-case hex digits.
    static QString sign(const QString &text, const QString &key);
    // The collector address of an upload kind, from the server settings.
    static QString address(CMonitorUploadBatch::Kind kind);
    // True when url is one of the four collector addresses.
    static bool isCollectorAddress(const QString &url);
    // The records of a kind as text: each record's text joined by "#@#".
    static QString customListText(const QList<CMonitorCustomData> &records);
    static QString runListText(const CMonitorDataQueue &data);
    static QString httpListText(const CMonitorDataQueue &data);
    static QString perfListText(const CMonitorDataQueue &data);
    // The whole upload of a batch: address, body, async flag and sign.
    // The key must not be empty.
    static CMonitorUploadItem build(const CMonitorUploadBatch &batch, const QString &key);
};

#endif
