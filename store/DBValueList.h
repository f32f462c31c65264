#ifndef PARLIX_STORE_DBVALUELIST_H
#define PARLIX_STORE_DBVALUELIST_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Lists of values in "IN (...)" and "NOT IN (...)" conditions: one bound "?"
// per value, never the values joined into the SQL text.
//
// SQLite takes at most kMaxBoundValues values in one statement. A read that
// must stay one statement (a page of a list) fails cleanly beyond that; a
// write over a long list runs one statement per chunk of kChunkSize values,
// all chunks inside one transaction.
class DBValueList
{
public:
    // SQLite's limit on the values of one statement.
    static constexpr int kMaxBoundValues = 32766;
    // Values per statement in chunked writes.
    static constexpr int kChunkSize = 500;

    DBValueList() = delete;

    // "?, ?, ?" with count placeholders; the empty text for 0.
    static QString placeholders(int count);
    // The texts as bound values, in order.
    static QVariantList values(const QStringList &texts);
    // The texts in pieces of at most size (size >= 1), in order.
    static QList<QStringList> chunks(const QStringList &texts, int size = kChunkSize);
};

#endif
