#include "core/MessageReceiptData.h"

#include <array>

namespace {
// The receipt-kind words by their codes.
const std::array<QLatin1String, 5> kReceiptWords = {
    QLatin1String("receive"), QLatin1String("read"), QLatin1String("delete"),
    QLatin1String("burn"), QLatin1String("recall")};
} // namespace

int receiptKindFromText(const QString &word)
{
    for (size_t code = 0; code < kReceiptWords.size(); ++code) {
        if (word == kReceiptWords[code])
            return int(code);
    }
    return MessageReceiptData::Receive;
}

QString receiptKindToText(int kind)
{
    if (kind < 0 || kind >= int(kReceiptWords.size()))
        return QString();
    return kReceiptWords[size_t(kind)];
}
