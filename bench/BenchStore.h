#ifndef PARLIX_BENCH_BENCHSTORE_H
#define PARLIX_BENCH_BENCHSTORE_H

#include "core/DBMessageSave.h"

#include <QString>
#include <QVariantList>

#include <string>
#include <vector>

struct sqlite3_stmt;

// The store the message benches start from: the account "alice" of
// "im.example.invalid" holding kStoredRows rows spread over kConversations
// one-to-one conversations (peerN, N below kConversations; sequence numbers
// 1 to kStoredRows / kConversations each), and what the plain sqlite3 loops
// beside the plug-in's figures need.
class BenchStore
{
public:
    static constexpr int kStoredRows = 100000;
    static constexpr int kConversations = 100;
    static const char kUser[];
    static const char kDomain[];

    static QString ownJid();
    // The peer of the conversation that row or message number belongs to.
    static QString peerOf(int number);
    // Stored row number of the base file.
    static DBMessageSave storedRecord(int number);
    static QString accountFile(const QString &dataFolder, const QString &account);
    // Writes the base file of account base in dataFolder (through DBManager,
    // closed again) and copies it for account plain; prints the fill time.
    // False when either fails.
    static bool fill(const QString &dataFolder, const QString &base, const QString &plain);

    // The insert values of rows (messageInsertValues) as UTF-8 texts, kept
    // while the statement binds them.
    static std::vector<std::vector<std::string>> rowTexts(const std::vector<QVariantList> &rows);
    // Binds one row of values to the insert: integers as integers, the rest
    // as the texts of rowTexts.
    static void bindRow(sqlite3_stmt *insert, const QVariantList &row, const std::vector<std::string> &texts);
};

#endif
