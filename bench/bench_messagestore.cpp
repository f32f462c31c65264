// Message store figures on a file of 100,000 messages in 100 conversations:
// the batch insert of a roamed page through DBMessage beside a plain sqlite3
// loop inserting the same rows into a copy of the same file, and the pushed
// message path (already-stored test, then the one-record insert); then the
// reads: all pages of the user's messages, one conversation, the count and
// each keyword search.
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kStoredRows = 100000;
constexpr int kConversations = 100;
constexpr int kFillPage = 10000;
constexpr int kRepeats = 3;
constexpr int kPushedMessages = 2000;
const QString kOwn = QStringLiteral("alice@im.example.invalid");
const char kBaseAccount[] = "base";

DBMessageSave makeRecord(const QString &prefix, int number)
{
    const QString peer = QStringLiteral("peer%1@im.example.invalid").arg(number % kConversations);
    const QDateTime at = QDateTime(QDate(2020, 1, 1), QTime(8, 0)).addMSecs(qint64(number) * 1500);
    DBMessageSave record;
    record.id = QStringLiteral("%1%2").arg(prefix).arg(number);
    record.jid = kOwn;
    record.unique_jid = kOwn + peer;
    record.message_flag = QStringLiteral("F");
    record.content = QStringLiteral("<p>message %1 of the conversation, with some ordinary text in it</p>").arg(number);
    record.true_content = QStringLiteral("message %1 of the conversation, with some ordinary text in it").arg(number);
    record.sender = QStringLiteral("Peer %1").arg(number % kConversations);
    record.senderJid = peer;
    record.time = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    record.ztime = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    record.receivetime = record.ztime;
    record.title_color = QStringLiteral("#336699");
    record.message_type = number % 10 == 0 ? 1 : 0;
    record.fileName = QStringLiteral("report-%1.pdf").arg(number);
    record.fileSize = QString::number(number * 17);
    record.fileId = QStringLiteral("F%1").arg(number);
    record.messageid = QStringLiteral("%1-msg-%2").arg(prefix).arg(number);
    record.readed = number % 2;
    record.sequenceId = QString::number(number / kConversations + 1);
    return record;
}

QList<DBMessageSave> makeRecords(const QString &prefix, int first, int count)
{
    QList<DBMessageSave> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i)
        records.append(makeRecord(prefix, first + i));
    return records;
}

QString accountFile(const QString &dataFolder, const QString &account)
{
    return dataFolder + QLatin1Char('/') + account + QStringLiteral("/localData.db");
}

// A fresh copy of the base file for one run.
bool copyBase(const QString &dataFolder, const QString &account)
{
    QDir(dataFolder).mkpath(account);
    QFile::remove(accountFile(dataFolder, account));
    return QFile::copy(accountFile(dataFolder, QLatin1String(kBaseAccount)), accountFile(dataFolder, account));
}

// The rows as the raw loop binds them: UTF-8 texts and integers, ready made.
struct RawRow
{
    std::vector<std::string> texts; // in insert order, numbers left empty
    int messageType = 0;
    int readed = 0;
};

std::vector<RawRow> rawRows(const QList<DBMessageSave> &records)
{
    std::vector<RawRow> rows;
    rows.reserve(size_t(records.size()));
    for (const DBMessageSave &record : records) {
        const QVariantList values = messageInsertValues(messageRowFromMessage(record, ExtensionRule::Full));
        RawRow row;
        for (const QVariant &value : values)
            row.texts.push_back(value.userType() == QMetaType::Int ? std::string() : value.toString().toStdString());
        row.messageType = record.message_type;
        row.readed = record.readed;
        rows.push_back(std::move(row));
    }
    return rows;
}

double rawInsertMs(const QString &path, const std::vector<RawRow> &rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return -1;
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    const QByteArray sql = messageInsertSql(QStringLiteral("msgrecord")).toUtf8();
    QElapsedTimer clock;
    clock.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr);
    const int typeColumn = int(messageInsertColumns().indexOf(QStringLiteral("message_type")));
    const int readedColumn = int(messageInsertColumns().indexOf(QStringLiteral("readed")));
    for (const RawRow &row : rows) {
        for (int i = 0; i < int(row.texts.size()); ++i) {
            if (i == typeColumn)
                sqlite3_bind_int(insert, i + 1, row.messageType);
            else if (i == readedColumn)
                sqlite3_bind_int(insert, i + 1, row.readed);
            else
                sqlite3_bind_text(insert, i + 1, row.texts[size_t(i)].data(), int(row.texts[size_t(i)].size()),
                                  SQLITE_STATIC);
        }
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::fprintf(stderr, "raw insert failed: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return ms;
}

double storeInsertMs(const QString &dataFolder, const QString &account, const QList<DBMessageSave> &records)
{
    if (!DBManager::openLocalDatabase(account, dataFolder, false))
        return -1;
    QElapsedTimer clock;
    clock.start();
    const bool ok = DBMessage::saveMessage(kOwn, records);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    DBManager::closeLocalDatabase();
    return ok ? ms : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Read>
void timeRead(const char *what, Read read)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 rows = read();
    std::printf("%-52s %9.2f ms %7lld rows\n", what, double(clock.nsecsElapsed()) / 1e6, rows);
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    CommonData context;
    CommonFun::setCommonData(&context);
    QTemporaryDir dir;
    const QString dataFolder = dir.path();

    QElapsedTimer clock;
    clock.start();
    if (!DBManager::openLocalDatabase(QLatin1String(kBaseAccount), dataFolder, true))
        return 1;
    for (int first = 0; first < kStoredRows; first += kFillPage)
        DBMessage::saveMessage(kOwn, makeRecords(QStringLiteral("s"), first, kFillPage));
    DBManager::closeLocalDatabase();
    std::printf("filled %d rows in %d conversations in %.0f ms\n", kStoredRows, kConversations,
                double(clock.elapsed()));

    std::printf("batch insert of roamed rows (median of %d runs, fresh copy of the file each run)\n", kRepeats);
    std::printf("%8s %14s %14s %8s\n", "rows", "DBMessage ms", "sqlite3 ms", "ratio");
    for (int count : {1000, 10000}) {
        const QList<DBMessageSave> records = makeRecords(QStringLiteral("n"), kStoredRows, count);
        const std::vector<RawRow> raw = rawRows(records);
        std::vector<double> store;
        std::vector<double> plain;
        for (int run = 0; run < kRepeats; ++run) {
            if (!copyBase(dataFolder, QStringLiteral("raw")) || !copyBase(dataFolder, QStringLiteral("store")))
                return 1;
            plain.push_back(rawInsertMs(accountFile(dataFolder, QStringLiteral("raw")), raw));
            store.push_back(storeInsertMs(dataFolder, QStringLiteral("store"), records));
        }
        const double storeMs = median(store);
        const double plainMs = median(plain);
        std::printf("%8d %14.2f %14.2f %8.2f\n", count, storeMs, plainMs, storeMs / plainMs);
    }

    // Pushed messages: the intake's test, then the one-record insert.
    if (!copyBase(dataFolder, QStringLiteral("pushed"))
        || !DBManager::openLocalDatabase(QStringLiteral("pushed"), dataFolder, false))
        return 1;
    std::vector<double> micros;
    micros.reserve(kPushedMessages);
    for (int i = 0; i < kPushedMessages; ++i) {
        const DBMessageSave record = makeRecord(QStringLiteral("p"), kStoredRows + i);
        QElapsedTimer one;
        one.start();
        if (!DBMessage::getReadedMessageTime(record.unique_jid, record.messageid, record.message_flag))
            DBMessage::saveMessage(kOwn, record);
        micros.push_back(double(one.nsecsElapsed()) / 1000.0);
    }
    DBManager::closeLocalDatabase();
    std::printf("pushed message (test + insert), %d messages: p50 %.1f us, p99 %.1f us\n", kPushedMessages,
                percentile(micros, 0.50), percentile(micros, 0.99));

    // Reads on the base file.
    if (!DBManager::openLocalDatabase(QLatin1String(kBaseAccount), dataFolder, false))
        return 1;
    const QString peer = QStringLiteral("peer7@im.example.invalid");
    QStringList contacts;
    for (int i = 0; i < 10; ++i)
        contacts.append(QStringLiteral("peer%1@im.example.invalid").arg(i));
    std::printf("reads on %d rows\n", kStoredRows);
    timeRead("all pages of the user's messages (getMessagesByJid)", [] {
        qint64 rows = 0;
        for (int offset = 0;; offset += MessageTable::kPageSize) {
            const int page = DBMessage::getMessagesByJid(kOwn, offset).size();
            rows += page;
            if (page < MessageTable::kPageSize)
                return rows;
        }
    });
    timeRead("one conversation (getSessionMessages)", [&] { return qint64(DBMessage::getSessionMessages(kOwn, peer).size()); });
    timeRead("count (getMessageCountByJid)", [] { return DBMessage::getMessageCountByJid(kOwn); });
    const QString keyword = QStringLiteral("message 4242");
    timeRead("searchMessages, whole history", [&] { return qint64(DBMessage::searchMessages(kOwn, keyword, 0).size()); });
    timeRead("searchMessages, three months", [&] { return qint64(DBMessage::searchMessages(kOwn, keyword, 3).size()); });
    timeRead("searchMessagesByFlag", [&] {
        return qint64(DBMessage::searchMessagesByFlag(kOwn, QStringLiteral("F"), keyword, 0).size());
    });
    timeRead("searchSessionMessages", [&] {
        return qint64(DBMessage::searchSessionMessages(kOwn, QStringLiteral("peer42@im.example.invalid"), keyword, 0)
                          .size());
    });
    timeRead("searchContactsMessages, 10 contacts", [&] {
        return qint64(DBMessage::searchContactsMessages(kOwn, contacts, QStringLiteral("conversation"), 0).size());
    });
    DBManager::closeLocalDatabase();
    return 0;
}
