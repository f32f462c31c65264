// Roaming-history figures: a page of 200 mixed roamed items (event 4530)
// sent to the plug-in's endpoint for a conversation of a store that already
// holds 100,000 rows, rendered, stored and handed back as rows (event 4531);
// beside a plain sqlite3 loop that inserts the same rows into a copy of the
// same file in one transaction, and the same page delivered a second time
// (everything stored already).
#include "bench/BenchStore.h"
#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/LoginUserInfo.h"
#include "common/UserSettings.h"
#include "core/DBMessageSave.h"
#include "core/MessageData.h"
#include "core/ServerMessageData.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/MessageRows.h"
#include "transfer/CMediaMsgMgr.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
constexpr int kPageItems = 200;
constexpr int kRuns = 5;
constexpr int kHistoryPage = 4530;
constexpr int kHistoryRows = 4531;
const char kBaseAccount[] = "base";
const char kPlainAccount[] = "plain";
const QString kSession = QStringLiteral("alice_peer0");
const QString kViewer = QStringLiteral("HistoryView");

// One roamed item of the page; the kinds take turns: JSON text, desktop
// HTML text, mobile text, location, share file, voice, video, a notice
// the page only notes as deleted.
ServerMessageData roamedItem(int run, int number)
{
    const qint64 seq = kStoredRows / kConversations + qint64(run) * kPageItems + number + 1;
    ServerMessageData item;
    item.sid = kSession;
    item.tp = QStringLiteral("1");
    item.ctr = number % 3 == 0 ? QLatin1String(BenchStore::kUser) : QStringLiteral("peer0");
    item.ctrNn = QStringLiteral("Peer Zero");
    item.seq = seq;
    item.mid = QStringLiteral("roam-%1").arg(seq);
    item.ct = QDateTime(QDate(2024, 3, 1), QTime(9, 0)).toMSecsSinceEpoch() + seq * 1000;
    const QString n = QString::number(seq);
    switch (number % 8) {
    case 0:
        item.subtp = 1;
        item.bd = QStringLiteral("roamed text %1 with a link https://example.invalid/%1").arg(n);
        break;
    case 1:
        item.bd = QStringLiteral("<p>desktop <b>text</b> %1</p>").arg(n);
        break;
    case 2:
        item.ctrRsc = QStringLiteral("mobile");
        item.bd = QStringLiteral("mobile text %1 <with> & marks\nsecond line").arg(n);
        break;
    case 3:
        item.bd = QStringLiteral("<Location><address>Street %1</address><latitude>31230416</latitude>"
                                 "<longitude>121473701</longitude></Location>")
                      .arg(n);
        break;
    case 4:
        item.bd = QStringLiteral("<sharefile><filename>f%1.txt</filename><filesize>120</filesize>"
                                 "<url>share-%1</url></sharefile>")
                      .arg(n);
        break;
    case 5:
        item.bd = QStringLiteral("<offlinefile><url>a-%1</url><filename>v%1.amr</filename><filesize>900</filesize>"
                                 "<duration>4</duration></offlinefile>")
                      .arg(n);
        break;
    case 6:
        item.bd = QStringLiteral("<Mediafile><url>v-%1</url><filename>v%1.mp4</filename><filesize>9000</filesize>"
                                 "<picurl>p-%1</picurl><picfilename>p%1.jpg</picfilename></Mediafile>")
                      .arg(n);
        break;
    default:
        item.bd = QStringLiteral("<takeScreen/>");
        break;
    }
    return item;
}

// Media downloads are not part of the figures.
class NoMedia : public CMediaMsgMgr
{
public:
    void downloadMessageMedia(const MessageData &) override {}
    void requestMediaFile(const MessageData &) override {}
};

// Keeps the rows of the last event 4531.
class Receiver : public QObject
{
public:
    QList<DBMessageSave> rows;

protected:
    void customEvent(QEvent *event) override
    {
        auto *base = dynamic_cast<BaseEvent *>(event);
        if (!base || base->getMsgId() != kHistoryRows)
            return;
        QByteArray payload = base->getPayload();
        QDataStream in(&payload, QIODevice::ReadOnly);
        bool ok = false;
        QString session;
        QString requester;
        qint64 address = 0;
        in >> ok >> session >> requester >> address;
        if (const auto *list = BaseEvent::fromAddress<const QList<DBMessageSave>>(address))
            rows = *list;
    }
};

// Sends one page to the endpoint; the milliseconds until it is handled.
double deliverPage(const QList<ServerMessageData> &page)
{
    BaseEvent event(kHistoryPage, QByteArray(), QString(), QStringLiteral("{5EE3221F-AC38-4b54-9DDF-83773A91981B}"),
                    QList<qint64>(), true, false);
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << true << kSession << kViewer << event.ownCopy(page);
    event.setPayload(payload);
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &event);
    return double(clock.nsecsElapsed()) / 1e6;
}

// The plain loop: each run's rows, bound as UTF-8 texts and integers,
// inserted with one prepared statement in one transaction per run, on one
// connection with the store's pragma.
std::vector<double> plainLoopMs(const QString &path, const std::vector<QVariantList> &rows, int runs)
{
    std::vector<double> times;
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return times;
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    const QByteArray sql = messageInsertSql(QStringLiteral("msgrecord")).toUtf8();
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr);
    const std::vector<std::vector<std::string>> texts = BenchStore::rowTexts(rows);
    const size_t perRun = rows.size() / size_t(runs);
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (size_t r = size_t(run) * perRun; r < size_t(run + 1) * perRun; ++r) {
            BenchStore::bindRow(insert, rows[r], texts[r]);
            if (sqlite3_step(insert) != SQLITE_DONE)
                std::fprintf(stderr, "plain insert failed: %s\n", sqlite3_errmsg(db));
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

qint64 rowCount()
{
    QSqlQuery count(DBManager::localDatabase());
    return count.exec(QStringLiteral("SELECT COUNT(*) FROM msgrecord")) && count.next() ? count.value(0).toLongLong()
                                                                                          : -1;
}

} // namespace

int main(int argc, char **argv)
{
    // Rendering reads HTML through the text document, which wants a GUI
    // application; no window is shown.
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
    UserSettings settings;
    settings.msgfilepath = dataFolder;
    settings.readUserSettings(QLatin1String(kBaseAccount));
    context.setUserSettings(&settings);
    SessionManager sessions;
    context.setSessionManager(&sessions);
    NoMedia media;
    CMediaMsgMgr::setInstance(&media);

    // The base file with its 100,000 rows, copied for the plain loop.
    if (!BenchStore::fill(dataFolder, QLatin1String(kBaseAccount), QLatin1String(kPlainAccount)))
        return 1;

    if (!DBManager::openLocalDatabase(QLatin1String(kBaseAccount), dataFolder, false))
        return 1;
    Receiver receiver;
    ParlixMessageProcess::instance()->setReceiver(&receiver);
    std::vector<double> pageMs;
    std::vector<double> againMs;
    std::vector<QVariantList> plainRows;
    int listed = 0;
    for (int run = 0; run < kRuns; ++run) {
        QList<ServerMessageData> page;
        for (int i = 0; i < kPageItems; ++i)
            page.append(roamedItem(run, i));
        pageMs.push_back(deliverPage(page));
        listed = receiver.rows.size();
        for (const DBMessageSave &row : qAsConst(receiver.rows)) {
            DBMessageSave copy = row;
            copy.id = QStringLiteral("plain-") + row.id;
            plainRows.push_back(messageInsertValues(messageRowFromMessage(copy, ExtensionRule::Full)));
        }
        againMs.push_back(deliverPage(page));
    }
    const qint64 stored = rowCount();
    ParlixMessageProcess::instance()->setReceiver(nullptr);
    DBManager::closeLocalDatabase();
    CMediaMsgMgr::setInstance(nullptr);

    // The plain loop writes each run's rows as one transaction too.
    const std::vector<double> plainMs =
        plainLoopMs(BenchStore::accountFile(dataFolder, QLatin1String(kPlainAccount)), plainRows, kRuns);
    if (plainMs.size() != size_t(kRuns))
        return 1;
    const size_t perRun = plainRows.size() / kRuns;

    std::printf("%d roamed pages of %d mixed items (%d rows listed, %d stored each) into %d stored rows "
                "(%lld rows after)\n",
                kRuns, kPageItems, listed, int(perRun), kStoredRows, static_cast<long long>(stored));
    std::printf("%-46s %10s\n", "", "median ms");
    std::printf("%-46s %10.2f\n", "page through the endpoint (render + store)", median(pageMs));
    std::printf("%-46s %10.2f\n", "the same page again (all stored already)", median(againMs));
    std::printf("%-46s %10.2f\n", "plain sqlite3 inserts, one transaction", median(plainMs));
    std::printf("ratio page / plain: %.1f\n", median(pageMs) / median(plainMs));
    return 0;
}
