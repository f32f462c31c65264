#include "store/MessageRowReader.h"

#include "store/MessageRows.h"
#include "store/StoreDamage.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>

#include <sqlite3.h>

#include <memory>

namespace {

sqlite3 *handleOf(const QSqlDatabase &database)
{
    if (!database.isOpen() || !database.driver())
        return nullptr;
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

struct Finalize
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

bool bind(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (value.isNull() && value.userType() != QMetaType::QString)
        return sqlite3_bind_null(statement, index) == SQLITE_OK;
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble()) == SQLITE_OK;
    default: {
        // A null text is bound as the empty text (a null pointer would bind NULL).
        static const ushort empty[1] = {0};
        const QString text = value.toString();
        return sqlite3_bind_text16(statement, index, text.isNull() ? empty : text.utf16(), text.size() * 2,
                                   SQLITE_TRANSIENT)
            == SQLITE_OK;
    }
    }
}

bool isAscii(const char *text, int size)
{
    unsigned char any = 0;
    for (int i = 0; i < size; ++i)
        any |= static_cast<unsigned char>(text[i]);
    return any < 0x80;
}

QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return QVariant(QVariant::String);
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    default: {
        const void *text = sqlite3_column_text16(statement, column);
        return QVariant(QString(static_cast<const QChar *>(text), sqlite3_column_bytes16(statement, column) / 2));
    }
    }
}

// The column as the text that QtSql's value of it converts to (null for NULL).
QString columnText(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(statement, column));
    case SQLITE_NULL:
        return QString();
    case SQLITE_TEXT: {
        // Most columns (ids, jids, times, flags) are ASCII: taken as they
        // are; any other text as the UTF-16 that SQLite converts it to.
        const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        const int bytes = sqlite3_column_bytes(statement, column);
        if (isAscii(utf8, bytes))
            return QString::fromLatin1(utf8, bytes);
        const void *text = sqlite3_column_text16(statement, column);
        return QString(static_cast<const QChar *>(text), sqlite3_column_bytes16(statement, column) / 2);
    }
    default:
        return columnValue(statement, column).toString();
    }
}

// The column as the number that QtSql's value of it converts to.
int columnNumber(sqlite3_stmt *statement, int column)
{
    if (sqlite3_column_type(statement, column) == SQLITE_INTEGER)
        return int(sqlite3_column_int64(statement, column));
    return columnValue(statement, column).toInt();
}

// Marks the file when the statement's failure found it damaged; a
// statement on the search index reports it to indexDamage instead.
void noteDamage(const QSqlDatabase &database, sqlite3 *handle, const QString &sql, QString *indexDamage)
{
    const int code = sqlite3_errcode(handle) & 0xff;
    if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB)
        return;
    const QString reason = QString::fromUtf8(sqlite3_errmsg(handle));
    if (!StoreDamage::concernsSearchIndex(sql))
        StoreDamage::mark(database.databaseName(), reason);
    else if (indexDamage)
        *indexDamage = reason;
}

} // namespace

bool MessageRowReader::read(const QSqlDatabase &database, const QString &sql, const QVariantList &bound,
                            QVector<DBMessageSave> &rows, const QString &keyColumn, qint64 *lastKey,
                            QString *indexDamage)
{
    sqlite3 *handle = handleOf(database);
    if (!handle || StoreDamage::isDamaged(database.databaseName()))
        return false;
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare16_v2(handle, sql.utf16(), sql.size() * 2, &prepared, nullptr) != SQLITE_OK || !prepared) {
        sqlite3_finalize(prepared);
        noteDamage(database, handle, sql, indexDamage);
        return false;
    }
    const std::unique_ptr<sqlite3_stmt, Finalize> statement(prepared);
    for (int i = 0; i < bound.size(); ++i) {
        if (!bind(prepared, i + 1, bound.at(i)))
            return false;
    }
    // Column positions by name, once.
    const int count = sqlite3_column_count(prepared);
    QSqlRecord record;
    int keyPosition = -1;
    for (int c = 0; c < count; ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(prepared, c));
        record.append(QSqlField(name));
        if (name == keyColumn)
            keyPosition = c;
    }
    const QVector<int> positions = messageColumnPositions(record);
    const QVector<bool> &isNumber = messageNumberColumns();
    QVector<QString> texts(positions.size());
    QVector<int> numbers(positions.size());
    QVector<DBMessageSave> read;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
        for (int i = 0; i < positions.size(); ++i) {
            const int position = positions.at(i);
            if (isNumber.at(i))
                numbers[i] = position < 0 ? 0 : columnNumber(prepared, position);
            else
                texts[i] = position < 0 ? QString() : columnText(prepared, position);
        }
        read.append(messageSaveFromColumnTexts(texts, numbers));
        if (keyPosition >= 0 && lastKey)
            *lastKey = sqlite3_column_int64(prepared, keyPosition);
    }
    if (step != SQLITE_DONE) {
        noteDamage(database, handle, sql, indexDamage);
        return false;
    }
    if (rows.isEmpty())
        rows = std::move(read);
    else
        rows += read;
    return true;
}
