/*
 * Sets up the global state that message intake relies on, with a receiver that answers queries,
 * and logs what reaches it into one ordered list. The constructor publishes pointers to its own
 * members through CommonFun, ChatDataMgr and the store's context, and the destructor takes them
 * back in a fixed order. Tests post receipts and unread pages, call settle() to have them handled
 * and saved, then compare seen or the rows in the database file.
 */
#include "tests/support/IntakeSession.h"

#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/LoginUserInfo.h"
#include "core/FriendData.h"
#include "core/MessageData.h"
#include "store/DBManager.h"
#include "tests/support/EndpointEvents.h"
#include "tests/support/PostedEvents.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/SaveWorker.h"

#include <QDataStream>

const QString IntakeSession::kDomain = QStringLiteral("@im.example.invalid");
const QString IntakeSession::kUnreadRequester = QStringLiteral("ChatDataMgr");

namespace {

const QString kAccount = QStringLiteral("alice");
const QString kBob = QStringLiteral("bob@im.example.invalid");

} // namespace

void SoundRecordingChat::playNewMessageSound()
{
    UnreadProbe::playNewMessageSound();
    // Null until IntakeSession links its own list.
    if (seen)
        *seen << QStringLiteral("sound");
}

IntakeSession::IntakeSession()
    : m_store(std::make_unique<TestStore>(kAccount))
{
    m_valid = m_store->open();
    m_settings.userConfigPath = m_store->accountFolder() + QStringLiteral("/newConfig.ini");
    CommonFun::setUserSettings(&m_settings);
    m_sessions = std::make_unique<SessionManager>();
    m_store->context().data()->setSessionManager(m_sessions.get());
    CommonFun::setUserInfoMap({{kBob, FriendData(kBob)}});
    m_chat = std::make_unique<SoundRecordingChat>();
    m_chat->seen = &seen;
    m_chat->lastSessionReceived() = true;
    ChatDataMgr::setInstance(m_chat.get());
    m_me.jid = kAccount + kDomain;

    m_receiver = std::make_unique<RecordingReceiver>();
    m_receiver->install();
    m_receiver->layouts.insert(4529, QStringLiteral("text &RangeList text"));
    // The counter rises with each 4161 query, and the fourth one runs interleave before it is
    // answered, so a test can change state in the middle of intake. The count is not reset, so
    // this happens once per session at most. interleave is looked up at query time and may be set
    // after construction.
    m_receiver->answers.insert(4161, [this](BaseEvent &event) {
        if (++m_stateQueries == kInterleaveBefore && interleave)
            interleave();
        PushedMessages::answerFlag(event, true);
    });
    m_receiver->answers.insert(4337, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
    m_receiver->answers.insert(4616, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
    // Reads m_me at query time, so after switchTo() the answer names the new account.
    m_receiver->answers.insert(4323, [this](BaseEvent &event) { RecordingReceiver::answerRecord(event, m_me); });
    m_receiver->answers.insert(4157, [](BaseEvent &event) {
        RecordingReceiver::answerRecord(event, FriendData(RecordingReceiver::requestText(event)));
    });
    m_receiver->answers.insert(4257, [](BaseEvent &event) { RecordingReceiver::answerText(event, "summary"); });
    m_receiver->observers.insert(4248, [this](BaseEvent &event) {
        QList<MessageData> handedOn;
        PushedMessages::collectInto(handedOn)(event);
        for (const MessageData &message : qAsConst(handedOn))
            seen << QStringLiteral("4248:") + message.msgId;
    });
    m_receiver->observers.insert(4681, [this](BaseEvent &event) {
        MessageData newest;
        if (PushedMessages::newestOf(event, newest))
            seen << QStringLiteral("4681:") + newest.msgId;
    });
    // The payload carries a record's address instead of its contents; an address that yields no
    // record adds no entry. The two-argument arg() fills both places in one pass, so a place
    // marker inside the kind is not expanded.
    m_receiver->observers.insert(4596, [this](BaseEvent &event) {
        QByteArray payload = event.getPayload();
        QDataStream in(&payload, QIODevice::ReadOnly);
        qint64 address = 0;
        in >> address;
        if (const auto *receipt = BaseEvent::fromAddress<const MessageReceiptData>(address))
            seen << QStringLiteral("4596:%1:%2").arg(receipt->receiptType, receipt->seqRegion);
    });
    m_receiver->observers.insert(4529, [this](BaseEvent &event) {
        seen << QStringLiteral("4529:") + RecordingReceiver::requestText(event);
    });
    // id is captured by value, since the loop variable is gone when the observer runs.
    for (int id : {4522, 4595, 4612, 4615, 4648, 4650, 4658})
        m_receiver->observers.insert(id, [this, id](BaseEvent &) { seen << QString::number(id); });
}

IntakeSession::~IntakeSession()
{
    // The receiver goes first because its callbacks use this object, including m_me, which is
    // declared later and would otherwise be destroyed earlier. The global pointers are cleared
    // before their targets are freed, and the store goes last since its context is needed to
    // detach the session manager.
    m_receiver.reset();
    ChatDataMgr::setInstance(nullptr);
    m_chat.reset();
    CommonFun::setUserInfoMap({});
    CommonFun::setUserSettings(nullptr);
    m_store->context().data()->setSessionManager(nullptr);
    m_sessions.reset();
    m_store.reset();
}

bool IntakeSession::switchTo(const QString &account)
{
    DBManager::closeLocalDatabase();
    m_store->context().loginUser()->setUserId(account);
    m_me.jid = account + kDomain;
    return DBManager::openLocalDatabase(account, m_store->dataFolder(), true);
}

QString IntakeSession::localPathOf(const QString &account) const
{
    return m_store->dataFolder() + QLatin1Char('/') + account + QStringLiteral("/localData.db");
}

bool IntakeSession::reopenAsAlice()
{
    m_store->context().loginUser()->setUserId(kAccount);
    m_me.jid = kAccount + kDomain;
    return m_store->open();
}

void IntakeSession::settle()
{
    // Handlers run by the first pass can queue saves, so the worker is waited for after it; the
    // last pass takes events posted in the meantime.
    PostedEvents::deliver();
    SaveWorker::settle();
    PostedEvents::deliver();
}

MessageReceiptData IntakeSession::receiptOf(const QString &sessionId, const QString &reader, const QString &kind,
                                            const QString &region)
{
    MessageReceiptData receipt;
    receipt.sessionId = sessionId;
    receipt.msgId = reader;
    receipt.fromResource = QStringLiteral("pc");
    receipt.receiptType = kind;
    receipt.seqRegion = region;
    return receipt;
}

void IntakeSession::postReceipt(const MessageReceiptData &receipt)
{
    // The payload holds only an address, so the event has to keep the copy until the loop handles
    // it.
    EndpointEvents::post(4596, [receipt](BaseEvent &e, QDataStream &out) { out << e.ownCopy(receipt); });
}

void IntakeSession::postUnreadPage(const QString &sessionId, const QList<ServerMessageData> &page)
{
    EndpointEvents::post(4530, [sessionId, page](BaseEvent &e, QDataStream &out) {
        out << true << sessionId << kUnreadRequester << e.ownCopy(page);
    });
}

QStringList IntakeSession::rowsInFile(const QString &path)
{
    // A key is own account plus peer, so cutting at the first @ leaves the own name, such as
    // alice. The sequence is cast because as text 10 would sort before 9; rowid settles equal
    // numbers.
    return TestStore::rowsInFile(path, QStringLiteral("SELECT substr(unique_jid, 1, instr(unique_jid, '@') - 1), "
                                                      "sequenceId, readed, msgStatus FROM msgrecord "
                                                      "ORDER BY CAST(sequenceId AS INTEGER), rowid"));
}
