#ifndef PARLIX_SERVERMESSAGEDATA_H
#define PARLIX_SERVERMESSAGEDATA_H

#include "core/CustomerServiceNotice.h"
#include "core/MucNoticeData.h"
#include "core/RecordField.h"
#include "core/ServiceBusinessData.h"

#include <QList>
#include <QMetaType>
#include <QString>

namespace Json {
class Value;
}

// One message of a page of server history, under the envelope's keys.
class ServerMessageData
{
    PARLIX_FIELD(QString, sid, Sid)          // session id
    PARLIX_FIELD(QString, ctr, Ctr)          // sender id or JID
    PARLIX_FIELD(QString, ctrRsc, CtrRsc)    // sender's resource
    PARLIX_FIELD(qint64, ct, Ct, 0)          // milliseconds since the epoch
    PARLIX_FIELD(qint64, seq, Seq, 0)
    PARLIX_FIELD(QString, mid, Mid)
    PARLIX_FIELD(bool, bar, Bar, false)      // burn after reading
    PARLIX_FIELD(QString, bd, Bd)            // body
    PARLIX_FIELD(QString, ats, Ats)          // mention list
    PARLIX_FIELD(QString, ctrNn, CtrNn)      // sender's nick name
    PARLIX_FIELD(int, subtp, Subtp, 0)       // body kind
    PARLIX_FIELD(qint64, arc, Arc, 0)
    PARLIX_FIELD(QString, tp, Tp)            // message type as decimal text
    PARLIX_FIELD(MucNoticeData, mucNotice, MucNotice)
    PARLIX_FIELD(ServiceBusinessData, serviceBusiness, ServiceBusiness)
    PARLIX_FIELD(CustomerServiceNotice, csNotice, CsNotice)
    PARLIX_FIELD(bool, fw, Fw, false)        // forwarded service link card
    PARLIX_FIELD(QString, tid, Tid)
    PARLIX_FIELD(QString, tn, Tn)
    PARLIX_FIELD(QString, sc, Sc)
    PARLIX_FIELD(int, fm, Fm, 0)

public:
    // Reads one envelope of the message server: the common members, then
    // those of the message's type. A member of a kind its conversion does
    // not take leaves the record as it was; the member's path is logged and
    // the result is false.
    bool fromJson(const Json::Value &object);
};

Q_DECLARE_METATYPE(ServerMessageData)
Q_DECLARE_METATYPE(QList<ServerMessageData>)

#endif
