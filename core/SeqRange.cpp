/*
 * Does the arithmetic on lists of closed sequence ranges: it reads and writes their text form and
 * merges, subtracts, cuts, searches and normalises them. The merging and subtracting walks move
 * their cursors forward only, so they depend on inputs that ascend by start. parseSeqRegions
 * promises no such order and may yield {0, 0}; normalizeSeqRegions brings a list like that into
 * shape before the other operations use it.
 */
#include "core/SeqRange.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

const QString kRangeSeparator = QStringLiteral("-");
const QString kListSeparator = QStringLiteral(",");

// Blanks around the digits are accepted; on failure value keeps what it had.
bool readNumber(const QString &part, qint64 &value)
{
    bool ok = false;
    const qint64 number = part.trimmed().toLongLong(&ok, 10);
    if (ok)
        value = number;
    return ok;
}

// current.end + 1 >= next.start, without overflowing at the ends of qint64.
bool joins(const SeqRange &current, const SeqRange &next)
{
    // The subtraction is reached only when next starts after current ends, so start is above the
    // smallest qint64 and cannot wrap. {1, 4} and {5, 8} join because 5 - 1 is 4; {1, 4} and {6,
    // 8} do not.
    return current.end() >= next.start() || next.start() - 1 == current.end();
}

} // namespace

SeqRange::SeqRange(const QString &text)
{
    // Every "-" splits, so "-5" gives an empty first part and "1-2-3" gives three parts; both
    // leave {0, 0}.
    const QStringList parts = text.split(kRangeSeparator, Qt::KeepEmptyParts);
    qint64 first = 0;
    qint64 second = 0;
    if (parts.size() == 1) {
        if (readNumber(parts.at(0), first))
            m_start = m_end = first;
    } else if (parts.size() == 2) {
        // Both numbers must be readable before either is stored, so "7-x" leaves {0, 0} and not
        // half a range. The order is not checked: "9-5" becomes {9, 5}, which isInvalid() reports.
        if (readNumber(parts.at(0), first) && readNumber(parts.at(1), second)) {
            m_start = first;
            m_end = second;
        }
    }
}

QString SeqRange::toString() const
{
    if (m_start == m_end)
        return QString::number(m_start);
    return QString::number(m_start) + kRangeSeparator + QString::number(m_end);
}

QList<SeqRange> parseSeqRegions(const QString &text)
{
    QList<SeqRange> regions;
    // Splitting an empty text would give one empty piece and so a list holding {0, 0} instead of
    // an empty list.
    if (text.isEmpty())
        return regions;
    const QStringList parts = text.split(kListSeparator, Qt::KeepEmptyParts);
    regions.reserve(parts.size());
    for (const QString &part : parts)
        regions.append(SeqRange(part));
    return regions;
}

QString seqRegionsToString(const QList<SeqRange> &regions)
{
    QString text;
    for (int i = 0; i < regions.size(); ++i) {
        if (i > 0)
            text += kListSeparator;
        text += regions.at(i).toString();
    }
    return text;
}

QList<SeqRange> mergeSeqRegionsByStart(const QList<SeqRange> &a, const QList<SeqRange> &b)
{
    QList<SeqRange> combined;
    combined.reserve(a.size() + b.size());
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).start() <= b.at(j).start())
            combined.append(a.at(i++));
        else
            combined.append(b.at(j++));
    }
    while (i < a.size())
        combined.append(a.at(i++));
    while (j < b.size())
        combined.append(b.at(j++));
    return combined;
}

QList<SeqRange> mergeSeqRegions(const QList<SeqRange> &a, const QList<SeqRange> &b)
{
    // The joining walk over the two-way merge by start, taken range by range
    // without building the combined list.
    int i = 0;
    int j = 0;
    auto takeNext = [&]() -> const SeqRange & {
        // Takes from a when b is used up or a's head starts no later. The loop below takes exactly
        // total ranges, so one of the lists still has a head at each call.
        if (j >= b.size() || (i < a.size() && a.at(i).start() <= b.at(j).start()))
            return a.at(i++);
        return b.at(j++);
    };

    QList<SeqRange> result;
    const int total = a.size() + b.size();
    if (total == 0)
        return result;
    SeqRange current = takeNext();
    for (int taken = 1; taken < total; ++taken) {
        const SeqRange &next = takeNext();
        if (joins(current, next)) {
            // The larger end wins because next may lie inside current: {1, 10} followed by {2, 5}
            // stays {1, 10}.
            current.setEnd(qMax(current.end(), next.end()));
        } else {
            result.append(current);
            current = next;
        }
    }
    // The range still being grown has not been stored by the loop.
    result.append(current);
    return result;
}

QList<SeqRange> subtractSeqRegions(const QList<SeqRange> &removed, const QList<SeqRange> &from)
{
    if (removed.isEmpty())
        return from;

    QList<SeqRange> result;
    int i = 0; // cursor in removed
    int j = 0; // cursor in from
    SeqRange q; // current range of from, possibly shortened from the left
    if (!from.isEmpty())
        q = from.first();

    auto advanceFrom = [&]() {
        if (++j < from.size())
            q = from.at(j);
    };

    while (i < removed.size() && j < from.size()) {
        const SeqRange &p = removed.at(i);
        // This removed range lies wholly before q, and so before all later ranges of an ascending
        // from.
        if (p.end() < q.start()) {
            ++i;
        } else if (p.start() > q.end()) {
            result.append(q);
            advanceFrom();
        } else {
            // The piece of q left of p survives. Removing {3, 4} from {1, 10} stores {1, 2} here,
            // shortens q to {5, 10}, and the code after the loop stores that rest.
            if (q.start() < p.start())
                result.append(SeqRange(q.start(), p.start() - 1));
            if (p.end() < q.end()) {
                q.setStart(p.end() + 1);
                ++i;
            } else if (p.end() == q.end()) {
                ++i;
                advanceFrom();
            } else {
                // p reaches past q, so it is kept to be tested against the next range of from.
                advanceFrom();
            }
        }
    }
    if (j < from.size()) {
        // q is stored instead of from.at(j) because its left part may already have been cut off.
        result.append(q);
        for (++j; j < from.size(); ++j)
            result.append(from.at(j));
    }
    return result;
}

QList<SeqRange> seqRegionsAfter(const QList<SeqRange> &regions, qint64 seq)
{
    QList<SeqRange> result;
    for (const SeqRange &range : regions) {
        if (range.end() < seq)
            continue;
        // With seq 5, {6, 9} is kept whole, {3, 8} becomes {6, 8} and {3, 5} vanishes. In the
        // cutting branch seq is below the end, so seq + 1 cannot overflow.
        if (range.start() > seq)
            result.append(range);
        else if (seq < range.end())
            result.append(SeqRange(seq + 1, range.end()));
    }
    return result;
}

QList<SeqRange> seqListToRegions(const QList<qint64> &seqs)
{
    QList<SeqRange> result;
    if (seqs.isEmpty())
        return result;
    qint64 runStart = seqs.first();
    qint64 previous = runStart;
    for (int i = 1; i < seqs.size(); ++i) {
        const qint64 seq = seqs.at(i);
        // The first test keeps previous + 1 from overflowing. 1, 2, 3, 7 gives {1, 3} and {7, 7};
        // a repeated number is no successor and starts a run of its own.
        if (previous != std::numeric_limits<qint64>::max() && seq == previous + 1) {
            previous = seq;
            continue;
        }
        result.append(SeqRange(runStart, previous));
        runStart = previous = seq;
    }
    result.append(SeqRange(runStart, previous));
    return result;
}

SeqRange unreadRange(qint64 lastRead, qint64 maximum, qint64 floor)
{
    // A lastRead of 0 counts as no read position. With a maximum of 15, lastRead 10 gives {11,
    // 15}, while lastRead 15 gives the default range, which isInvalid() reports.
    if (lastRead != 0)
        return lastRead < maximum ? SeqRange(lastRead + 1, maximum) : SeqRange();
    if (floor != 0)
        return SeqRange(floor, maximum);
    return SeqRange(1, maximum);
}

bool isSeqInRegions(qint64 seq, const QList<SeqRange> &regions)
{
    for (int k = regions.size() - 1; k >= 0; --k) {
        const SeqRange &range = regions.at(k);
        if (range.start() <= seq && seq <= range.end())
            return true;
        // Walking from the end, a number in the gap between two neighbouring ranges cannot be in
        // an earlier one of an ascending list, so the search stops.
        if (seq < range.start() && k > 0 && seq > regions.at(k - 1).end())
            return false;
    }
    return false;
}

bool seqRegionListsDiffer(const QList<SeqRange> &a, const QList<SeqRange> &b)
{
    // Compares the ranges one by one, so {1, 5} differs from {1, 2}, {3, 5} although both cover
    // the same numbers.
    return !(a == b);
}

QList<SeqRange> normalizeSeqRegions(const QList<SeqRange> &regions)
{
    QList<SeqRange> ranges;
    ranges.reserve(regions.size());
    for (const SeqRange &range : regions) {
        if (!range.isInvalid())
            ranges.append(range);
    }
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const SeqRange &a, const SeqRange &b) { return a.start() < b.start(); });
    // With an empty second list only the joining walk is left, which needs the sorting above. {5,
    // 8}, {0, 0}, {1, 4} ends as {1, 8}.
    return mergeSeqRegions(ranges, {});
}

bool isSeqRegionsNormal(const QList<SeqRange> &regions)
{
    for (int i = 0; i < regions.size(); ++i) {
        if (regions.at(i).isInvalid())
            return false;
        // Touching ranges pass: {1, 4}, {5, 8} counts as normal, though normalizeSeqRegions would
        // join them.
        if (i > 0 && regions.at(i).start() <= regions.at(i - 1).end())
            return false;
    }
    return true;
}
