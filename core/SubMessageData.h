#ifndef PARLIX_SUBMESSAGEDATA_H
#define PARLIX_SUBMESSAGEDATA_H

#include "core/RecordField.h"

#include <QString>

class ContentJsonReader;
namespace Json {
class Value;
}

// One message of a forwarded chat record.
class SubMessageData
{
    PARLIX_FIELD(QString, ctr, Ctr)           // sender JID
    PARLIX_FIELD(QString, ctrNn, CtrNn)       // sender nick name
    PARLIX_FIELD(int, subtp, Subtp, 0)        // body kind
    PARLIX_FIELD(qint64, ct, Ct, 0)           // milliseconds since the epoch
    PARLIX_FIELD(QString, bd, Bd)             // body
    PARLIX_FIELD(QString, preview, Preview)

public:
    // The members of one element of a chat record's "subMsgs".
    void readJson(ContentJsonReader &reader);
    void writeJson(Json::Value &object) const;
};

#endif
