#ifndef PARLIX_MESSAGECONVERSION_H
#define PARLIX_MESSAGECONVERSION_H

#include "core/DBMessageSave.h"
#include "core/MessageData.h"
#include "core/MessageReceiptData.h"
#include "core/ServerMessageData.h"

#include <QList>
#include <QString>

// Conversions between the forms of one message: the stored row, the roamed
// server item and the receipt.

// The stored row of a message; every call gets a new row id.
DBMessageSave messageDataToMessageSave(const MessageData &message);

// The message of one roamed server item; the item is read, not changed.
MessageData serverMessageToMessageData(const ServerMessageData &item);

// Chat kind of a roamed type text: 1 room notice, 2 one-to-one, 3 room
// message, 4 system message.
int chatKindFromServerType(const QString &typeText);

// Receipt of one message: session, mentions (room messages only), sequence
// region and the given kind word.
MessageReceiptData makeMessageReceipt(const MessageData &message, const QString &receiptType);
MessageReceiptData makeSessionReceipt(const QString &seqRegion, const QString &peerJid,
                                      const QString &receiptType);
MessageReceiptData makeGroupSessionReceipt(const QString &seqRegion, const QString &peerJid,
                                           const QString &atList, const QString &receiptType);

// Sorts sequence numbers ascending in place.
void sortSequenceNumbers(QList<qint64> &seqs);

#endif
