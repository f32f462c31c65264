#ifndef PARLIX_SEQRANGE_H
#define PARLIX_SEQRANGE_H

#include <QList>
#include <QMetaType>
#include <QString>

// A closed range of message sequence numbers {start, end}. Written as the
// start alone when start equals end, else as start "-" end.
class SeqRange
{
public:
    SeqRange() = default;
    SeqRange(qint64 start, qint64 end) : m_start(start), m_end(end) {}
    explicit SeqRange(qint64 seq) : m_start(seq), m_end(seq) {}
    // Reads one range text; anything unreadable gives {0, 0}.
    explicit SeqRange(const QString &text);
    ~SeqRange() {}

    qint64 start() const { return m_start; }
    qint64 end() const { return m_end; }
    void setStart(qint64 start) { m_start = start; }
    void setEnd(qint64 end) { m_end = end; }

    // Start after end, or an end of 0 (which also covers the default range).
    bool isInvalid() const { return m_start > m_end || m_end == 0; }
    QString toString() const;

    bool operator==(const SeqRange &other) const
    {
        return m_start == other.m_start && m_end == other.m_end;
    }
    bool operator!=(const SeqRange &other) const { return !(*this == other); }

private:
    qint64 m_start = 0;
    qint64 m_end = 0;
};

Q_DECLARE_METATYPE(SeqRange)

// Region lists: QList<SeqRange>. "Normal form" means valid ranges, ascending
// by start, not overlapping. None of these operations sorts its inputs: each
// list is walked in its own order.

// A region list text: ranges joined by "," with no blanks. Every piece is kept,
// an unreadable one as {0, 0}.
QList<SeqRange> parseSeqRegions(const QString &text);
QString seqRegionsToString(const QList<SeqRange> &regions);

// Two-way merge by start of two lists that are each ascending by start; on
// equal starts the range of a comes first.
QList<SeqRange> mergeSeqRegionsByStart(const QList<SeqRange> &a, const QList<SeqRange> &b);
// The union of two lists, with overlapping and touching ranges joined.
QList<SeqRange> mergeSeqRegions(const QList<SeqRange> &a, const QList<SeqRange> &b);
// The numbers of from that removed does not hold.
QList<SeqRange> subtractSeqRegions(const QList<SeqRange> &removed, const QList<SeqRange> &from);
// The parts of the list above seq.
QList<SeqRange> seqRegionsAfter(const QList<SeqRange> &regions, qint64 seq);
// Runs of consecutive numbers of an ascending list of numbers.
QList<SeqRange> seqListToRegions(const QList<qint64> &seqs);
// The range after the last read number; {1, 0} (invalid) when nothing is there.
SeqRange unreadRange(qint64 lastRead, qint64 maximum, qint64 floor);
bool isSeqInRegions(qint64 seq, const QList<SeqRange> &regions);
bool seqRegionListsDiffer(const QList<SeqRange> &a, const QList<SeqRange> &b);
// The list in normal form: invalid ranges left out, the others ordered by
// start, overlapping and touching ranges joined.
QList<SeqRange> normalizeSeqRegions(const QList<SeqRange> &regions);
// True when the list is in normal form.
bool isSeqRegionsNormal(const QList<SeqRange> &regions);

#endif
