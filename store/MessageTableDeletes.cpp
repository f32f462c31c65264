// Burns, recalls, delete marks and deletes of MessageTable. None of them runs
// in a transaction; lists are handled one statement after another.
#include "store/MessageTable.h"

#include "common/CommonFun.h"
#include "store/DBAccess.h"
#include "store/MessageTimeRange.h"
#include "core/MessageVocabulary.h"

#include <QCoreApplication>

namespace {


// Other methods take the number as decimal text already; the qint64 ones convert here so that both
// forms are bound alike.
QString seqText(qint64 seq)
{
    return QString::number(seq);
}

// " AND <time in range>" with its two values, when the code has a start.
QString rangeCondition(int rangeCode, QVariantList &values)
{
    // A code without a start adds no condition and leaves values untouched, so the caller's
    // statement covers its whole scope whatever the time.
    const QString start = MessageTimeRange::start(rangeCode);
    if (start.isEmpty())
        return QString();
    // The two values go to the end of the list, so the caller must have put those of its own
    // placeholders in before the call.
    values << start << MessageTimeRange::end();
    return QStringLiteral(" AND ") + MessageTimeRange::condition(QStringLiteral("time"));
}

} // namespace

// Both ends are included. The rows stay in the table with their content; they only get the delete
// mark and the status.
void MessageTable::updateMessagesBurned(const QString &key, qint64 firstSeq, qint64 lastSeq) const
{
    run("UPDATE %1 SET readed = 3, msgStatus = 'burn' WHERE unique_jid = ? AND sequenceId >= ? AND sequenceId <= ?",
        {key, seqText(firstSeq), seqText(lastSeq)});
}

void MessageTable::updateMessageBurnedBySequence(const QString &key, const QString &seq) const
{
    run("UPDATE %1 SET readed = 3, msgStatus = 'burn' WHERE unique_jid = ? AND sequenceId = ?", {key, seq});
}

void MessageTable::updateMessageBurnedByMessageId(const QString &key, const QString &messageId) const
{
    run("UPDATE %1 SET readed = 3, msgStatus = 'burn' WHERE unique_jid = ? AND messageid = ?", {key, messageId});
}

void MessageTable::updateMessageRecalled(const QString &key, qint64 seq, const QString &notice) const
{
    // Content is replaced below, so the row is noted first. The read state is left alone: a
    // recall, unlike a burn, sets no delete mark.
    noteIndexedChange(QStringLiteral("unique_jid = ? AND sequenceId = ?"), {key, seqText(seq)});
    run("UPDATE %1 SET content = ?, true_content = '', message_type = ?, msgStatus = 'recall', extension1 = '' "
        "WHERE unique_jid = ? AND sequenceId = ?",
        {notice, DisplayType::kRecallNotice, key, seqText(seq)});
}

// The id must be the last placeholder of text, after those for leadingValues. Results are not
// checked, so a failed id does not stop the rest. With 25 ids, events are processed after the 10th
// and the 20th; handlers run then find only part of the list marked.
void MessageTable::markDeletedByIds(const char *text, const QVariantList &leadingValues, const QStringList &ids) const
{
    DBAccess db(m_database);
    const QString statement = sql(text);
    int done = 0;
    for (const QString &id : ids) {
        db.exec(statement, QVariantList(leadingValues) << id);
        // Long lists leave room for the other events of the host's thread.
        if (++done % kEventLoopEvery == 0 && QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
}

// The id alone selects the row, whichever conversation it belongs to.
void MessageTable::updateMessagesDeletedByIds(const QStringList &ids) const
{
    markDeletedByIds("UPDATE %1 SET readed = 3 WHERE id = ?", {}, ids);
}

void MessageTable::updateSessionMessagesDeletedByIds(const QString &myjid, const QString &frdjid,
                                                     const QStringList &ids) const
{
    // The key is bound ahead of each id, so an id from another conversation changes nothing.
    markDeletedByIds("UPDATE %1 SET readed = 3 WHERE unique_jid = ? AND id = ?", {myjid + frdjid}, ids);
}

bool MessageTable::updateSessionMessagesDeleted(const QString &myjid, const QString &frdjid, int rangeCode,
                                                const QString &intervalStart, const QString &intervalEnd) const
{
    const QString key = myjid + frdjid;
    const QString start = MessageTimeRange::start(rangeCode);
    // The whole history is marked without a time condition, so the time column plays no part in
    // it.
    if (start.isEmpty() && rangeCode == MessageTimeRange::WholeHistory)
        return run("UPDATE %1 SET readed = 3 WHERE unique_jid = ?", {key});
    const QString statement = sql("UPDATE %1 SET readed = 3 WHERE unique_jid = ? AND ")
        + MessageTimeRange::condition(QStringLiteral("time"));
    DBAccess db(m_database);
    // The caller's bounds replace the computed ones here; intervalStart and intervalEnd are not
    // used for other codes.
    if (rangeCode == MessageTimeRange::GivenInterval)
        return db.exec(statement, {key, intervalStart, intervalEnd});
    // Codes without a start mark every row up to the end.
    return db.exec(statement, {key, start, MessageTimeRange::end()});
}

bool MessageTable::updateContactsMessagesDeleted(const QString &myjid, const QStringList &contacts) const
{
    DBAccess db(m_database);
    const QString statement = sql("UPDATE %1 SET readed = 3 WHERE unique_jid = ?");
    bool all = true;
    // exec stands before "&& all" so that it runs for each contact even after a failure. If the
    // second of three fails, the third is still marked and the result is false. An empty list
    // gives true.
    for (const QString &contact : contacts)
        all = db.exec(statement, {myjid + contact}) && all;
    return all;
}

void MessageTable::deleteMessageBySequence(const QString &key, const QString &seq) const
{
    // Noted before the delete, since afterwards the condition would no longer find the row.
    noteIndexedChange(QStringLiteral("unique_jid = ? AND sequenceId = ?"), {key, seq});
    run("DELETE FROM %1 WHERE unique_jid = ? AND sequenceId = ?", {key, seq});
}

void MessageTable::deleteMessagesBySequenceRange(const QString &key, qint64 firstSeq, qint64 lastSeq) const
{
    noteIndexedChange(QStringLiteral("unique_jid = ? AND sequenceId >= ? AND sequenceId <= ?"),
                      {key, seqText(firstSeq), seqText(lastSeq)});
    run("DELETE FROM %1 WHERE unique_jid = ? AND sequenceId >= ? AND sequenceId <= ?",
        {key, seqText(firstSeq), seqText(lastSeq)});
}

void MessageTable::deleteMessagesByIds(const QString &key, const QStringList &ids) const
{
    DBAccess db(m_database);
    const QString statement = sql("DELETE FROM %1 WHERE unique_jid = ? AND id = ?");
    // Each id is noted and deleted in turn, and a failed delete does not end the loop.
    for (const QString &id : ids) {
        noteIndexedChange(QStringLiteral("unique_jid = ? AND id = ?"), {key, id});
        db.exec(statement, {key, id});
    }
}

bool MessageTable::deleteMessagesByFlag(const QString &flag, int rangeCode) const
{
    // The order of the list is that of the placeholders: flag, then start and end if
    // rangeCondition adds them. No conversation key is involved, so rows of the flag go from the
    // whole table.
    QVariantList values {flag};
    const QString range = rangeCondition(rangeCode, values);
    // Range and values are built once and used for both calls, so the rows noted are picked by the
    // same time bounds as the rows deleted.
    noteIndexedChange(QStringLiteral("message_flag = ?") + range, values);
    DBAccess db(m_database);
    // The condition is put together at run time, so it is appended to the expanded text and
    // executed directly; run accepts only a plain C string.
    return db.exec(sql("DELETE FROM %1 WHERE message_flag = ?") + range, values);
}

bool MessageTable::deleteRoomMessagesFlaggedG(const QString &roomJid, int rangeCode) const
{
    // Key and flag come first, matching the two fixed placeholders; a time range adds its two
    // values behind them.
    QVariantList values {CommonFun::getMyJid() + roomJid, RowFlag::kRoom};
    const QString range = rangeCondition(rangeCode, values);
    noteIndexedChange(QStringLiteral("unique_jid = ? AND message_flag = ?") + range, values);
    DBAccess db(m_database);
    return db.exec(sql("DELETE FROM %1 WHERE unique_jid = ? AND message_flag = ?") + range, values);
}
