#ifndef PARLIX_TESTS_INTAKESESSION_H
#define PARLIX_TESTS_INTAKESESSION_H

#include "common/UserSettings.h"
#include "core/MessageReceiptData.h"
#include "core/SelfContactData.h"
#include "core/ServerMessageData.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestStore.h"
#include "tests/support/UnreadProbes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class SessionManager;

// A conversation manager whose new-message sound is recorded among the
// events it goes with.
class SoundRecordingChat : public UnreadProbe
{
public:
    QStringList *seen = nullptr;
    void playNewMessageSound() override;
};

// What the intake tests drive through the endpoint on real files: alice
// signed in (TestStore), a session manager, a conversation manager of its
// own (sound recorded, the session list received) and a receiver that
// answers the plug-in's queries and records, in order, what the chat
// window and the server side got: "4248:<id>", "4681:<id>",
// "4596:<kind>:<region>", "4529:<session>", "sound", and the bare id of
// 4522, 4595, 4612, 4615, 4648, 4650 and 4658. The group-chat manager is
// the test's.
class IntakeSession
{
public:
    // The state query before this message (counted from 1) runs interleave.
    static constexpr int kInterleaveBefore = 4;
    static const QString kDomain;
    static const QString kUnreadRequester;

    IntakeSession();
    ~IntakeSession();

    bool isValid() const { return m_valid; }
    TestStore &store() { return *m_store; }
    SoundRecordingChat &chat() { return *m_chat; }
    QStringList seen;
    std::function<void()> interleave;

    // Signs the other account in as the host does: the old file closed,
    // the login changed, the new account's file opened. False when the
    // open failed.
    bool switchTo(const QString &account);
    // The local file of an account of the data folder.
    QString localPathOf(const QString &account) const;
    // Closes the files (so a later reader's view can be checked), then signs
    // alice in again.
    void closeFiles() { m_store->close(); }
    bool reopenAsAlice();
    // Delivers what was posted, lets the save worker commit, delivers again.
    static void settle();

    static MessageReceiptData receiptOf(const QString &sessionId, const QString &reader, const QString &kind,
                                        const QString &region);
    static void postReceipt(const MessageReceiptData &receipt);
    // An unread page (4530 for the requester "ChatDataMgr") posted to the endpoint.
    static void postUnreadPage(const QString &sessionId, const QList<ServerMessageData> &page);
    // The rows of a file, read on a connection of its own:
    // "account:seq:readed:status" per row of msgrecord (the account the row
    // is keyed under), in sequence order.
    static QStringList rowsInFile(const QString &path);

private:
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RecordingReceiver> m_receiver;
    std::unique_ptr<SoundRecordingChat> m_chat;
    UserSettings m_settings;
    SelfContactData m_me;
    int m_stateQueries = 0;
    bool m_valid = false;
};

#endif
