#ifndef PARLIX_STORE_MESSAGEROWS_H
#define PARLIX_STORE_MESSAGEROWS_H

#include "core/DBMessageSave.h"
#include "store/MessageDAO.h"

#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <functional>

class QSqlQuery;
class QSqlRecord;

// Conversions between a stored message's record (DBMessageSave), its flat
// insert row (MessageDAO), a query row and XML elements. The per-type choice
// of the extension columns is StoredColumnMap's; these functions add what
// differs between the store's writers and readers. None of them fails or
// logs: a column that should hold a number and does not reads as 0, a NULL
// column as the empty text or 0.

// Which fields a row writes into extension1 to extension3.
enum class ExtensionRule {
    // Every entry of the write table (the inserts of msgrecord).
    Full,
    // Full, except that types 38 and 39 write no extension2 and types from
    // 48 on (and negative ones) write none of the three. Used by the
    // flattening of a conversation's newest message and by the inserts of
    // the agent store, whose blank columns for 38, 39, 52 and 54 are the
    // same rule (52 and 54 are the only types from 48 on with entries).
    Reduced
};

// The 23 columns of the message table in insert order (also the order of
// the MessageDAO fields).
const QStringList &messageInsertColumns();
// "INSERT INTO <table>(id, jid, ...) VALUES(?, ...)" for the 23 columns.
QString messageInsertSql(const QString &table);
// The 23 values of a row in insert order, message_type and readed as integers.
QVariantList messageInsertValues(const MessageDAO &row);

// A whole row selected with the shared message column list; columns are
// taken by name. An empty ztime becomes the row's time with ".000".
DBMessageSave messageSaveFromQuery(const QSqlQuery &query);
DBMessageSave messageSaveFromRecord(const QSqlRecord &record);
// The same for many rows of one statement: the columns' positions are looked
// up by name once (messageColumnPositions of the statement's record), and
// each row's values are then taken by those positions.
QVector<int> messageColumnPositions(const QSqlRecord &record);
DBMessageSave messageSaveFromPositions(const QVector<int> &positions, const std::function<QVariant(int)> &valueAt);
// The same from the row's texts (null for NULL) and numbers already in the
// order of the 23 columns (messageInsertColumns); for the text columns only
// texts counts, for message_type and readed only numbers.
DBMessageSave messageSaveFromColumnTexts(const QVector<QString> &texts, const QVector<int> &numbers);
// Which of the 23 columns, in that order, are read as numbers.
const QVector<bool> &messageNumberColumns();

// The record as one flat row by the given rule; videoRotate is the file id
// for types 1, 14 and 17 and the video rotation for every other type.
MessageDAO messageRowFromMessage(const DBMessageSave &record, ExtensionRule rule);
// The flat row of a conversation's newest message (ExtensionRule::Reduced).
MessageDAO messageDaoFromMessage(const DBMessageSave &record);
// The flat row back into a record: the read table for types 0 to 47, except
// that type 20 takes nothing and types 38 and 39 take extension1 and
// extension3 only; types from 48 on and negative ones take nothing.
DBMessageSave messageSaveFromDao(const MessageDAO &row);

// One element per column, named after it, with the field's text; in a
// document of their own and attached to no parent.
QList<QDomElement> messageToDomElements(const MessageDAO &row);

#endif
