#ifndef PARLIX_HOST_CONVERSATIONREPORT_H
#define PARLIX_HOST_CONVERSATIONREPORT_H

#include "core/MessageData.h"

#include <QList>
#include <QString>
#include <QTextStream>

class BaseEvent;
struct ScenarioEvent;

// What the demo host shows of a conversation: for every pushed message the
// summary it was handed on with and its stored row read back through the
// store, for a roamed history page the rows handed back to the view and
// those stored, and at the end a page with the handed-on HTML of the
// conversation that a browser opens.
class ConversationReport
{
public:
    ConversationReport(QTextStream &out, const QString &ownJid);

    // An event the plug-in sent: a message handed on to a chat window is
    // kept for the page and its summary printed.
    void eventSent(const BaseEvent &event);
    // A scenario event has been delivered: the stored row of the message it
    // pushed, if any, is printed.
    void eventDelivered(const ScenarioEvent &event);
    // Writes the page; false when the file cannot be written.
    bool writePage(const QString &path, const QString &account) const;
    int shownCount() const { return m_shown.size(); }

private:
    // The stored row of a message id in the conversation with peerJid, or
    // "not stored"; more than one copy is counted.
    void printStoredRow(const QString &msgId, const QString &peerJid);
    void historyRowsSent(const BaseEvent &event);
    void historyPageDelivered(const ScenarioEvent &event);

    QTextStream &m_out;
    QString m_ownJid;
    QList<MessageData> m_shown;
};

#endif
