// Synchronisation figures: the server's session list of 500 sessions
// (event 4532) sent to the plug-in's endpoint against a store that holds
// their records and rows, one session owing read receipts for a pending
// range of 50,000 sequences; then the same list again. Beside it, plain
// sqlite3 loops do the same store work on a copy of the same file: once
// with one range query for the pending range, once with one query per
// sequence number. Last, the receipt regions of the pending range alone,
// by range queries and by one lookup per number.
#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "chat/ChatDataMgr.h"
#include "chat/LatestContactSync.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/LoginUserInfo.h"
#include "common/UserSettings.h"
#include "core/DBMessageSave.h"
#include "core/MessageSessionData.h"
#include "core/MySessionData.h"
#include "store/DBLatestFriend.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/DBSession.h"
#include "store/DBUnreadSession.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Session numbers are padded to three digits, so up to 1000 sessions keep names of equal length.
constexpr int kSessions = 500;
constexpr qint64 kPending = 50000;
// The big session: read on the server up to kServerRead, here up to
// kServerRead + kPending, messages up to kBigMax.
constexpr qint64 kServerRead = 100;
// Comes to 50,200: 1 to 100 read on both sides, 101 to 50,100 read only here, and the last 100
// unread.
constexpr qint64 kBigMax = kServerRead + kPending + 100;
// The other sessions: kSmallMax messages, the last kSmallRows stored, read
// here up to kSmallMax - 5 and on the server up to kSmallMax - 10.
constexpr qint64 kSmallMax = 100;
// With these values sequences 61 to 100 are stored, and 91 to 95 are read here but not on the
// server, so each small session owes five receipts.
constexpr qint64 kSmallRows = 40;
// The pending range 101 to 50,100 holds 500 multiples of 100, hence 500 burn messages. In a small
// session only sequence 100 is flagged, which lies above what was read.
constexpr qint64 kBurnEvery = 100;
constexpr int kUnreadStored = 50;
constexpr int kFillPage = 10000;
constexpr int kSessionList = 4532;
const char kUser[] = "alice";
const char kDomain[] = "im.example.invalid";
const char kAccount[] = "sync";
const QString kSender = QStringLiteral("{5EE3221F-AC38-4b54-9DDF-83773A91981B}");

QString ownJid()
{
    return QLatin1String(kUser) + QLatin1Char('@') + QLatin1String(kDomain);
}

QString sessionOf(int n)
{
    return QStringLiteral("alice_peer%1").arg(n, 3, 10, QLatin1Char('0'));
}

QString peerOf(int n)
{
    return QStringLiteral("peer%1@%2").arg(n, 3, 10, QLatin1Char('0')).arg(QLatin1String(kDomain));
}

// Session 0 is the big one; fillStore, sessionList and the plain loop rely on the same choice.
qint64 maxSeqOf(int n)
{
    return n == 0 ? kBigMax : kSmallMax;
}

DBMessageSave storedRow(int n, qint64 seq)
{
    DBMessageSave row;
    row.id = QStringLiteral("r%1-%2").arg(n).arg(seq);
    row.jid = ownJid();
    // Own address followed directly by the peer's: the key under which the plain statements and
    // the burn flag lookups find the rows of a conversation.
    row.unique_jid = ownJid() + peerOf(n);
    row.message_flag = QStringLiteral("F");
    row.content = QStringLiteral("<p><span>message %1</span></p>").arg(seq);
    row.true_content = QStringLiteral("message %1").arg(seq);
    row.sender = QStringLiteral("Peer");
    row.senderJid = peerOf(n);
    row.time = QStringLiteral("2024-05-06 08:00:00");
    row.ztime = QStringLiteral("2024-05-06 08:00:00.000");
    row.messageid = QStringLiteral("m%1-%2").arg(n).arg(seq);
    row.sequenceId = QString::number(seq);
    row.setBurn(seq % kBurnEvery == 0);
    return row;
}

// Stores for each session its read regions, a recent contact and its rows, then marks the first
// kUnreadStored sessions as unread. Rows are saved in pages that run across session borders:
// 70,160 rows make seven full pages and one of 160.
void fillStore()
{
    QList<DBMessageSave> page;
    auto flush = [&page]() {
        DBMessage::saveMessage(ownJid(), page);
        page.clear();
    };
    for (int n = 0; n < kSessions; ++n) {
        MessageSessionData session;
        session.sessionId = sessionOf(n);
        session.maxSeq = maxSeqOf(n);
        // The gap between the two regions is what the synchronisation has to report: 101 to 50,100
        // for session 0 and 91 to 95 for the others.
        session.localRead = {SeqRange(1, n == 0 ? kServerRead + kPending : kSmallMax - 5)};
        session.serverRead = {SeqRange(1, n == 0 ? kServerRead : kSmallMax - 10)};
        DBSession::saveSession(session);
        // The contact has to exist beforehand, because the plain loop only updates contacts and
        // would otherwise change no row.
        DBLatestFriend::saveLatestFriendMessage(peerOf(n), QStringLiteral("Peer"), QString(), QStringLiteral("before"),
                                                QStringLiteral("2024-05-06 07:00:00.000"), false, QString());
        const qint64 first = n == 0 ? 1 : kSmallMax - kSmallRows + 1;
        for (qint64 seq = first; seq <= maxSeqOf(n); ++seq) {
            page.append(storedRow(n, seq));
            if (page.size() == kFillPage)
                flush();
        }
    }
    // Saves the last page, which the loop leaves behind when it is not full.
    flush();
    QList<QString> unread;
    for (int n = 0; n < kUnreadStored; ++n)
        unread.append(sessionOf(n));
    DBUnreadSession::saveUnreadSessions(unread);
}

// The list the server sends: the same read regions as stored on the
// server side (so every session owes receipts for what was read here),
// two deleted messages and one recalled message per session.
QList<MySessionData> sessionList()
{
    QList<MySessionData> items;
    for (int n = 0; n < kSessions; ++n) {
        const qint64 maxSeq = maxSeqOf(n);
        MySessionData item;
        item.sessionId = sessionOf(n);
        item.maxSeq = maxSeq;
        item.startSeq = 1;
        item.endSeq = maxSeq;
        item.readRegion = QStringLiteral("1-%1").arg(n == 0 ? kServerRead : kSmallMax - 10);
        // Counted back from the end so that the numbers hit stored rows: a small session deletes
        // 70 and 71 and recalls 80, all within 61 to 100. In the big session they are 50,170,
        // 50,171 and 50,180, above the pending range, so the burn count is unaffected.
        item.deleteRegion = QStringLiteral("%1-%2").arg(maxSeq - 30).arg(maxSeq - 29);
        item.recallRegion = QString::number(maxSeq - 20);
        ServerMessageData last;
        last.sid = item.sessionId;
        last.ctr = QStringLiteral("peer%1").arg(n, 3, 10, QLatin1Char('0'));
        last.ctrNn = QStringLiteral("Peer");
        last.seq = maxSeq;
        last.mid = QStringLiteral("m%1-%2").arg(n).arg(maxSeq);
        last.subtp = 1;
        last.bd = QStringLiteral("the last message of session %1").arg(n);
        last.ct = 1714979289000;
        item.lastMessage = last;
        items.append(item);
    }
    return items;
}

// Takes what the plug-in sends; queries stay unanswered.
class Receiver : public QObject
{
protected:
    void customEvent(QEvent *) override {}
};

// Delivers the list as one synchronous event and returns the milliseconds its handling took.
double syncThroughEndpoint(const QList<MySessionData> &items)
{
    auto event = std::make_unique<BaseEvent>(kSessionList, QByteArray(), QString(), kSender, QList<qint64>(), true,
                                             false);
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << event->ownCopy(items);
    event->setPayload(payload);
    QElapsedTimer clock;
    // Started after the payload is built, so copying and serialising the list is not counted.
    clock.start();
    // sendEvent returns once the event is handled and does not take ownership, so the unique_ptr
    // may keep the event; postEvent would have taken it over.
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), event.get());
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    // Work that the handler only posted runs here, after the time was taken. It is not part of the
    // figure, but it is out of the way before the next measurement.
    QCoreApplication::sendPostedEvents();
    return ms;
}

// One prepared statement of the plain loop.
class Statement
{
public:
    // The object owns the statement and finalizes it in the destructor, so it must be gone before
    // the connection is closed.
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement &text(int index, const std::string &value)
    {
        // Callers pass temporaries such as utf8(...), which are gone before the statement is
        // stepped, so SQLite has to take its own copy.
        sqlite3_bind_text(m_stmt, index, value.data(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &number(int index, qint64 value)
    {
        sqlite3_bind_int64(m_stmt, index, value);
        return *this;
    }
    // True only while there is a row; both the normal end and an error give false.
    bool step() { return sqlite3_step(m_stmt) == SQLITE_ROW; }
    qint64 column(int index) { return sqlite3_column_int64(m_stmt, index); }
    std::string columnText(int index)
    {
        // SQLite returns a null pointer for a NULL column, which becomes an empty string here.
        // Otherwise the text is copied, so it stays valid after the next step or reset.
        const unsigned char *value = sqlite3_column_text(m_stmt, index);
        return value ? reinterpret_cast<const char *>(value) : std::string();
    }
    // Steps to the end, dropping any rows, and resets the statement so that it can be bound again
    // for the next session.
    void run()
    {
        while (step()) {
        }
        reset();
    }
    void reset() { sqlite3_reset(m_stmt); }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The store work of one synchronisation as plain statements: the session
// row read and written back, the last message's read state, the recent
// contact, the deleted rows, the recalled row, the burn flags of the
// pending numbers and the unread table rewritten in one transaction.
double plainLoopMs(const QString &path, const QList<MySessionData> &items, bool perSequence, qint64 *burned)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return -1;
    // Set on this connection only; SQLite then does not wait for the disk at each commit.
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    double ms = 0;
    {
        // The statements live in an inner block so that they are finalized before sqlite3_close,
        // which refuses to close a connection that still has open ones.
        Statement selectSession(db, "SELECT localRead, serverRead, localDelete, serverDelete, recall FROM "
                                    "message_session WHERE sessionId = ?");
        Statement updateSession(db, "UPDATE message_session SET localDelete = ?, serverDelete = ?, localRead = ?, "
                                    "serverRead = ?, recall = ?, maxSeq = ? WHERE sessionId = ?");
        Statement readState(db, "SELECT readed FROM msgrecord WHERE unique_jid = ? AND sequenceId = ?");
        Statement contact(db, "UPDATE latestfriendnew SET lastcontent = ?, time = ?, issystemnotice = 0, "
                              "isLocalSession = 1 WHERE jid = ?");
        Statement deleteRows(db, "DELETE FROM msgrecord WHERE unique_jid = ? AND sequenceId >= ? AND sequenceId <= ?");
        Statement sender(db, "SELECT sender, senderJid FROM msgrecord WHERE unique_jid = ? AND sequenceId >= ? AND "
                             "sequenceId <= ? ORDER BY sequenceId");
        Statement recall(db, "UPDATE msgrecord SET content = ?, message_type = 41 WHERE unique_jid = ? AND "
                             "sequenceId = ?");
        Statement burnRange(db, "SELECT sequenceId, burnFlag FROM msgrecord WHERE unique_jid = ? AND sequenceId >= ? "
                                "AND sequenceId <= ? ORDER BY sequenceId, rowid");
        Statement burnOne(db, "SELECT burnFlag FROM msgrecord WHERE unique_jid = ? AND sequenceId = ?");
        Statement selectUnread(db, "SELECT sessionId FROM message_unread_session");
        Statement clearUnread(db, "DELETE FROM message_unread_session");
        Statement insertUnread(db, "INSERT OR IGNORE INTO message_unread_session (sessionId) VALUES (?)");

        QElapsedTimer clock;
        // The statements are already prepared here, so the loop is timed without their
        // compilation.
        clock.start();
        // The rows are dropped: only the cost of reading the old list counts, as the table is
        // rewritten from the items below.
        selectUnread.run();
        std::vector<std::string> unread;
        for (int n = 0; n < items.size(); ++n) {
            const MySessionData &item = items.at(n);
            const std::string id = utf8(item.sessionId);
            // The peer is taken from the position in the list, so items must keep the order in
            // which sessionList builds them.
            const std::string key = utf8(ownJid() + peerOf(n));
            selectSession.text(1, id);
            // Stays empty if the session has no row; the pending range below is then empty too.
            std::string localRead;
            if (selectSession.step())
                localRead = selectSession.columnText(0);
            // A statement that has returned a row cannot be bound again until it is reset.
            selectSession.reset();
            readState.text(1, key).number(2, item.maxSeq).run();
            contact.text(1, utf8(item.lastMessage.bd)).text(2, "2024-05-06 09:08:09.000").text(3, utf8(peerOf(n))).run();
            const SeqRange deleted(item.deleteRegion);
            deleteRows.text(1, key).number(2, deleted.start()).number(3, deleted.end()).run();
            const qint64 recalled = item.recallRegion.toLongLong();
            // The recalled message is a range of one number, so both bounds are the same.
            sender.text(1, key).number(2, recalled).number(3, recalled);
            if (sender.step()) {
                // The sender's name is copied into the notice before the reset, after which the
                // column values are no longer valid.
                const std::string notice = "\"" + sender.columnText(0) + "\"recallOneMsg";
                sender.reset();
                recall.text(1, notice).text(2, key).number(3, recalled).run();
            }
            // Also covers the case without a row; after the reset inside the branch this second
            // one changes nothing.
            sender.reset();
            // Read here above the server's read range.
            const qint64 first = SeqRange(item.readRegion).end() + 1;
            const QList<SeqRange> read = parseSeqRegions(QString::fromStdString(localRead));
            // No stored region gives 0, which lies below first, so neither variant below finds
            // anything to count. Session 0 gets the range 101 to 50,100 and a small session 91 to
            // 95.
            const qint64 last = read.isEmpty() ? 0 : read.last().end();
            if (perSequence) {
                // One query per number adds up to 50,000 for session 0 and 5 for each of the 499
                // others, 52,495 in all, against one range query per session in the other branch.
                for (qint64 seq = first; seq <= last; ++seq) {
                    burnOne.text(1, key).number(2, seq);
                    if (burnOne.step() && burnOne.columnText(0) == "T")
                        ++*burned;
                    burnOne.reset();
                }
            } else {
                burnRange.text(1, key).number(2, first).number(3, last);
                // Rows with the same sequence number come one after another, and only the first of
                // them is judged, since the other variant also looks at a single row per number.
                // The start value -1 matches no number in the range.
                qint64 previous = -1;
                while (burnRange.step()) {
                    const qint64 seq = burnRange.column(0);
                    if (seq != previous && burnRange.columnText(1) == "T")
                        ++*burned;
                    previous = seq;
                }
                burnRange.reset();
            }
            // The read regions go back as they were read and the server's regions are taken from
            // the item; localDelete is written as empty text.
            updateSession.text(1, "").text(2, utf8(item.deleteRegion)).text(3, localRead).text(4, utf8(item.readRegion))
                .text(5, utf8(item.recallRegion)).number(6, item.maxSeq).text(7, id).run();
            unread.push_back(id);
        }
        // One transaction for the delete and the 500 inserts; outside it each statement would
        // commit on its own, as the per-session writes above do.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        clearUnread.run();
        for (const std::string &id : unread)
            insertUnread.text(1, id).run();
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Taken after the commit, so writing the unread table is included.
        ms = double(clock.nsecsElapsed()) / 1e6;
    }
    sqlite3_close(db);
    return ms;
}

QString accountFile(const QString &dataFolder, const QString &account)
{
    return dataFolder + QLatin1Char('/') + account + QStringLiteral("/localData.db");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    LoginUserInfo login;
    login.setUserId(QLatin1String(kUser));
    login.setDomain(QLatin1String(kDomain));
    CommonData context;
    context.setLoginUserInfo(&login);
    SessionManager sessions;
    context.setSessionManager(&sessions);
    UserSettings settings;
    // The context is given pointers to objects local to main, which therefore have to outlive the
    // measurements.
    CommonFun::setCommonData(&context);
    QTemporaryDir dir;
    const QString dataFolder = dir.path();
    settings.userConfigPath = dataFolder + QStringLiteral("/newConfig.ini");
    context.setUserSettings(&settings);
    // Written to a settings file in the temporary folder before the first list is sent, so both
    // synchronisations run with the same setting.
    CommonFun::writeIniValue(settings.userConfigPath, LatestContactSync::kLoadAllKey, LatestContactSync::kLoadAllValue);

    QElapsedTimer clock;
    clock.start();
    if (!DBManager::openLocalDatabase(QLatin1String(kAccount), dataFolder, true)
        || !DBManager::openAgentDatabase(QLatin1String(kAccount), dataFolder))
        return 1;
    fillStore();
    // Closed before copying, so the copies are not taken while this connection has the file open.
    DBManager::closeLocalDatabase();
    // Two copies for the plain loops.
    for (const char *copy : {"plain-range", "plain-each"}) {
        QDir(dataFolder).mkpath(QLatin1String(copy));
        if (!QFile::copy(accountFile(dataFolder, QLatin1String(kAccount)), accountFile(dataFolder, QLatin1String(copy))))
            return 1;
    }
    // 50,200 rows of the big session and 499 times 40 of the others make 70,160.
    const qint64 rows = kBigMax + qint64(kSessions - 1) * kSmallRows;
    std::printf("filled %d sessions and %lld rows in %.0f ms\n", kSessions, static_cast<long long>(rows),
                double(clock.elapsed()));

    if (!DBManager::openLocalDatabase(QLatin1String(kAccount), dataFolder, false))
        return 1;
    Receiver receiver;
    ParlixMessageProcess::instance()->setReceiver(&receiver);
    const QList<MySessionData> items = sessionList();
    const double firstMs = syncThroughEndpoint(items);
    // The store now holds what the first run left behind, so this is the cost of a list that was
    // already processed once.
    const double againMs = syncThroughEndpoint(items);

    // The receipt regions of the pending range alone.
    const QList<SeqRange> pending{SeqRange(kServerRead + 1, kServerRead + kPending)};
    clock.restart();
    const QList<SeqRange> kept = ChatDataMgr::instance()->getReceiptRegions(sessionOf(0), pending);
    const double regionsMs = double(clock.nsecsElapsed()) / 1e6;
    const QString key = ownJid() + peerOf(0);
    QList<qint64> each;
    clock.restart();
    for (qint64 seq = pending.first().start(); seq <= pending.first().end(); ++seq) {
        // Only numbers without the burn flag are kept. With the flags set by fillStore that leaves
        // 49,500 numbers, which fall into 500 regions: 101-199, 201-299 and so on up to
        // 50,001-50,099.
        if (!DBMessage::getMessageBurnFlag(key, QString::number(seq)))
            each.append(seq);
    }
    const double lookupsMs = double(clock.nsecsElapsed()) / 1e6;
    // Checks the range queries against the single lookups: both ways must lead to the same
    // regions.
    const bool same = seqListToRegions(each) == kept;
    ParlixMessageProcess::instance()->setReceiver(nullptr);
    DBManager::closeLocalDatabase();
    DBManager::closeAgentDatabase();

    qint64 burnedRange = 0;
    qint64 burnedEach = 0;
    // The two loops do the same work on equal copies and differ only in how they read the burn
    // flags, so their counts can be compared.
    const double rangeMs = plainLoopMs(accountFile(dataFolder, QStringLiteral("plain-range")), items, false, &burnedRange);
    const double eachMs = plainLoopMs(accountFile(dataFolder, QStringLiteral("plain-each")), items, true, &burnedEach);
    // A negative time means that the copy could not be opened.
    if (rangeMs < 0 || eachMs < 0)
        return 1;

    std::printf("session list of %d sessions, one with %lld pending read sequences (%lld burned)\n", kSessions,
                static_cast<long long>(kPending), static_cast<long long>(burnedRange));
    std::printf("%-48s %10s\n", "", "ms");
    std::printf("%-48s %10.1f\n", "synchronisation through the endpoint", firstMs);
    std::printf("%-48s %10.1f\n", "the same list again", againMs);
    std::printf("%-48s %10.1f\n", "plain sqlite3, range queries", rangeMs);
    std::printf("%-48s %10.1f\n", "plain sqlite3, one query per sequence", eachMs);
    std::printf("%-48s %10.1f\n", "receipt regions of the pending range", regionsMs);
    std::printf("%-48s %10.1f\n", "the same by one lookup per sequence", lookupsMs);
    std::printf("ratio endpoint / plain range loop: %.2f; regions agree: %s (%d ranges)\n", firstMs / rangeMs,
                same ? "yes" : "no", kept.size());
    // The exit code reflects only whether the results agree, that is the regions and the two burn
    // counts; slow timings do not fail the bench.
    return same && burnedRange == burnedEach ? 0 : 1;
}
