/*
 * Reads QDataStream fields but checks their big-endian counts against the bytes left first, so a
 * false count cannot trigger a huge allocation. blockFit and listFit judge the field and readIf
 * acts on it: a count that is too large marks the reader damaged, after which reads give default
 * values without touching the stream.
 */
#include "bridge/PayloadReader.h"

#include <QIODevice>
#include <QUrl>
#include <QtEndian>

namespace {

// Bytes of the 32-bit count in front of every sized field.
constexpr qint64 kCountSize = 4;
// The count of a null text or byte array.
constexpr quint32 kNullCount = 0xffffffffu;

} // namespace

PayloadReader::PayloadReader(const QByteArray &payload)
    : m_payload(payload)
    , m_in(&m_payload, QIODevice::ReadOnly)
{
}

int PayloadReader::position() const
{
    return static_cast<int>(m_in.device()->pos());
}

// A text of three characters has the count 6, because UTF-16 takes two bytes each; with 10 bytes
// in all, the block ends at 10. An odd count cannot be a text. A null value has no bytes after its
// count.
PayloadReader::Fit PayloadReader::blockFit(qint64 offset, bool evenSize, qint64 *end) const
{
    const qint64 size = m_payload.size();
    if (size - offset < kCountSize)
        return Fit::Short;
    const quint32 count = qFromBigEndian<quint32>(m_payload.constData() + offset);
    qint64 blockEnd = offset + kCountSize;
    if (count != kNullCount) {
        if ((evenSize && count % 2 != 0) || count > size - blockEnd)
            return Fit::TooLong;
        blockEnd += count;
    }
    if (end)
        *end = blockEnd;
    return Fit::Whole;
}

PayloadReader::Fit PayloadReader::listFit(qint64 offset, int blocksPerElement) const
{
    const qint64 size = m_payload.size();
    if (size - offset < kCountSize)
        return Fit::Short;
    // With two blocks per element and 24 bytes left, at most 24 / 8 = 3 elements fit.
    const quint32 count = qFromBigEndian<quint32>(m_payload.constData() + offset);
    // Every block takes at least its count.
    if (count > (size - offset - kCountSize) / (kCountSize * blocksPerElement))
        return Fit::TooLong;
    qint64 at = offset + kCountSize;
    for (qint64 block = 0; block < qint64(count) * blocksPerElement; ++block) {
        // A block cut short inside a list also means the list's count was false.
        if (blockFit(at, true, &at) != Fit::Whole)
            return Fit::TooLong;
    }
    return Fit::Whole;
}

template <typename T>
PayloadReader &PayloadReader::readIf(Fit fit, T &value)
{
    if (fit == Fit::TooLong)
        m_damaged = true;
    if (m_damaged) {
        value = T();
        return *this;
    }
    m_in >> value;
    return *this;
}

PayloadReader &PayloadReader::operator>>(QString &value)
{
    return readIf(blockFit(m_in.device()->pos(), true), value);
}

PayloadReader &PayloadReader::operator>>(QByteArray &value)
{
    return readIf(blockFit(m_in.device()->pos(), false), value);
}

PayloadReader &PayloadReader::operator>>(QUrl &value)
{
    // A URL travels as the byte array of its encoded form.
    return readIf(blockFit(m_in.device()->pos(), false), value);
}

PayloadReader &PayloadReader::operator>>(QStringList &value)
{
    return readIf(listFit(m_in.device()->pos(), 1), value);
}

PayloadReader &PayloadReader::operator>>(QMap<QString, QString> &value)
{
    return readIf(listFit(m_in.device()->pos(), 2), value);
}

// Fixed-size values have no count to check, but readIf still honours earlier damage.
PayloadReader &PayloadReader::operator>>(bool &value)
{
    return readIf(Fit::Whole, value);
}

PayloadReader &PayloadReader::operator>>(qint32 &value)
{
    return readIf(Fit::Whole, value);
}

PayloadReader &PayloadReader::operator>>(qint64 &value)
{
    return readIf(Fit::Whole, value);
}
