/*
 * Tells a picture's format from its leading bytes alone and maps the resulting number to a file
 * suffix; no file name is consulted and nothing is decoded.
 */
#include "common/ImageKind.h"

namespace {

constexpr int kImageKindMinBytes = 4;

struct Signature
{
    int kind;
    const char *bytes;
    int length;
};
// In the order they are tested; BMP compares only "BM", the file size follows.
constexpr Signature kSignatures[] = {
    {1, "BM", 2},
    {2, "\xFF\xD8\xFF\xE0", 4},
    {3, "GIF8", 4},
    {4, "\x89PNG", 4},
};

} // namespace

int getImageKind(const QByteArray &data)
{
    // The minimum holds for BMP too, although its signature is shorter: the two bytes "BM" alone
    // give 0.
    if (data.size() < kImageKindMinBytes)
        return 0;
    for (const Signature &s : kSignatures) {
        if (data.startsWith(QByteArray::fromRawData(s.bytes, s.length)))
            return s.kind;
    }
    return 0;
}

QString imageKindSuffix(int kind)
{
    static const char *const suffixes[] = {"", "bmp", "jpg", "gif", "png"};
    return kind > 0 && kind <= 4 ? QString::fromLatin1(suffixes[kind]) : QString();
}
