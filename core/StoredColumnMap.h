#ifndef PARLIX_STOREDCOLUMNMAP_H
#define PARLIX_STOREDCOLUMNMAP_H

#include <QString>

class DBMessageSave;

// The four message-table columns whose meaning depends on message_type, as
// texts: what a row writes into them and how a read row puts them back.
struct StoredTypedColumns
{
    QString extension1;
    QString extension2;
    QString extension3;
    QString videoRotate;
};

// Per-type binding of extension1 to extension3 and videoRotate to the
// fields of DBMessageSave. The write and read tables differ on purpose for
// some types (the read side skips some columns).
class StoredColumnMap
{
public:
    StoredColumnMap() = delete;

    // The column texts a row of its message_type writes.
    static StoredTypedColumns columnsForWrite(const DBMessageSave &row);
    // Puts read column texts back into the fields of the row's message_type
    // (message_type must be set first).
    static void applyRead(DBMessageSave &row, const StoredTypedColumns &columns);
    // An empty ztime column read back: the time column with ".000".
    static QString ztimeFromTime(const QString &time);
};

#endif
