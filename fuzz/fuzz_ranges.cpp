// Sequence range texts and the region algebra with fuzzed texts. The input
// holds two region texts separated by a NUL byte.
#include "core/SeqRange.h"
#include "fuzz/support/FuzzApp.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzApp::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const int split = bytes.indexOf('\0');
    const QString firstText = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString secondText = QString::fromUtf8(split < 0 ? QByteArray() : bytes.mid(split + 1));

    const SeqRange one(firstText);
    if (SeqRange(one.toString()) != one)
        abort();
    const QList<SeqRange> a = parseSeqRegions(firstText);
    const QList<SeqRange> b = parseSeqRegions(secondText);
    // The written form reads back as the same list.
    if (parseSeqRegions(seqRegionsToString(a)) != a)
        abort();

    QList<SeqRange> sortedA = a;
    std::sort(sortedA.begin(), sortedA.end(),
              [](const SeqRange &x, const SeqRange &y) { return x.start() < y.start(); });
    QList<SeqRange> sortedB = b;
    std::sort(sortedB.begin(), sortedB.end(),
              [](const SeqRange &x, const SeqRange &y) { return x.start() < y.start(); });
    mergeSeqRegionsByStart(sortedA, sortedB);

    mergeSeqRegions(sortedA, sortedB);
    // Normal form from any order; brought into it again, it stays as it is.
    const QList<SeqRange> normalA = normalizeSeqRegions(a);
    const QList<SeqRange> normalB = normalizeSeqRegions(b);
    const QList<SeqRange> merged = mergeSeqRegions(normalA, normalB);
    if (!isSeqRegionsNormal(normalA) || !isSeqRegionsNormal(normalB) || !isSeqRegionsNormal(merged))
        abort();
    if (normalizeSeqRegions(normalA) != normalA || normalizeSeqRegions(sortedB) != normalB)
        abort();
    const QList<SeqRange> rest = subtractSeqRegions(normalB, normalA);
    seqRegionListsDiffer(rest, merged);
    for (const SeqRange &range : normalB) {
        for (qint64 seq : {range.start(), range.end()}) {
            if (isSeqInRegions(seq, rest))
                abort(); // a removed number is left
            seqRegionsAfter(normalA, seq);
        }
    }

    QList<qint64> seqs;
    for (const SeqRange &range : normalA)
        seqs << range.start() << range.end();
    seqListToRegions(seqs);
    if (a.size() >= 1 && b.size() >= 1)
        unreadRange(a.first().start(), a.first().end(), b.first().start());
    return 0;
}
