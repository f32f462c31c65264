#ifndef PARLIX_MESSAGERECEIPTDATA_H
#define PARLIX_MESSAGERECEIPTDATA_H

#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

// The receipt or status notice of one message or of a range of messages.
class MessageReceiptData
{
    PARLIX_FIELD(QString, sessionId, SessionId)
    PARLIX_FIELD(QString, msgId, MsgId)
    PARLIX_FIELD(QString, fromResource, FromResource)   // "mobile" for the mobile client
    PARLIX_FIELD(QString, atSeqs, AtSeqs)               // mentioned sequences joined by ","
    PARLIX_FIELD(QString, seqRegion, SeqRegion)         // one number or a region list text
    PARLIX_FIELD(QString, receiptText, ReceiptText)
    PARLIX_FIELD(QString, receiptType, ReceiptType)     // "receive", "read", "delete", "burn", "recall"

public:
    enum ReceiptKind { Receive = 0, Read = 1, Delete = 2, Burn = 3, Recall = 4 };
};

Q_DECLARE_METATYPE(MessageReceiptData)

// The receipt-kind words and their codes; an unknown word gives 0, a code
// outside 0 to 4 the empty text.
int receiptKindFromText(const QString &word);
QString receiptKindToText(int kind);

#endif
