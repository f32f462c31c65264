#ifndef PARLIX_TESTS_MESSAGERECORDS_H
#define PARLIX_TESTS_MESSAGERECORDS_H

#include "core/DBMessageSave.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Stored-message records for the store tests.
namespace MessageRecords {

// The names of the per-kind fields (those stored in the type-dependent
// columns), texts and numbers.
QStringList kindFieldNames();

// Every field as "name=value", in declaration order, for comparisons whose
// failures name the field.
QStringList fields(const DBMessageSave &record);

// A record of one conversation with every common field set from the id and
// the sequence number: key own + peer, message id "msg-<id>", times from seq.
DBMessageSave common(const QString &id, int type, qint64 seq,
                     const QString &own = QStringLiteral("alice@im.example.invalid"),
                     const QString &peer = QStringLiteral("bob@im.example.invalid"));

// common() with every per-kind field set: texts to "<name>-v", numbers to
// distinct values (textExtension2 5, forwardMark 6, bodyKind 7, applyValue 8).
DBMessageSave full(const QString &id, int type, qint64 seq);

// The record with only the named per-kind fields kept from source; the
// others at their defaults.
DBMessageSave keepKindFields(const DBMessageSave &source, const QStringList &names);

// Sets one per-kind field by name (texts; numbers from decimal text).
void setKindField(DBMessageSave &record, const QString &name, const QString &value);
QString kindField(const DBMessageSave &record, const QString &name);

// The row ids of records, in their order.
QStringList idsOf(const QVector<DBMessageSave> &records);
QStringList sorted(QStringList list);

} // namespace MessageRecords

#endif
