#ifndef PARLIX_CHATDATAMGR_H
#define PARLIX_CHATDATAMGR_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "core/ServerMessageData.h"

class ContactBaseData;
class DingMsgData;
class DingReplyData;
class MessageData;
class MessageReceiptData;
class MySessionData;
class SessionNoticeData;

// The conversation manager: message intake, routing and storage, sessions,
// receipts and urgent messages. One object, created on first use.
class ChatDataMgr : public QObject
{
    Q_OBJECT
public:
    static ChatDataMgr *instance();
    // Puts another object (a test's recorder) in place of the built-in one;
    // nullptr brings the built-in one back.
    static void setInstance(ChatDataMgr *replacement);

    explicit ChatDataMgr(QObject *parent = nullptr);
    ~ChatDataMgr() override;

    // --- Message intake and routing ---
    virtual void receiveMessage(const QList<MessageData> &messages);
    virtual void notifyMsgReceived(const MessageData &message);
    virtual void SingleNormalMsgHandle(MessageData &message);
    virtual void handleSingleTextMessage(MessageData &message);
    virtual void MucExtensionMsgHandle(MessageData &message);
    virtual void autoReplyMessage(MessageData &message);
    virtual void blockAutoReply(const QString &jid);
    virtual void startAutoReplyTimer(const QString &jid);
    virtual void reset();
    virtual void onConnectStatusChanged(bool bConnected);
    virtual QString getSenderDisplayName(const ContactBaseData &contact);

    // --- Roaming history, sessions and unread messages ---
    virtual void onReceivedServerMessage(bool bSucced, const QString &strSessionId, const QString &strFromClass,
                                         const QList<ServerMessageData> *page);
    virtual void onMessageRecordsReceived(const QString &first, const QString &second,
                                          const QList<ServerMessageData> *items);
    virtual void onLatestContactReceived(const QList<MySessionData> &sessions);
    virtual void onSessionInfoReceived(const MySessionData *session);
    virtual void onUnreadSessionsReceived(const QList<SessionNoticeData> &sessions);
    // Posts the notice on to the conversation window under the server side's id.
    virtual void forwardSessionNotice(const QString &text, qint64 number, int value);

    // --- Acknowledgements, receipts and message status ---
    virtual void onMessageAckReceived(const QString &peerJid, const QString &messageId, const QString &sequence,
                                      const QString &time);
    virtual void onAgentMessageAckReceived(const QString &sessionId, const QString &peerJid,
                                           const QString &messageId, const QString &sequence,
                                           const QString &time);
    virtual void onMessageReceiptReceived(const MessageReceiptData &receipt);
    virtual void onMessageStatusReceived(const MessageReceiptData &receipt);
    virtual void onMessageStatusRegionReceived(const QString &sessionId, const QString &text,
                                               const QString &readRegion);
    virtual void onMessageExtension2Changed(const QString &jid, const QString &sequence, int value);
    virtual void onMessagesExtension2Changed(const QString &jid, const QMap<QString, int> &values);
    virtual void onServiceMsgStatusReceived(const QString &text, const QMap<QString, QString> &status);

    // --- Urgent messages ---
    // kind 0: data is one DingMsgData; kind 1: a QList<DingMsgData>.
    virtual void notifyDingMsg(bool bSuccess, int kind, const void *data);
    virtual void notifyDingMsgSession(const DingMsgData &dingMsg);
    virtual void notifyDingMsgSessions(const QList<DingMsgData> &dingMsgs);
    virtual void notifyDingReply(bool bSuccess, int nType, int nLastSeq, int nExtra1, int nExtra2,
                                 const QList<DingReplyData> *replies);
    virtual void notifyDingConfirm(const QString &sessionId, const QString &jid, bool bConfirm,
                                   const QString &time);
    virtual void notifyDingReadSequence(const QMap<QString, qint64> *sequences);

public slots:
    virtual void slot_getServerMessageFinished(bool bSucced, QString strSessionId, QString strFromClass,
                                               QList<ServerMessageData> msgDataList);
};

#endif
