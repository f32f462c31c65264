// The event thread's writes beside the message-save worker's commits: while
// the worker commits a steady stream of pushed messages, rooms are renamed
// through group notice 104 and receipts and deletes are applied. Every write
// is in the files afterwards.
#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "chat/MUParlix.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "core/MessageData.h"
#include "core/MucNoticeData.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/DBMuc.h"
#include "tests/support/EndpointEvents.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RoomTestSetup.h"
#include "tests/support/SaveWorker.h"
#include "tests/support/TestStore.h"

#include <QDataStream>
#include <QSet>
#include <QtTest>

#include <memory>

namespace {

// 24 rounds over 8 rooms rename each room three times, room 0 in rounds 0, 8 and 16, so an older
// name left in the file is noticed.
constexpr int kRooms = 8;
constexpr int kRounds = 24;
// Has to be a multiple of kConversations: the last three indexes 27, 28 and 29 then fall to
// conversations 0, 1 and 2, which the deletes rely on.
constexpr int kPerRound = 30;
constexpr int kConversations = 3;
// An upper limit, not a pause: the wait ends as soon as the round has been handed on.
constexpr int kWaitMs = 20000;
// Chat kind and message type of a group system notice.
constexpr int kRoomChat = 1;
constexpr int kNoticeType = 29;
const QString kRenameCode = QStringLiteral("104");
const QString kNoticeTime = QStringLiteral("2024-05-06 07:08:09");

QString roomJid(int room)
{
    return QStringLiteral("room-%1@c.im.example.invalid").arg(room);
}

QString roomName(int room, int round)
{
    return QStringLiteral("room %1, round %2").arg(room).arg(round);
}

QString peer(int conversation)
{
    return QStringLiteral("peer%1@im.example.invalid").arg(conversation);
}

QString messageId(int round, int index)
{
    return QStringLiteral("r%1m%2").arg(round).arg(index);
}

int conversationOf(int index)
{
    return index % kConversations;
}

// Numbers run on through the rounds and are shared out among the conversations: round 0 gives
// 1-30, round 1 gives 31-60. No number occurs twice, and inside a round a conversation's numbers
// rise in steps of 3.
int sequenceOf(int round, int index)
{
    return round * kPerRound + index + 1;
}

MessageData renameNotice(int room, int round)
{
    MessageData m;
    // There is one notice per round, so the round alone keeps the ids apart.
    m.msgId = QStringLiteral("notice%1").arg(round);
    m.chatKind = kRoomChat;
    m.type = kNoticeType;
    m.time = kNoticeTime;
    m.ztime = kNoticeTime + QStringLiteral(".000");
    // Rises with the round, so a room's later name also has the higher sequence: room 0 gets 1, 9
    // and 17.
    m.sequenceId = QString::number(round + 1);
    m.roomJid = roomJid(room);
    m.peerJid = roomJid(room);
    m.sessionId = QStringLiteral("room-%1").arg(room);
    m.fromJid = RoomIds::kBob;
    m.senderNickName = QStringLiteral("Bob");
    MucNoticeData notice;
    notice.setCode(kRenameCode);
    notice.setSubject(roomName(room, round));
    m.setMucNotice(notice);
    return m;
}

} // namespace

class TestStoreContention : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void eventThreadWritesBesideWorkerCommits();

private:
    bool handedOn(int round) const;
    QString storedColumn(const QString &msgId, const QString &column) const;

    std::unique_ptr<RoomTestSetup> m_setup;
    std::unique_ptr<SessionManager> m_sessions;
    // The 4248 answer appends here throughout the test, and handedOn() reads it to learn when a
    // round has come back from the worker.
    QList<MessageData> m_handedOn;
};

void TestStoreContention::init()
{
    m_setup = std::make_unique<RoomTestSetup>();
    QVERIFY(m_setup->isValid());
    m_setup->acceptPushedRoomMessages();
    m_sessions = std::make_unique<SessionManager>();
    m_setup->store().context().data()->setSessionManager(m_sessions.get());
    m_handedOn.clear();
    RecordingReceiver &receiver = m_setup->receiver();
    receiver.answers.insert(4337, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
    receiver.answers.insert(4248, PushedMessages::collectInto(m_handedOn));
}

// Outstanding saves are finished before the objects they use go away. The session manager and the
// MUParlix instance are then withdrawn while the setup still exists.
void TestStoreContention::cleanup()
{
    RoomTestSetup::settle();
    m_setup->store().context().data()->setSessionManager(nullptr);
    m_sessions.reset();
    MUParlix::setInstance(nullptr);
    m_setup.reset();
}

// True once the ids of the whole round have arrived, in whatever order. Repeats and other ids in
// the list, such as those of notices, make no difference.
bool TestStoreContention::handedOn(int round) const
{
    QSet<QString> ids;
    for (const MessageData &message : m_handedOn)
        ids.insert(message.msgId);
    for (int i = 0; i < kPerRound; ++i) {
        if (!ids.contains(messageId(round, i)))
            return false;
    }
    return true;
}

// The column is pasted into the statement, so it may also be an expression; just the message id is
// bound. With count(*) a deleted message gives 0 instead of no row at all.
QString TestStoreContention::storedColumn(const QString &msgId, const QString &column) const
{
    return TestStore::scalar(DBManager::localDatabase(),
                             QStringLiteral("SELECT %1 FROM msgrecord WHERE messageid = ?").arg(column), {msgId})
        .toString();
}

// Each round gives the worker 30 messages and then writes from this thread. Receipts and deletes
// concern the round before, because they can only change rows that exist; the current round is
// what keeps the worker committing meanwhile.
void TestStoreContention::eventThreadWritesBesideWorkerCommits()
{
    const QString me = m_setup->ownJid();
    for (int room = 0; room < kRooms; ++room) {
        // Round -1 gives a starting name that none of the renames uses, so a lost rename cannot
        // pass for a stored one.
        const MucRoomData record = RoomTestSetup::liveRoom(roomJid(room), roomName(room, -1));
        m_setup->addRoom(record);
        QVERIFY(DBMuc::saveMucRoom(me, record));
    }
    QMap<int, QString> lastName;
    QSet<QString> deleted;
    QSet<QString> read;
    for (int round = 0; round < kRounds; ++round) {
        // The hand-overs of the earlier round show that its rows are stored, so its keys can be
        // read and its messages changed below.
        if (round > 0)
            QTRY_VERIFY_WITH_TIMEOUT(handedOn(round - 1), kWaitMs);
        for (int i = 0; i < kPerRound; ++i) {
            const int conversation = conversationOf(i);
            PushedMessages::post(PushedMessages::text(messageId(round, i), peer(conversation),
                                                      QStringLiteral("alice_peer%1").arg(conversation),
                                                      sequenceOf(round, i)));
        }
        // The endpoint hands the round to the worker, which commits it
        // while the event thread goes on writing below.
        QCoreApplication::sendPostedEvents(ParlixMessageProcess::instance());
        const int room = round % kRooms;
        const MessageData notice = renameNotice(room, round);
        EndpointEvents::deliver(4248, [&notice](BaseEvent &event, QDataStream &out) { out << event.ownCopy(notice); });
        // Replaces the room's earlier entry, so in the end room 0 maps to its name of round 16 and
        // room 7 to that of round 23.
        lastName.insert(room, roomName(room, round));
        if (round == 0)
            continue;
        // The previous round: a read receipt of each conversation's first
        // half, and one deleted message per conversation.
        const int previous = round - 1;
        for (int conversation = 0; conversation < kConversations; ++conversation) {
            // Indexes 0, 1 and 2 belong to conversations 0, 1 and 2, so this row yields the
            // conversation's key. None of the three is ever deleted.
            const QString key = storedColumn(messageId(previous, conversation), QStringLiteral("unique_jid"));
            QVERIFY(!key.isEmpty());
            // The span covers numbers of all three conversations, 1 to 15 for round 0. The key
            // narrows it down: conversation 0 owns 1, 4, 7, 10 and 13 of them.
            DBMessage::updateMessagesReaded(key, sequenceOf(previous, 0), sequenceOf(previous, kPerRound / 2 - 1));
            // For conversation 1 this is 30 - 3 + 1 = 28, and 28 % 3 is 1, so number and key
            // belong together. These indexes lie in the unread half, so no message is both read
            // and deleted.
            const int doomed = kPerRound - kConversations + conversation;
            DBMessage::deleteMessageBySequence(key, QString::number(sequenceOf(previous, doomed)));
            deleted.insert(messageId(previous, doomed));
        }
        for (int i = 0; i < kPerRound / 2; ++i)
            read.insert(messageId(previous, i));
    }
    RoomTestSetup::settle();
    QVERIFY(handedOn(kRounds - 1));

    TestStore &store = m_setup->store();
    // A write that was refused and logged counts as a failure even if the rows look right in the
    // end.
    const QStringList errors = store.log().split(QLatin1Char('\n')).filter(QStringLiteral("[ERROR]"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    store.close();
    QVERIFY(store.open());
    for (auto it = lastName.constBegin(); it != lastName.constEnd(); ++it) {
        QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT roomName FROM mucrecord WHERE roomJid = ?"),
                                   {roomJid(it.key())})
                     .toString(),
                 it.value());
    }
    // 23 of the 24 rounds lose three messages each, so 651 of the 720 have to be left. The last
    // round gets neither receipts nor deletes and has to be complete and unread.
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kPerRound; ++i) {
            const QString id = messageId(round, i);
            const int rows = storedColumn(id, QStringLiteral("count(*)")).toInt();
            QVERIFY2(rows == (deleted.contains(id) ? 0 : 1), qPrintable(id));
            // Compared both ways: the first half must be read, and the rest must not have been
            // marked along with it.
            if (rows == 1)
                QCOMPARE(storedColumn(id, QStringLiteral("readed")) == QLatin1String("1"), read.contains(id));
        }
    }
}

QTEST_MAIN(TestStoreContention)
#include "tst_storecontention.moc"
