#ifndef PARLIX_PARLIXQUERIES_H
#define PARLIX_PARLIXQUERIES_H

#include "bridge/QueryTransferTexts.h"

#include <QString>

class FileTransferData;
class FriendData;
class SelfContactData;

// Synchronous queries: each sends its request to one plug-in and returns the
// answer that plug-in wrote back into the event. When nobody answers, a query
// returns its failure value (false, 0, an empty text, a default record);
// queryText4257Event then returns its own text unchanged.

// The contact record of jid: from the context's contact map when it holds
// the jid, otherwise asked of the contact provider (not cached).
FriendData queryFriendData(const QString &jid);
SelfContactData queryMyInfo();
bool queryJidFlag4337Event(const QString &jid);
bool queryFlag4338Event(const QString &text);
FileTransferData queryFileTransferData(const QString &transferId);
bool queryFlag4161Event();
bool querySessionStateEvent(const QString &sessionId);
bool queryAutoReplyStateEvent(const QString &senderJid);
QString queryText4257Event(const QString &text);
QString queryText4272Event(const QString &roomJid, const QString &memberJid);
bool queryFlag4273Event(const QString &text);
int queryValue4412Event(const QString &text);
bool queryFlag4460Event(const QString &text);
QueryTransferTexts queryTransfer4230Event();
bool queryFlag4191Event();

#endif
