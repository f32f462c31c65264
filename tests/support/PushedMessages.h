#ifndef PARLIX_TESTS_PUSHEDMESSAGES_H
#define PARLIX_TESTS_PUSHEDMESSAGES_H

#include "core/DBMessageSave.h"
#include "core/MessageData.h"
#include "core/ServerMessageData.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class BaseEvent;

// Pushed messages as the delivering plug-in hands them to the endpoint
// (event 4248), and the answers a test's receiver gives on the way.
class PushedMessages
{
public:
    PushedMessages() = delete;

    // Event 4248 with a heap copy of message, sent to the endpoint (handled
    // before this returns, its row committed and its hand-over gone out) or
    // posted to it.
    static void send(const MessageData &message);
    static void post(const MessageData &message);
    // As send, without waiting for the save worker: the row may still be
    // with it and the hand-over held back when this returns.
    static void sendUnsettled(const MessageData &message);
    // Answers a query with one bool.
    static void answerFlag(BaseEvent &event, bool value);
    // An XML body: the root tag with one child element per pair, texts
    // escaped.
    static QString xmlBody(const QString &tag, const QList<QPair<QString, QString>> &children);
    // A one-to-one text message (body kind 1) that peer pushed in the session
    // sessionId, numbered sequence: as a peer's message comes, without a
    // receiver (toJid empty).
    static MessageData text(const QString &id, const QString &peer, const QString &sessionId, int sequence);
    // A text item of a fetched page (4530) that bob sent in the session
    // sessionId, numbered seq, with the message id id.
    static ServerMessageData pageText(const QString &id, const QString &sessionId, qint64 seq, const QString &text);
    // An answer writer for 4248 that keeps a copy of every message handed on.
    static std::function<void(BaseEvent &)> collectInto(QList<MessageData> &handedOn);
    // What a history page goes back to the view with (event 4531).
    struct PageRows
    {
        bool ok = false;
        QString sessionId;
        QString requester;
        QList<DBMessageSave> rows;
    };
    static PageRows pageRowsOf(BaseEvent &event);
    // The newest message of an unread page as the chat view gets it (event
    // 4681: peer, message, count); false when the event carries none.
    static bool newestOf(BaseEvent &event, MessageData &newest);
};

#endif
