#ifndef PARLIX_DINGMSGNOTICE_H
#define PARLIX_DINGMSGNOTICE_H

#include <QList>
#include <QMap>
#include <QString>

class DingAudioData;
class DingMsgData;
class DingReplyData;
class MessageData;

// The urgent-message events of the other plug-ins: urgent messages, their
// replies, acknowledgements and read positions. Keeps the dingmsginfo table
// and the cache of DingMsgManager in step, counts the received urgent
// messages the user has not acknowledged, starts the audio downloads and
// passes each result on to the conversation window and the urgent-message
// plug-in. An urgent message that is neither cached nor stored is reported
// to the server side (event 4808) instead. One object, created on first use;
// used on the host's event thread only.
class DingMsgNotice
{
public:
    static DingMsgNotice *instance();
    // Puts another object (a test's recorder) in place of the built-in one;
    // nullptr brings the built-in one back.
    static void setInstance(DingMsgNotice *replacement);

    DingMsgNotice();
    virtual ~DingMsgNotice();

    // nType of event 4810.
    static constexpr int kOneDingMsg = 0;     // one urgent message, new or changed
    static constexpr int kDingMsgBatch = 1;   // a synchronisation batch
    // Kind passed on for a second delivery of a received urgent message.
    static constexpr int kReceivedAgain = 2;
    // nType of event 4812.
    static constexpr int kNewReply = 0;       // one new reply
    static constexpr int kReplyPage = 1;      // pages of replies
    static constexpr int kReplyPageMore = 2;

    // Event 4810: every urgent message travels in a QList<DingMsgData>.
    virtual void notifyDingMsg(bool bSuccess, int nType, const QList<DingMsgData> *list);
    // One urgent message (the list holds exactly one record).
    virtual void notifyDingMsgSession(bool bSuccess, int nType, const QList<DingMsgData> *list);
    // A batch of urgent messages.
    virtual void notifyDingMsgSessions(bool bSuccess, int nType, const QList<DingMsgData> *list);
    // Event 4814: the user jid acknowledged (bConfirm) the urgent message.
    virtual void notifyDingConfirm(const QString &sessionId, const QString &jid, bool bConfirm, const QString &time);
    // Event 4816: read positions by session id.
    virtual void notifyDingReadSequence(const QMap<QString, qint64> &readSeqs);
    // Event 4812: replies; nExtra1 and nExtra2 are passed on as they are.
    virtual void notifyDingReply(bool bSuccess, int nType, int nLastSeq, int nExtra1, int nExtra2,
                                 const QList<DingReplyData> *list);

    // Hands the message straight to the agent plug-in as event 4248.
    static void postMessageToNotifier(const MessageData &message);

    int unAckDingCount() const { return m_nUnAckDingCount; }
    bool isUnAckDingCountLoaded() const { return m_bUnAckDingCountLoaded; }

private:
    void loadUnAckDingCount();
    void reloadUnAckDingCount();
    // An urgent message that is known already: keeps the stored read
    // position when it is ahead, follows the user's acknowledgement and
    // updates the row. True when it brings new replies.
    bool updateKnownDingMsg(DingMsgData &incoming, const DingMsgData &known);
    // An urgent message seen for the first time: counts, stores it and
    // fetches its audio. True when it brings unread replies.
    bool saveNewDingMsg(const DingMsgData &incoming);
    // Starts the download of an audio attachment that is not on disk yet.
    void checkDingAudio(const QString &sessionId, const QString &sequenceId, const DingAudioData &audio);

    // Received urgent messages the user has not acknowledged.
    int m_nUnAckDingCount = 0;
    bool m_bUnAckDingCountLoaded = false;
};

#endif
