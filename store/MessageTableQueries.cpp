// Lists, pages, counts and the keyword search of MessageTable.
#include "store/MessageTable.h"

#include "core/Constants.h"
#include "store/ConnectionCache.h"
#include "store/DBAccess.h"
#include "store/MessageRowReader.h"
#include "store/MessageSearchIndex.h"
#include "store/MessageTimeRange.h"

namespace {

const QString kEscape = QStringLiteral("!");

// A row that matches a keyword: its sender is the keyword, or its text or
// (while extension2 is set) its extension1 contains it.
const QString kKeywordCondition = QStringLiteral(
    "(sender = ? OR true_content LIKE ? ESCAPE '!' "
    "OR (extension1 LIKE ? ESCAPE '!' AND extension2 IS NOT NULL AND extension2 != ''))");

// The continuation keys of one user's pages are kept up to this many offsets.
constexpr int kMaxPageKeys = 4096;

// What the connection's data looks like now: its own change count and the
// file's data version (which moves when another connection commits).
const QString kDataStampQuery =
    QStringLiteral("SELECT total_changes() AS changes, (SELECT data_version FROM pragma_data_version) AS version");

QString dataStamp(DBAccess &db)
{
    if (!db.exec(kDataStampQuery) || !db.next())
        return QString();
    const QString stamp = db.text(QStringLiteral("changes")) + QLatin1Char('/') + db.text(QStringLiteral("version"));
    db.finish();
    return stamp;
}

// The whole-row select with the row's own key beside the columns.
QString keyedColumnList()
{
    QString list = ParlixConst::kMessageColumnList;
    list.replace(QStringLiteral(" sequenceId FROM "), QStringLiteral(" sequenceId, rowid AS rowKey FROM "));
    return list;
}

} // namespace

QVector<DBMessageSave> MessageTable::getMessagesByJid(const QString &jid, int offset, bool all, bool *ok) const
{
    if (all)
        return wholeRows(QStringLiteral("jid = ? AND readed IS NOT 3 ORDER BY rowid"), {jid}, ok);

    // A page read at offset n with k rows ends at a row key; while the data is
    // unchanged, the page at n + k is the rows after that key: it is read by
    // key instead of stepping over the n + k rows again.
    QVector<DBMessageSave> rows;
    DBAccess::report(ok, false);
    DBAccess db(m_database);
    if (!db.database().isOpen())
        return rows;
    ConnectionCache::PageKeys &memo = ConnectionCache::of(m_database).pageKeys();
    const QString stamp = dataStamp(db);
    if (stamp.isEmpty() || stamp != memo.stamp) {
        memo.keys.clear();
        memo.stamp = stamp;
    }
    QHash<int, qint64> &keys = memo.keys[m_table + QLatin1Char('\n') + jid];
    static const QString columns = keyedColumnList();
    const auto key = keys.constFind(offset);
    const bool byKey = offset >= 0 && key != keys.constEnd();
    const QString select = byKey
        ? QStringLiteral("jid = ? AND readed IS NOT 3 AND rowid > ? ORDER BY rowid LIMIT %1").arg(kPageSize)
        : QStringLiteral("jid = ? AND readed IS NOT 3 ORDER BY rowid LIMIT %1 OFFSET ?").arg(kPageSize);
    qint64 lastKey = 0;
    if (!MessageRowReader::read(m_database, columns + m_table + QStringLiteral(" WHERE ") + select,
                                {jid, byKey ? key.value() : qint64(offset)}, rows, QStringLiteral("rowKey"), &lastKey))
        return rows;
    DBAccess::report(ok, true);
    if (!stamp.isEmpty() && offset >= 0 && !rows.isEmpty()) {
        if (keys.size() >= kMaxPageKeys)
            keys.clear();
        keys.insert(offset + rows.size(), lastKey);
    }
    return rows;
}

qint64 MessageTable::getMessageCountByJid(const QString &jid) const
{
    const QVariantList row =
        firstRow("SELECT count(*) AS total FROM %1 WHERE jid = ? AND readed IS NOT 3", {jid}, {QStringLiteral("total")});
    return row.isEmpty() ? 0 : row.first().toLongLong();
}

QStringList MessageTable::getSequenceIdsInRange(const QString &key, qint64 firstSeq, qint64 lastSeq, bool *ok) const
{
    QStringList seqs;
    DBAccess db(m_database);
    if (!DBAccess::report(ok, db.exec(sql("SELECT sequenceId FROM %1 WHERE unique_jid = ? AND sequenceId >= ? "
                                          "AND sequenceId <= ? ORDER BY sequenceId ASC"),
                                      {key, QString::number(firstSeq), QString::number(lastSeq)})
                                  && db.eachRow([&] { seqs.append(db.text(QStringLiteral("sequenceId"))); })))
        return QStringList();
    return seqs;
}

QMap<qint64, int> MessageTable::getReadStatesInRange(const QString &key, qint64 firstSeq, qint64 lastSeq,
                                                     bool *ok) const
{
    QMap<qint64, int> states;
    DBAccess db(m_database);
    const auto state = [&] {
        // A conversation may hold a number twice; the strongest state counts.
        const qint64 seq = db.int64(QStringLiteral("sequenceId"));
        const int code = readStateCode({db.value(QStringLiteral("readed"))});
        states.insert(seq, qMax(states.value(seq, NotStored), code));
    };
    if (!DBAccess::report(ok, db.exec(sql("SELECT sequenceId, readed FROM %1 WHERE unique_jid = ? "
                                          "AND sequenceId >= ? AND sequenceId <= ?"),
                                      {key, firstSeq, lastSeq})
                                  && db.eachRow(state)))
        return QMap<qint64, int>();
    return states;
}

QVector<DBMessageSave> MessageTable::getMessagesBySequenceRange(const QString &key, qint64 firstSeq,
                                                                qint64 lastSeq, bool *ok) const
{
    return wholeRows(QStringLiteral("unique_jid = ? AND sequenceId >= ? AND sequenceId <= ? ORDER BY sequenceId ASC"),
                     {key, QString::number(firstSeq), QString::number(lastSeq)}, ok);
}

QList<qint64> MessageTable::getBurnedSequencesInRange(const QString &key, qint64 firstSeq, qint64 lastSeq,
                                                      bool *ok) const
{
    QList<qint64> burned;
    bool haveLast = false;
    qint64 last = 0;
    DBAccess db(m_database);
    const auto row = [&] {
        bool number = false;
        const qint64 seq = db.text(QStringLiteral("sequenceId")).toLongLong(&number);
        if (!number || (haveLast && seq == last))
            return;
        haveLast = true;
        last = seq;
        if (db.text(QStringLiteral("burnFlag")) == RowFlag::kBurn)
            burned.append(seq);
    };
    // Rows of one number in the order a lookup by number meets them.
    if (!DBAccess::report(ok, db.exec(sql("SELECT sequenceId, burnFlag FROM %1 WHERE unique_jid = ? "
                                          "AND sequenceId >= ? AND sequenceId <= ? ORDER BY sequenceId ASC, rowid ASC"),
                                      {key, QString::number(firstSeq), QString::number(lastSeq)})
                                  && db.eachRow(row)))
        return QList<qint64>();
    return burned;
}

QVector<DBMessageSave> MessageTable::getContactsMessages(const QString &myjid, const QStringList &contacts,
                                                        bool *ok) const
{
    QVector<DBMessageSave> rows;
    DBAccess::report(ok, true);
    if (contacts.isEmpty())
        return rows;
    DBAccess db(m_database);
    for (const QString &contact : contacts) {
        if (!DBAccess::report(ok, appendWholeRows(db, QStringLiteral("unique_jid = ? AND readed IS NOT 3"),
                                                  {myjid + contact}, rows)))
            return QVector<DBMessageSave>();
    }
    return rows;
}

QMap<QString, DBMessageSave> MessageTable::getSessionMessagesByZtime(const QString &myjid, const QString &frdjid,
                                                                    bool onlyRead, bool *ok) const
{
    QMap<QString, DBMessageSave> byTime;
    const QVector<DBMessageSave> rows =
        wholeRows(onlyRead ? QStringLiteral("unique_jid = ? AND readed = 1") : QStringLiteral("unique_jid = ? AND readed IS NOT 3"),
                  {myjid + frdjid}, ok);
    for (const DBMessageSave &row : rows)
        byTime.insert(row.ztime, row); // a later row of the same time replaces the earlier
    return byTime;
}

QString MessageTable::keywordPattern(const QString &keyword)
{
    QString escaped = keyword;
    escaped.replace(kEscape, kEscape + kEscape);
    escaped.replace(QLatin1Char('%'), kEscape + QLatin1Char('%'));
    escaped.replace(QLatin1Char('_'), kEscape + QLatin1Char('_'));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

bool MessageTable::search(DBAccess &db, const QString &scope, const QVariantList &scopeValues,
                          const QString &keyword, int rangeCode, QVector<DBMessageSave> &rows) const
{
    const QString pattern = keywordPattern(keyword);
    const QString start = MessageTimeRange::start(rangeCode);
    QString condition = scope + QStringLiteral(" AND readed IS NOT 3 AND ");
    QVariantList values = scopeValues;
    if (!start.isEmpty()) {
        condition += MessageTimeRange::condition(QStringLiteral("time")) + QStringLiteral(" AND ");
        values << start << MessageTimeRange::end();
    }
    values << keyword << pattern << pattern;
    return appendWholeRows(db, condition + kKeywordCondition, values, rows);
}

bool MessageTable::searchByIndex(DBAccess &db, const QString &scope, const QVariantList &scopeValues,
                                 const QString &keyword, int rangeCode, QVector<DBMessageSave> &rows) const
{
    // The index holds msgrecord's rows; the rows holding the pattern's
    // longest literal run are the candidates, and the search's own whole
    // condition picks from them exactly the rows the scan finds.
    if (m_table != kLocalTable)
        return false;
    const QString match = MessageSearchIndex::matchQuery(keywordPattern(keyword));
    if (match.isEmpty() || !MessageSearchIndex::update(db))
        return false;
    const QString candidates =
        QStringLiteral("searchindex.words CROSS JOIN %1 ON %1.rowid = words.rowid WHERE words MATCH ? "
                       "AND %1.id = words.rowKeyId AND ")
            .arg(m_table);
    QVariantList values {match};
    values += scopeValues;
    const QString start = MessageTimeRange::start(rangeCode);
    QString condition = scope + QStringLiteral(" AND readed IS NOT 3 AND ");
    if (!start.isEmpty()) {
        condition += MessageTimeRange::condition(QStringLiteral("time")) + QStringLiteral(" AND ");
        values << start << MessageTimeRange::end();
    }
    values << keyword << keywordPattern(keyword) << keywordPattern(keyword);
    QString indexDamage;
    if (MessageRowReader::read(db.database(), ParlixConst::kMessageColumnList + candidates + condition + kKeywordCondition,
                               values, rows, QString(), nullptr, &indexDamage))
        return true;
    // Damage met by the MATCH read: the index goes (built again at a later
    // search) and this search scans; damage of msgrecord itself is met by
    // the scan, which marks the file.
    if (!indexDamage.isEmpty())
        MessageSearchIndex::discard(db, indexDamage);
    return false;
}

QVector<DBMessageSave> MessageTable::search(const QString &scope, const QVariantList &scopeValues,
                                            const QString &keyword, int rangeCode, bool indexed, bool *ok) const
{
    QVector<DBMessageSave> rows;
    DBAccess db(m_database);
    if (indexed && searchByIndex(db, scope, scopeValues, keyword, rangeCode, rows)) {
        DBAccess::report(ok, true);
        return rows;
    }
    // The index could not answer (or its read met damage, which may be the
    // main file's: the scan then meets it there and marks the file).
    rows.clear();
    if (!DBAccess::report(ok, search(db, scope, scopeValues, keyword, rangeCode, rows)))
        return QVector<DBMessageSave>();
    return rows;
}

QVector<DBMessageSave> MessageTable::searchMessages(const QString &jid, const QString &keyword, int rangeCode,
                                                    bool *ok) const
{
    return search(QStringLiteral("jid = ?"), {jid}, keyword, rangeCode, true, ok);
}

QVector<DBMessageSave> MessageTable::searchMessagesByFlag(const QString &jid, const QString &flag,
                                                          const QString &keyword, int rangeCode, bool *ok) const
{
    return search(QStringLiteral("jid = ? AND message_flag = ?"), {jid, flag}, keyword, rangeCode, true, ok);
}

QVector<DBMessageSave> MessageTable::searchSessionMessages(const QString &myjid, const QString &frdjid,
                                                           const QString &keyword, int rangeCode, bool *ok) const
{
    // One conversation is read through its own index of msgrecord.
    return search(QStringLiteral("unique_jid = ? AND jid = ?"), {myjid + frdjid, myjid}, keyword, rangeCode, false,
                  ok);
}

QVector<DBMessageSave> MessageTable::searchContactsMessages(const QString &myjid, const QStringList &contacts,
                                                            const QString &keyword, int rangeCode, bool *ok) const
{
    QVector<DBMessageSave> rows;
    DBAccess::report(ok, true);
    DBAccess db(m_database); // one statement, prepared once, for every contact
    for (const QString &contact : contacts) {
        if (!DBAccess::report(ok, search(db, QStringLiteral("unique_jid = ?"), {myjid + contact}, keyword, rangeCode,
                                         rows)))
            return QVector<DBMessageSave>();
    }
    return rows;
}
