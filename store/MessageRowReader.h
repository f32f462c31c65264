#ifndef PARLIX_STORE_MESSAGEROWREADER_H
#define PARLIX_STORE_MESSAGEROWREADER_H

#include "core/DBMessageSave.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVector>

// Reads whole message rows (a select of the shared message column list)
// straight from the connection's SQLite handle: each column of each row
// becomes the same value QtSql's driver would give (text as UTF-16, integers
// as 64-bit numbers, NULL as a null value), without the driver's per-row
// copies. Values are bound as DBAccess binds them (a null text as the empty
// text). The statement is prepared for the call and finalized after it, so
// nothing stays open on the connection. Use it only on the connection's
// thread.
class MessageRowReader
{
public:
    // Appends the rows of sql; false (nothing appended) when the connection
    // is not open or the statement fails. With keyColumn, the value of that
    // column of the last row read is stored in lastKey. Damage that a
    // statement on the database file meets marks the file (StoreDamage);
    // damage met by a statement that names the attached search index is
    // left to the index instead: its reason goes to indexDamage (when
    // given), and the caller drops the index.
    static bool read(const QSqlDatabase &database, const QString &sql, const QVariantList &values,
                     QVector<DBMessageSave> &rows, const QString &keyColumn = QString(), qint64 *lastKey = nullptr,
                     QString *indexDamage = nullptr);
};

#endif
