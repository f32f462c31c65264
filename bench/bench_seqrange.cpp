// Times the union and the difference of two region lists of 10,000 ranges.
#include "core/SeqRange.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>

namespace {

constexpr int kRangeCount = 10000;
constexpr int kRounds = 50;

// Builds ascending ranges that never overlap: a start lies 0 to 19 past next, and a range covers 1
// to 30 numbers. With next at 11 and draws of 0 and 4 the range is 11 to 15 and next becomes 16,
// so neighbours may touch without a gap. The generator is taken by reference, so a second call
// continues its sequence and gives a different list.
QList<SeqRange> makeList(QRandomGenerator &rng)
{
    QList<SeqRange> regions;
    regions.reserve(kRangeCount);
    qint64 next = 1;
    for (int i = 0; i < kRangeCount; ++i) {
        const qint64 start = next + rng.bounded(20);
        const qint64 end = start + rng.bounded(30);
        regions.append(SeqRange(start, end));
        next = end + 1;
    }
    return regions;
}

// The time includes building and destroying the returned list, as the temporary dies within the
// loop.
template <typename Op>
double microsecondsPerCall(Op op, int &sink)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRounds; ++i)
        sink += op().size();
    return double(timer.nsecsElapsed()) / 1000.0 / kRounds;
}

} // namespace

int main()
{
    QRandomGenerator rng(20240601);
    const QList<SeqRange> a = makeList(rng);
    const QList<SeqRange> b = makeList(rng);
    int sink = 0;

    const double merge = microsecondsPerCall([&] { return mergeSeqRegions(a, b); }, sink);
    const double subtract = microsecondsPerCall([&] { return subtractSeqRegions(a, b); }, sink);
    const double text = microsecondsPerCall(
        [&] { return parseSeqRegions(seqRegionsToString(a)); }, sink);

    std::printf("region lists of %d ranges each, %d rounds\n", kRangeCount, kRounds);
    // This extra call only supplies the range count and lies outside the timing.
    std::printf("mergeSeqRegions:    %10.1f us per call (%d ranges out)\n", merge,
                mergeSeqRegions(a, b).size());
    std::printf("subtractSeqRegions: %10.1f us per call (%d ranges out)\n", subtract,
                subtractSeqRegions(a, b).size());
    std::printf("text round trip:    %10.1f us per call\n", text);
    return sink > 0 ? 0 : 1;
}
