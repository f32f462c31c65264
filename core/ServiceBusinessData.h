#ifndef PARLIX_SERVICEBUSINESSDATA_H
#define PARLIX_SERVICEBUSINESSDATA_H

#include "core/RecordField.h"
#include "core/ServiceItemData.h"

#include <QList>
#include <QString>

// The service-account and business part of a message. Keys: link-card JSON /
// service XML / envelope.
class ServiceBusinessData
{
    PARLIX_FIELD(QString, srvCode, SrvCode)        // "sc"; not empty for a service-business message
    PARLIX_FIELD(QString, title, Title)            // "t" / "title" / "tt"
    PARLIX_FIELD(QString, type, Type)              // "tp" / "type"
    PARLIX_FIELD(QString, content, Content)        // "c" / "content"
    PARLIX_FIELD(QString, img, Img)
    PARLIX_FIELD(QString, label, Label)
    PARLIX_FIELD(QString, hlink, Hlink)            // "hlk" / "hlink"
    PARLIX_FIELD(QString, plink, Plink)            // "plk" / "plink"
    PARLIX_FIELD(QString, mlink, Mlink)            // "mlk" / "mlink"
    PARLIX_FIELD(int, srvType, SrvType, 0)         // "srv"; 0 means no business
    PARLIX_FIELD(QString, businessCode, BusinessCode)  // "bc"
    PARLIX_FIELD(int, status, Status, 0)           // "st"
    PARLIX_FIELD(bool, fold, Fold, false)          // "fd"
    PARLIX_FIELD(int, forwardMode, ForwardMode, 0) // "fm" of a forwarded link card
    PARLIX_FIELD(QString, atText, AtText)
    PARLIX_FIELD(QString, fileName, FileName)      // service messages of type "3"
    PARLIX_FIELD(QString, objectId, ObjectId)
    PARLIX_FIELD(int, duration, Duration, 0)
    PARLIX_FIELD(QString, rId, RId)
    PARLIX_FIELD(QString, ak, Ak)
    PARLIX_FIELD(QString, s, S)
    PARLIX_FIELD(QString, r, R)
    PARLIX_FIELD(QList<ServiceItemData>, items, Items)  // "item"
    PARLIX_FIELD(QString, uid, Uid)
    PARLIX_FIELD(QString, nn, Nn)
    PARLIX_FIELD(QString, cc, Cc)
    PARLIX_FIELD(QString, cn, Cn)
    PARLIX_FIELD(QString, vti, Vti)
    PARLIX_FIELD(QString, vtn, Vtn)
    PARLIX_FIELD(QString, cuid, Cuid)
    PARLIX_FIELD(QString, cec, Cec)
    PARLIX_FIELD(QString, cr, Cr)
    PARLIX_FIELD(QString, ccc, Ccc)
    PARLIX_FIELD(QString, ccn, Ccn)

public:
    // Business status as the stored row keeps it: "srvType" and "sc", and
    // only when srvType is not 0 also "businessCode" and "status".
    QString toStatusJson() const;
    // Reads a status text back. Empty text: srvType 0. Text that does not
    // parse: nothing changes. Members convert as the JSON library converts
    // them (true gives 1, 2.7 gives 2, a number as "sc" its text); one that
    // cannot convert is logged and reads as no value.
    void fromStatusJson(const QString &json);

    // One card as compact JSON under the keys the service JSON body uses
    // ("tp" as a number, "t", "c", "img", "hlk", "plk", "mlk").
    static QString toLinkCardJson(const ServiceBusinessData &card);
    // Card index of a multi-article message under the message's srvCode:
    // 0 the main card, n the article n - 1 (with the message's type); any
    // other index gives a record with srvCode alone.
    static ServiceBusinessData cardAt(const ServiceBusinessData &message, int index);
    // The approval word of a business status code (1 to 4); empty for any
    // other code.
    static QString approvalText(const QString &code);
};

#endif
