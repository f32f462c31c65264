/*
 * Generates the benches' starting message store from row numbers alone, so each run begins with
 * the same content, and helps plain sqlite3 loops insert rows of their own. The fill goes page by
 * page through the store's save call, then closes the file and copies it for the second account.
 * For the plain loops, rowTexts converts values up front and bindRow binds pointers into that
 * result, so the texts must stay unchanged until the statement has been stepped.
 */
#include "bench/BenchStore.h"

#include "store/DBManager.h"
#include "store/DBMessage.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>

namespace {
// fill builds full pages only, so kStoredRows has to stay a multiple of this: 100,000 rows make
// ten pages.
constexpr int kFillPage = 10000;
} // namespace

const char BenchStore::kUser[] = "alice";
const char BenchStore::kDomain[] = "im.example.invalid";

QString BenchStore::ownJid()
{
    return QLatin1String(kUser) + QLatin1Char('@') + QLatin1String(kDomain);
}

QString BenchStore::peerOf(int number)
{
    return QStringLiteral("peer%1@%2").arg(number % kConversations).arg(QLatin1String(kDomain));
}

DBMessageSave BenchStore::storedRecord(int number)
{
    // Rows lie 1.5 s apart: row 3 is at 08:00:04.500, which time cuts to 08:00:04 and ztime keeps
    // whole.
    const QDateTime at = QDateTime(QDate(2020, 1, 1), QTime(8, 0)).addMSecs(qint64(number) * 1500);
    DBMessageSave record;
    record.id = QStringLiteral("s%1").arg(number);
    record.jid = ownJid();
    record.unique_jid = ownJid() + peerOf(number);
    record.message_flag = QStringLiteral("F");
    record.content = QStringLiteral("<p><span>message %1 of the conversation</span></p>\n").arg(number);
    record.true_content = QStringLiteral("message %1 of the conversation").arg(number);
    record.senderJid = peerOf(number);
    record.time = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    record.ztime = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    record.messageid = QStringLiteral("s-msg-%1").arg(number);
    // Numbers go round the peers, so row 250 is the third message of peer50: 250 / 100 + 1 = 3.
    record.sequenceId = QString::number(number / kConversations + 1);
    return record;
}

QString BenchStore::accountFile(const QString &dataFolder, const QString &account)
{
    return dataFolder + QLatin1Char('/') + account + QStringLiteral("/localData.db");
}

bool BenchStore::fill(const QString &dataFolder, const QString &base, const QString &plain)
{
    QElapsedTimer clock;
    clock.start();
    if (!DBManager::openLocalDatabase(base, dataFolder, true))
        return false;
    for (int first = 0; first < kStoredRows; first += kFillPage) {
        QList<DBMessageSave> page;
        for (int i = first; i < first + kFillPage; ++i)
            page.append(storedRecord(i));
        DBMessage::saveMessage(ownJid(), page);
    }
    DBManager::closeLocalDatabase();
    // QFile::copy creates no folders, and it fails if the target file already exists.
    QDir(dataFolder).mkpath(plain);
    if (!QFile::copy(accountFile(dataFolder, base), accountFile(dataFolder, plain)))
        return false;
    std::printf("filled %d rows in %d conversations in %.0f ms\n", kStoredRows, kConversations,
                double(clock.elapsed()));
    return true;
}

std::vector<std::vector<std::string>> BenchStore::rowTexts(const std::vector<QVariantList> &rows)
{
    std::vector<std::vector<std::string>> texts;
    texts.reserve(rows.size());
    for (const QVariantList &row : rows) {
        std::vector<std::string> values;
        for (const QVariant &value : row)
            values.push_back(value.toString().toStdString());
        texts.push_back(std::move(values));
    }
    return texts;
}

void BenchStore::bindRow(sqlite3_stmt *insert, const QVariantList &row, const std::vector<std::string> &texts)
{
    for (int i = 0; i < row.size(); ++i) {
        // SQLite counts parameters from 1. A null value that is not an int is bound as empty text,
        // not as NULL.
        if (row.at(i).userType() == QMetaType::Int)
            sqlite3_bind_int(insert, i + 1, row.at(i).toInt());
        else
            sqlite3_bind_text(insert, i + 1, texts[size_t(i)].data(), int(texts[size_t(i)].size()), SQLITE_STATIC);
    }
}
