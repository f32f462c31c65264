#ifndef PARLIX_CHATDATAMGR_H
#define PARLIX_CHATDATAMGR_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "chat/ServerMessageRequest.h"
#include "core/ContentReadStatus.h"
#include "core/MessageData.h"
#include "core/SeqRange.h"
#include "core/ServerMessageData.h"

class QDomElement;
class QTimer;

class ContactBaseData;
class DingMsgData;
class DingReplyData;
class MessageData;
class MessageReceiptData;
class MessageSessionData;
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
    // Takes one batch: a pushed message alone, or a page of fetched ones.
    // Each message must pass the server side's state query (a false answer
    // drops the rest of that batch); a body longer than kMaxBodyLength is
    // read unprocessed and the batch goes on. A batch that arrives while
    // another is being handled (the event loop runs between messages) joins
    // one queue that the first call drains in arrival order.
    virtual void receiveMessage(const QList<MessageData> &messages);
    // receiveMessage, then afterHandled once this batch has been handled or
    // dropped, also when it had to wait behind others.
    void queueMessages(const QList<MessageData> &messages, std::function<void()> afterHandled);
    // Routes one message by display type and body format to its renderer,
    // stores it and hands it on.
    virtual void handleOutMessage(MessageData &message);
    // Ignores a peer's message: receipts it as read and adds its sequence to
    // the session's local read regions. Own messages are left alone.
    virtual void discardMessage(MessageData &message);
    // Stores a received message unless its conversation already holds its
    // message id (agent sessions in the agent store).
    virtual void saveReceivedMessage(const MessageData &message);
    virtual void saveReceivedAgentMessage(const MessageData &message);
    // Hands a copy of the finished message to its receiver by chat kind.
    virtual void notifyMsgReceived(const MessageData &message);
    // Merge regions into a session's local read / local delete list and
    // store the session.
    virtual void addLocalReadRegions(const QString &sessionKey, const QList<SeqRange> &regions);
    virtual void addLocalDeleteRegions(const QString &sessionKey, const QList<SeqRange> &regions);
    virtual void playNewMessageSound();

    // --- Renderers the router hands messages to ---
    virtual void handleMessage(MessageData &message);
    // A JSON-bodied message (body kind not 0): runs the handler of its body
    // kind, or marks it unsupported, then deliverJsonMessage. A body whose
    // members have the wrong kind ends with the malformed-format summary and
    // without delivery; the caller stores and hands on the message either way.
    virtual void handleJsonMessage(MessageData &message);
    // Sender line (name and colour) and the session-list summary of a
    // message its kind handler has rendered.
    virtual void deliverJsonMessage(MessageData &message);
    virtual void handleStyledTextMessage(MessageData &message);
    virtual void handleCustomerServiceNotice(MessageData &message);
    // Service messages (display type 38): sender line, summary by service
    // type (a voice message also starts its file's download), stored and
    // handed on.
    virtual void handleServiceMessage(MessageData &message);
    // A service card posted into a chat (display type 39), stored and
    // handed on; in group chats its mentions become markup.
    virtual void handleServiceLinkMessage(MessageData &message);
    // A service account's business card (display type 40) from its XML
    // element: the card fields, the kind tip (stored), handed on.
    virtual void handleServiceCardMessage(MessageData &message, const QDomElement &card);
    virtual void SingleNormalMsgHandle(MessageData &message);
    virtual void handleSingleTextMessage(MessageData &message);
    // A group system notice: its text as body and summary, stored, the
    // room changes applied, then handed on or discarded.
    virtual void MucExtensionMsgHandle(MessageData &message);
    virtual void autoReplyMessage(MessageData &message);
    virtual void blockAutoReply(const QString &jid);
    virtual void startAutoReplyTimer(const QString &jid);
    virtual void reset();
    virtual void onConnectStatusChanged(bool bConnected);
    virtual QString getSenderDisplayName(const ContactBaseData &contact);

    // --- JSON-bodied messages ---
    // The plain text in body as paragraph HTML (links, mentions in group
    // chats) styled with the CSS declarations css; written to body and content.
    void buildParagraphHtml(MessageData &message, QString css);
    // Display type 43 with the "unsupported" summary.
    void setUnsupportedMessage(MessageData &message);
    // Kind handlers, one per JSON body kind: each renders the body into the
    // message and tells how the body read. handleJsonMessage has already set
    // the display type of the kind.
    virtual ContentReadStatus handleJsonTextMessage(MessageData &message);
    virtual ContentReadStatus handleRichTextMessage(MessageData &message);
    virtual ContentReadStatus handlePictureMessage(MessageData &message);
    virtual ContentReadStatus handleTextImageMessage(MessageData &message);
    virtual ContentReadStatus handleTopicTextMessage(MessageData &message);
    virtual ContentReadStatus handleJsonLocationMessage(MessageData &message);
    virtual ContentReadStatus handleJsonVideoMessage(MessageData &message);
    virtual ContentReadStatus handleJsonVoiceMessage(MessageData &message);
    virtual ContentReadStatus handleJsonShareFileMessage(MessageData &message);
    virtual ContentReadStatus handleOfflineFileMessage(MessageData &message);
    virtual ContentReadStatus handleCloudFileMessage(MessageData &message);
    virtual ContentReadStatus handleOfflineFileReceivedMessage(MessageData &message);
    virtual ContentReadStatus handleJsonPersonCardMessage(MessageData &message);
    virtual ContentReadStatus handleJsonServiceCardMessage(MessageData &message);
    virtual ContentReadStatus handleVoteMessage(MessageData &message);
    virtual ContentReadStatus handleTopicMessage(MessageData &message);
    virtual ContentReadStatus handleRedPacketMessage(MessageData &message);
    virtual ContentReadStatus handleChatRecordMessage(MessageData &message);
    virtual ContentReadStatus handleLinkCardMessage(MessageData &message);
    virtual ContentReadStatus handleJoinValidationMessage(MessageData &message);
    virtual ContentReadStatus handleApplyMessage(MessageData &message);
    virtual ContentReadStatus handleVideoConferenceMessage(MessageData &message);

    // --- Group system notices ---
    // The display text of a group system notice by its code; empty for an
    // unknown code.
    static QString mucNoticeText(const MessageData &message);
    static QString inviteNoticeText(const MessageData &message);
    static QString quitNoticeText(const MessageData &message);
    static QString dismissNoticeText(const MessageData &message);
    static QString subjectNoticeText(const MessageData &message);
    static QString managerNoticeText(const MessageData &message);
    static QString barCodeJoinNoticeText(const MessageData &message);
    static QString barCodeSettingNoticeText(const MessageData &message);
    static QString joinValidateSettingNoticeText(const MessageData &message);
    static QString waterMarkSettingNoticeText(const MessageData &message);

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

public:
    // Longest message body that is processed, in characters.
    static constexpr int kMaxBodyLength = 21000;
    // The event loop runs before every kEventLoopStride-th message that the
    // outermost intake call handles.
    static constexpr int kEventLoopStride = 5;

protected:
    // JIDs that get no automatic reply.
    QStringList autoReplyBlockList;
    // One throttle timer per JID answered automatically; owned here.
    QMap<QString, QTimer *> autoReplyTimers;
    // Unread-message requests waiting for a free slot, and those in flight.
    QList<ServerMessageRequest> pendingRequests;
    int pendingRequestCount = 0;
    bool m_bPlayNewMessageSound = false;
    bool m_bLastSessionReceived = false;
    bool m_bUnAckDingCountLoaded = false;
    int m_nUnAckDingCount = 0;

private:
    // A batch waiting in the intake queue.
    struct PendingBatch
    {
        QList<MessageData> messages;
        std::function<void()> afterHandled;
    };
    // Handles one batch; handled counts the messages of the running drain,
    // for the event-loop stride.
    void handleBatch(const QList<MessageData> &batch, int &handled);

    QList<PendingBatch> m_intakeQueue;
    bool m_intakeDraining = false;

    void addLocalRegions(const QString &sessionKey, const QList<SeqRange> &regions,
                         QList<SeqRange> MessageSessionData::*list);
    // The rest of handleOutMessage for a JSON body.
    void handleJsonBodyMessage(MessageData &message);
    void handleOfflineFileReceived(MessageData &message);
    // Entry line of a kind handler that renders nothing yet.
    ContentReadStatus logKindHandlerEntry(const char *handler, const MessageData &message);
};

#endif
