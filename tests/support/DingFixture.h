#ifndef PARLIX_TESTS_DINGFIXTURE_H
#define PARLIX_TESTS_DINGFIXTURE_H

#include "common/UserSettings.h"
#include "core/DingMsgData.h"
#include "core/DingReplyData.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestStore.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the urgent-message tests share: a store of the signed-in user
// "alice" with both databases open, user settings whose message-file folder
// lies in the store's temporary folder, and a receiver that records every
// event with the urgent-message layouts and keeps copies of the urgent
// messages that travel in events 4810.
class DingFixture
{
public:
    static inline const QString kMe = QStringLiteral("alice@im.example.invalid");
    static inline const QString kBob = QStringLiteral("bob@im.example.invalid");
    static inline const QString kCarol = QStringLiteral("carol@im.example.invalid");

    DingFixture();
    ~DingFixture();

    bool isValid() const { return m_valid; }
    TestStore &store() { return m_store; }
    // The user's audio folder, with a trailing "/".
    QString audioFolder() const;
    // Closes and opens both databases again.
    bool reopen();

    // Delivers the events posted so far.
    void deliver();
    // The recorded payload texts of one message id, in order.
    QStringList payloads(int msgId) const;
    // "<msgId>><receiver id>" of every recorded event, in order.
    QStringList traffic() const;
    // Delivers, then forgets everything recorded.
    void clear();

    RecordingReceiver &receiver() { return *m_receiver; }
    // Copies of the urgent messages posted with 4810, in order.
    const QList<DingMsgData> &postedDingMsgs() const;

    // An urgent message with its session id, sequences and unacknowledged
    // users, received from bob (or created by the user).
    static DingMsgData ding(const QString &sessionId, qint64 readSeq = 0, qint64 maxSeq = 0,
                            const QStringList &unAck = QStringList(), bool received = true);
    static DingAudioData audio(const QString &id, const QString &name);
    static DingReplyData reply(const QString &sessionId, qint64 seq, const QString &fromJid);

private:
    TestStore m_store;
    UserSettings m_settings;
    RecordingReceiver *m_receiver = nullptr;
    bool m_valid = false;
};

#endif
