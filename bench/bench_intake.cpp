// Intake figures: a burst of pushed text messages posted to the plug-in's
// endpoint as event 4248 (the state query answered at once, the chat window
// taking the handed-on message) into a message store that already holds
// 100,000 rows, beside a plain sqlite3 loop that inserts the same rows into
// a copy of the same file with one commit per row (the goal), and one with
// one commit per 200 rows (the save worker's largest group; no goal). The
// rows are stored by
// the save worker in groups; a message is handed on once its group is
// committed, so hand-overs come in runs and the time per message (the gap
// to the previous hand-over) is small within a run and long between runs:
// the rate is the figure to compare.
#include "bench/BenchStore.h"
#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/LoginUserInfo.h"
#include "common/MessageConversion.h"
#include "core/MessageData.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/MessageRows.h"
#include "store/ThreadManager.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kStoredRows = BenchStore::kStoredRows;
constexpr int kConversations = BenchStore::kConversations;
constexpr int kPushed = 5000;
constexpr int kStateQuery = 4161;
constexpr int kPushedMessage = 4248;
const char kBaseAccount[] = "base";
const char kPlainAccount[] = "plain";
const char kGroupedAccount[] = "grouped";
// Rows per commit of the grouped plain loop: the save worker's largest group.
constexpr int kGroupedRows = ThreadManager::kGroupLimit;
const QString kSender = QStringLiteral("{00000000-0000-0000-0000-000000000001}");

QString ownJid()
{
    return BenchStore::ownJid();
}

QString peerOf(int number)
{
    return BenchStore::peerOf(number);
}

// A pushed text message (body kind 1) as the delivering plug-in builds it.
MessageData pushedMessage(int number)
{
    const QDateTime at = QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addMSecs(qint64(number) * 700);
    MessageData message;
    message.msgId = QStringLiteral("push-%1").arg(number);
    message.chatKind = 2;
    message.bodyKind = 1;
    message.fromJid = peerOf(number);
    message.peerJid = peerOf(number);
    message.toJid = ownJid();
    message.sessionId = QStringLiteral("alice_peer%1").arg(number % kConversations);
    message.body = QStringLiteral("pushed message %1, an ordinary line of chat text").arg(number);
    message.time = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    message.ztime = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    message.sequenceId = QString::number(kStoredRows / kConversations + number / kConversations + 1);
    return message;
}

// Answers the state query and times every message handed on to the chat
// window.
class Receiver : public QObject
{
public:
    QElapsedTimer clock;
    std::vector<qint64> handedOnAt; // ns since the burst was posted

protected:
    void customEvent(QEvent *event) override
    {
        auto *base = dynamic_cast<BaseEvent *>(event);
        if (!base || base->isAsync())
            return;
        if (base->getMsgId() == kStateQuery) {
            QByteArray answer;
            QDataStream out(&answer, QIODevice::WriteOnly);
            out << true;
            base->setPayload(answer);
        } else if (base->getMsgId() == kPushedMessage) {
            handedOnAt.push_back(clock.nsecsElapsed());
        }
    }
};

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// The plain loop: the rows the intake writes, bound as UTF-8 texts and
// integers, on the store's pragmas; one commit per rowsPerCommit rows (1:
// each insert autocommitted).
double plainLoopMs(const QString &path, const std::vector<QVariantList> &rows, int rowsPerCommit,
                   std::vector<double> &micros)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return -1;
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    const QByteArray sql = messageInsertSql(QStringLiteral("msgrecord")).toUtf8();
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr);
    const std::vector<std::vector<std::string>> texts = BenchStore::rowTexts(rows);
    QElapsedTimer clock;
    clock.start();
    const bool grouped = rowsPerCommit > 1;
    for (size_t r = 0; r < rows.size(); ++r) {
        QElapsedTimer one;
        one.start();
        if (grouped && r % size_t(rowsPerCommit) == 0)
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        BenchStore::bindRow(insert, rows[r], texts[r]);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::fprintf(stderr, "plain insert failed: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(insert);
        if (grouped && ((r + 1) % size_t(rowsPerCommit) == 0 || r + 1 == rows.size()))
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        micros.push_back(double(one.nsecsElapsed()) / 1000.0);
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    // As in the host, a GUI application: rendering and summaries read HTML
    // through the text document. No window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    LoginUserInfo login;
    login.setUserId(QLatin1String(BenchStore::kUser));
    login.setDomain(QLatin1String(BenchStore::kDomain));
    CommonData context;
    context.setLoginUserInfo(&login);
    CommonFun::setCommonData(&context);
    QTemporaryDir dir;
    const QString dataFolder = dir.path();

    // The base file with its 100,000 rows, copied for the plain loop.
    if (!BenchStore::fill(dataFolder, QLatin1String(kBaseAccount), QLatin1String(kPlainAccount)))
        return 1;
    const QString groupedFile = BenchStore::accountFile(dataFolder, QLatin1String(kGroupedAccount));
    if (!QDir().mkpath(QFileInfo(groupedFile).absolutePath())
        || !QFile::copy(BenchStore::accountFile(dataFolder, QLatin1String(kPlainAccount)), groupedFile))
        return 1;

    // The plug-in's run: every message posted at once, then the event loop
    // until the last one has been handed on.
    if (!DBManager::openLocalDatabase(QLatin1String(kBaseAccount), dataFolder, false))
        return 1;
    Receiver receiver;
    ParlixMessageProcess::instance()->setReceiver(&receiver);
    receiver.handedOnAt.reserve(kPushed);
    std::vector<QVariantList> plainRows;
    plainRows.reserve(kPushed);
    receiver.clock.start();
    for (int i = 0; i < kPushed; ++i) {
        const MessageData message = pushedMessage(i);
        auto *event = new BaseEvent(kPushedMessage, QByteArray(), QString(), kSender, QList<qint64>(), true, true);
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << event->ownCopy(message);
        event->setPayload(payload);
        QCoreApplication::postEvent(ParlixMessageProcess::instance(), event);
    }
    const qint64 postedNs = receiver.clock.nsecsElapsed();
    QElapsedTimer deadline;
    deadline.start();
    while (receiver.handedOnAt.size() < size_t(kPushed) && deadline.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    const double intakeMs = double(receiver.clock.nsecsElapsed() - postedNs) / 1e6;
    ParlixMessageProcess::instance()->setReceiver(nullptr);
    QSqlQuery count(DBManager::localDatabase());
    const qint64 stored =
        count.exec(QStringLiteral("SELECT COUNT(*) FROM msgrecord")) && count.next() ? count.value(0).toLongLong() : -1;
    DBManager::closeLocalDatabase();
    if (receiver.handedOnAt.size() != size_t(kPushed)) {
        std::fprintf(stderr, "only %zu of %d messages were handed on\n", receiver.handedOnAt.size(), kPushed);
        return 1;
    }

    // Time per message: from the previous hand-over (the first from the end
    // of posting) to its own.
    std::vector<double> intakeMicros;
    qint64 previous = postedNs;
    for (qint64 at : receiver.handedOnAt) {
        intakeMicros.push_back(double(at - previous) / 1000.0);
        previous = at;
    }

    // The same rows in the plain loop.
    for (int i = 0; i < kPushed; ++i) {
        MessageData message = pushedMessage(i);
        message.content = message.body;
        plainRows.push_back(
            messageInsertValues(messageRowFromMessage(messageDataToMessageSave(message), ExtensionRule::Full)));
    }
    std::vector<double> plainMicros;
    plainMicros.reserve(kPushed);
    const double plainMs =
        plainLoopMs(BenchStore::accountFile(dataFolder, QLatin1String(kPlainAccount)), plainRows, 1, plainMicros);
    std::vector<double> groupedMicros;
    groupedMicros.reserve(kPushed);
    const double groupedMs = plainLoopMs(groupedFile, plainRows, kGroupedRows, groupedMicros);
    if (plainMs < 0 || groupedMs < 0)
        return 1;

    const double intakeRate = kPushed / (intakeMs / 1000.0);
    const double plainRate = kPushed / (plainMs / 1000.0);
    const double groupedRate = kPushed / (groupedMs / 1000.0);
    std::printf("%d pushed text messages into %d stored rows (%lld rows after)\n", kPushed, kStoredRows,
                static_cast<long long>(stored));
    std::printf("%-34s %10s %10s %10s\n", "", "msgs/s", "p50 us", "p99 us");
    std::printf("%-34s %10.0f %10.1f %10.1f\n", "intake through the endpoint", intakeRate,
                percentile(intakeMicros, 0.50), percentile(intakeMicros, 0.99));
    std::printf("%-34s %10.0f %10.1f %10.1f\n", "plain sqlite3, one commit per row", plainRate,
                percentile(plainMicros, 0.50), percentile(plainMicros, 0.99));
    const std::string groupedLabel = "plain sqlite3, one commit per " + std::to_string(kGroupedRows);
    std::printf("%-34s %10.0f %10.1f %10.1f\n", groupedLabel.c_str(), groupedRate, percentile(groupedMicros, 0.50),
                percentile(groupedMicros, 0.99));
    std::printf("ratio intake / plain: %.2f (goal: above 1.00)\n", intakeRate / plainRate);
    std::printf("ratio intake / plain per %d rows: %.2f (no goal)\n", kGroupedRows, intakeRate / groupedRate);
    return 0;
}
