#ifndef PARLIX_CHATDATAMGR_H
#define PARLIX_CHATDATAMGR_H

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

#include "chat/AutoReplyThrottle.h"
#include "chat/IntakeHandOvers.h"
#include "chat/ServerMessageRequest.h"
#include "core/ContentReadStatus.h"
#include "core/DBMessageSave.h"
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
    // one queue that the first call drains in arrival order. A batch holds
    // its place in its conversations' order from its arrival (receipts and
    // status events of them follow its hand-overs), and belongs to the
    // account it was posted for (ParlixMessageProcess::postedEpoch): a batch
    // posted before another account signed in, or what is left of one once
    // another is, is dropped (logged with its count).
    virtual void receiveMessage(const QList<MessageData> &messages);
    // receiveMessage, then afterHandled once this batch has been handled or
    // dropped, also when it had to wait behind others.
    void queueMessages(const QList<MessageData> &messages, std::function<void()> afterHandled);
    // queueMessages for a fetched page: the rows its messages store are
    // written together in one transaction once the page has been handled,
    // before afterHandled runs.
    void queuePage(const QList<MessageData> &messages, std::function<void()> afterHandled);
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
    // Hands a copy of the finished message to its receiver by chat kind,
    // once its row is committed and after the earlier hand-overs of its
    // conversation.
    virtual void notifyMsgReceived(const MessageData &message);
    // Merge regions into a session's local read / local delete list and
    // store the session.
    virtual void addLocalReadRegions(const QString &sessionKey, const QList<SeqRange> &regions);
    virtual void addLocalDeleteRegions(const QString &sessionKey, const QList<SeqRange> &regions);
    virtual void playNewMessageSound();

    // --- Renderers the router hands messages to ---
    // An XML-bodied message (body kind 0): the renderer of its body's tag,
    // or the text renderers of its chat kind.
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
    // A customer-service session notice (display type 46): its text as the
    // body, names escaped, and as the plain summary.
    virtual void handleCustomerServiceNotice(MessageData &message);
    // A recalled message (display type 41): the recall text as the body,
    // the nick name escaped, and as the plain summary.
    virtual void getRecallNoticeText(MessageData &message);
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
    // A group system notice: its text as body and summary, stored, the
    // room changes applied, then handed on or discarded.
    virtual void MucExtensionMsgHandle(MessageData &message);

    // --- XML-bodied messages ---
    // Renders a message read back from the store or the server history, by
    // display type and body kind; nothing is stored or handed on.
    virtual void MessageDataProcess(MessageData &message);
    // The grey tip, sender line and summary of a kind without text; the
    // message is stored when save is true and its kind has a tip.
    virtual void handleKindTipMessage(MessageData &message, bool save);
    // Renderers by the tag of the body's document element (root). Each
    // fills the fields of its kind and stores and hands on the message as
    // its kind wants.
    virtual void handlePersonCardMessage(MessageData &message, const QDomElement &root);
    virtual void handleLocationMessage(MessageData &message, const QDomElement &root);
    // Share, cloud and offline files (an offline file without duration).
    virtual void handleShareFileMessage(MessageData &message, const QDomElement &root);
    virtual void handleAudioFileMessage(MessageData &message, const QDomElement &root);
    virtual void handleVideoFileMessage(MessageData &message, const QDomElement &root);
    virtual void handleFileReceiveMessage(MessageData &message, const QDomElement &root);
    // Only the display type and the label text: never stored or handed on.
    virtual void handleLabelMessage(MessageData &message, const QDomElement &root);
    // The peer asks for no automatic replies.
    virtual void handleRejectAutoReply(MessageData &message, const QDomElement &root);
    // Text of a group chat, and of a one-to-one chat (after SingleNormalMsgHandle).
    virtual void handleTextMessage(MessageData &message);
    virtual void SingleNormalMsgHandle(MessageData &message);
    virtual void handleSingleTextMessage(MessageData &message);
    // Display forms of history messages (roamed pages and stored records),
    // rendered in place; nothing is handed on. The dispatcher of XML bodies
    // routes by the body's tag to the renderers below; voice, video and
    // service cards are stored through their kind tip, except while they
    // are rendered for display only (a roamed page stores its rows in one
    // batch).
    virtual void notifyReceivedHistoryMsg(MessageData &message);
    // Sender name and colour of a history message.
    virtual void setHistorySender(MessageData &message);
    // The automatic reply's markers cut out of the body.
    virtual void convertHistoryAutoReply(MessageData &message);
    virtual void convertHistoryFile(MessageData &message, const QDomElement &root);
    virtual void convertHistoryLabel(MessageData &message, const QDomElement &root);
    virtual void convertHistoryLocation(MessageData &message, const QDomElement &root);
    virtual void convertHistoryPersonCard(MessageData &message, const QDomElement &root);
    virtual void convertHistoryVideo(MessageData &message, const QDomElement &root);
    virtual void convertHistoryVoice(MessageData &message, const QDomElement &root);
    virtual void convertHistoryFileReceive(MessageData &message, const QDomElement &root);
    virtual void convertHistoryServiceCard(MessageData &message, const QDomElement &root);
    virtual void convertHistoryText(MessageData &message);
    virtual void convertHistoryRoomNotice(MessageData &message);
    virtual void convertHistoryService(MessageData &message);
    virtual void convertHistoryServiceLink(MessageData &message);

    // --- Automatic replies ---
    // Answers a one-to-one message with the user's automatic reply when the
    // user is away or busy with replies switched on, at most once per peer
    // within the throttle's interval and never to a blocked peer.
    virtual void autoReplyMessage(MessageData &message);
    // False for a blocked JID and while the JID's throttle timer runs.
    virtual bool canAutoReply(const QString &jid);
    virtual void blockAutoReply(const QString &jid);
    virtual void startAutoReplyTimer(const QString &jid);
    AutoReplyThrottle &autoReplyThrottle() { return m_autoReplyThrottle; }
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
    // A server-message page by its requester: service-message states
    // ("ServiceMsgStatus"), an unread page of this manager ("ChatDataMgr"),
    // else a roaming-history page: rendered, the rows not stored yet written
    // in one transaction, the row list sent back to the view.
    virtual void onReceivedServerMessage(bool bSucced, const QString &strSessionId, const QString &strFromClass,
                                         const QList<ServerMessageData> *page);
    virtual void onMessageRecordsReceived(const QString &first, const QString &second,
                                          const QList<ServerMessageData> *items);
    virtual void onLatestContactReceived(const QList<MySessionData> &sessions);
    virtual void onSessionInfoReceived(const MySessionData *session);

    // --- Latest-contact synchronisation ---
    // Reconciles the server's session list with the kept sessions: read,
    // deleted and recalled state, receipts owed, the recent contacts and
    // the unread sessions (see LatestContactSync).
    // Deletes the stored rows of the regions of a session.
    virtual void deleteLocalMessages(const QString &sessionId, const QList<SeqRange> &regions);
    // The regions for which read receipts are sent: burn-after-reading rows
    // left out, except in rooms and customer-service sessions.
    virtual QList<SeqRange> getReceiptRegions(const QString &sessionId, const QList<SeqRange> &regions);
    // Turns the stored rows of the regions into recall notices.
    virtual void recallLocalMessages(const QString &sessionId, const QList<SeqRange> &regions);
    // Rewrites a recent contact's last content and time from the stored messages.
    virtual void updateLatestContactContent(const QString &peerJid);
    // Runs the region operations on fixed samples and logs what they give.
    void testSeqRegions();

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
    virtual void onAgentMessageReceiptReceived(const MessageReceiptData &receipt);
    // Sends the read receipts of the regions again (group sessions list the
    // numbers that mention the own account).
    virtual void receiptMessage(const QString &sessionId, const QList<SeqRange> &regions);
    // Writes the status number into the stored service message's status JSON.
    virtual void updateServiceMsgStatus(const QString &sessionId, const QString &seqText, const QString &statusText);
    // The sequence lies in the session's local read / recall regions.
    bool isSeqLocalRead(const QString &sessionId, qint64 seq);
    bool isSeqRecalled(const QString &sessionId, qint64 seq);

    // --- Unread messages ---
    // Asks for the session's unread range: posted while fewer than
    // kMaxUnreadRequests are outstanding, else queued. False when the
    // session has nothing to fetch.
    virtual bool getUnreadMessage(const QString &sessionId);
    virtual void requestServerMessage(const QString &sessionId, const QList<SeqRange> &regions,
                                      const QString &fromClass);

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
    // Unread-message requests outstanding at a time.
    static constexpr int kMaxUnreadRequests = 3;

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
    // Counts the losses of the connection; a request remembers the count it
    // was posted under, so a page of the current connection is told from an
    // older one.
    quint64 m_connectionCount = 0;
    // Sessions with a request posted under the current connection count.
    QList<QPair<QString, quint64>> m_requestsInFlight;
    // Session -> the account (DBManager::localDatabaseEpoch) its latest
    // request was posted under; a page that comes back under another is not
    // handled.
    QHash<QString, quint64> m_requestAccounts;
    // The account the queued and outstanding requests belong to; once
    // another is signed in they are dropped and their slots freed.
    quint64 m_requestEpoch = 0;
    bool m_bUnAckDingCountLoaded = false;
    int m_nUnAckDingCount = 0;
    AutoReplyThrottle m_autoReplyThrottle;

private:
    // A batch waiting in the intake queue.
    struct PendingBatch
    {
        QList<MessageData> messages;
        std::function<void()> afterHandled;
        bool storeAsPage = false;
        // The account the batch was posted for, and its own JID.
        quint64 epoch = 0;
        QString account;
        // Its place in its conversations' order (IntakeHandOvers::openBatch).
        quint64 place = 0;
    };
    void enqueueBatch(PendingBatch batch);
    // Handles one batch; handled counts the messages of the running drain,
    // for the event-loop stride. What is left of a batch once another
    // account is signed in is dropped (logged with its count).
    void handleBatch(const PendingBatch &batch, int &handled);
    // The account signed in now (DBManager::localDatabaseEpoch).
    static quint64 signedInAccount();

    QList<PendingBatch> m_intakeQueue;
    // While the items of a fetched page are handled (not while the event
    // loop runs between them): an item is not stored when a row of its
    // conversation holds its sequence number.
    bool m_handlingPage = false;
    // Handles the queued batches in order unless a drain is running already.
    void drainIntake();
    bool m_intakeDraining = false;
    // Sends the hand-over of notifyMsgReceived.
    void handOverMessage(const MessageData &message);
    // autoReplyMessage once the message's hand-over has gone out.
    void autoReplyAfterHandOver(const MessageData &message);
    // Runs action once the hand-overs of the message's conversation that
    // wait now have gone out (at once when none waits).
    void afterHandOvers(const MessageData &message, std::function<void()> action);
    // The same for the conversation with peerJid (receipts, status events);
    // in a room whose messages are held for it (MUParlix) the action also
    // waits for their release, and whileHeld runs at once when it has to.
    void afterPeerHandOvers(const QString &peerJid, std::function<void()> action,
                            std::function<void()> whileHeld = {});
    // Pushed rows stored by the message-save worker; hand-overs held back
    // until their rows are committed.
    IntakeHandOvers m_handOvers {[this](const MessageData &message) { handOverMessage(message); }};

    // The readable ranges of a region text; unreadable ranges are left out.
    static QList<SeqRange> readRegions(const QString &text);
    // Inserts a new session row or updates the stored one, then caches it.
    void storeSessionRecord(const QString &sessionId, const MessageSessionData &session, bool isNew);
    // Own message acknowledged: its number joins localRead and raises maxSeq.
    void acknowledgeSequence(const QString &sessionId, const QString &sequence);
    // A request of the current connection for the session is answered:
    // frees its slot and posts the next queued request. False when no such
    // request is outstanding (a page of an older connection).
    bool finishUnreadRequest(const QString &sessionId);
    // Drops the queued and outstanding requests of an account signed out
    // since they were made: none goes out under the account signed in now,
    // and their slots are free for its requests.
    void dropRequestsOfSignedOutAccount();
    void startUnreadRequest(const ServerMessageRequest &request);
    // After a latest-contact synchronisation the first finished page plays
    // the new-message sound (rooms by their message setting).
    void playSoundOnceAfterSync(const QString &peerJid);
    // Renders a fetched message for display, nothing stored or handed on.
    void renderFetchedMessage(MessageData &message);
    // Turns a recalled message into its recall notice.
    void makeRecallNotice(MessageData &message);

    // The roaming-history page of onReceivedServerMessage.
    void storeHistoryPage(bool bSucced, const QString &strSessionId, const QString &strFromClass,
                          const QList<ServerMessageData> &page);
    // The page's rows back to its requester (4531; the agent plug-in's for
    // an agent session).
    void sendHistoryPageResult(bool bSucced, const QString &strSessionId, const QString &strFromClass,
                               const QList<DBMessageSave> &rows);
    // What a rendered history item's display type asks for (pictures,
    // media downloads, file-receive states); false when the item is not
    // stored and only noted as deleted locally. stored: the conversation
    // holds a row under the item's number already.
    bool handleHistoryType(MessageData &message, const QString &strSessionId, bool stored);
    // What the chat window gets for a roamed item that did not convert: its
    // place in the conversation and the format-error summary.
    static MessageData malformedServerMessage(const ServerMessageData &item);
    // The service-message states of a status reply.
    void updateServiceStatuses(const QString &strSessionId, const QList<ServerMessageData> &page);
    // While a message is rendered for display only (a roamed page, fetched
    // records) the kind renderers store nothing themselves.
    bool m_renderOnly = false;
    // While a roamed page is rendered: the page announces the pictures of
    // its texts, to the view of its session, not the text renderer.
    bool m_renderingHistoryPage = false;
    // The chat HTML of a text body (mobile texts escaped, other HTML
    // sanitised); convertPeerText wraps a peer's mobile text into a paragraph.
    static void formatTextBody(MessageData &message, bool own, bool convertPeerText);

    void addLocalRegions(const QString &sessionKey, const QList<SeqRange> &regions,
                         QList<SeqRange> MessageSessionData::*list);
    // The rest of handleOutMessage for a JSON body.
    void handleJsonBodyMessage(MessageData &message);
    void handleOfflineFileReceived(MessageData &message);
    // The "CancelOnlinefile" notice: receipted and passed to the conversation view.
    void handleOnlineFileCancel(MessageData &message, const QDomElement &root);
    // Entry line of a kind handler that renders nothing yet.
    ContentReadStatus logKindHandlerEntry(const char *handler, const MessageData &message);
};

#endif
