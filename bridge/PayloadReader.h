#ifndef PARLIX_PAYLOADREADER_H
#define PARLIX_PAYLOADREADER_H

#include <QByteArray>
#include <QDataStream>
#include <QMap>
#include <QString>
#include <QStringList>

class QUrl;

// Reads the plain fields of an event payload in Qt's QDataStream formats.
// Every size a field announces (the bytes of a text or byte array, the
// elements of a list or map) is checked against the bytes left before
// anything is read or allocated: a field that announces more than the payload
// holds is not read, it and every later field read as empty values, and the
// reader reports the payload as damaged. A payload that simply ends early is
// not damaged: the missing fields read as default values.
class PayloadReader
{
public:
    explicit PayloadReader(const QByteArray &payload);

    PayloadReader &operator>>(QString &value);
    PayloadReader &operator>>(QByteArray &value);
    PayloadReader &operator>>(QUrl &value);
    PayloadReader &operator>>(QStringList &value);
    PayloadReader &operator>>(QMap<QString, QString> &value);
    PayloadReader &operator>>(bool &value);
    PayloadReader &operator>>(qint32 &value);
    PayloadReader &operator>>(qint64 &value);

    // True once a field announced more than the payload holds.
    bool isDamaged() const { return m_damaged; }
    // True while every field read so far was whole.
    bool isOk() const { return !m_damaged && m_in.status() == QDataStream::Ok; }
    // Offset of the next field in the payload.
    int position() const;

private:
    enum class Fit { Whole, Short, TooLong };
    // How the sized block at offset (a 32-bit byte count, all ones for a
    // null value, then the bytes; texts hold an even count) fits; end
    // receives its end when it is whole.
    Fit blockFit(qint64 offset, bool evenSize, qint64 *end = nullptr) const;
    // How the list at offset (a 32-bit element count, then the elements of
    // blocksPerElement texts each) fits.
    Fit listFit(qint64 offset, int blocksPerElement) const;
    template <typename T>
    PayloadReader &readIf(Fit fit, T &value);

    QByteArray m_payload;
    QDataStream m_in;
    bool m_damaged = false;
};

#endif
