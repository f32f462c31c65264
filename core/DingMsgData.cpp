/*
 * Turns the list fields of a record into single column texts and back. The parts of an attachment
 * or acknowledgement entry are joined with ","; attachments are separated by ":" and
 * acknowledgements by ";". Readers skip an entry they cannot split and go on with the rest. The
 * file, picture and acknowledgement readers add to what the record already holds, so a fresh
 * record is needed to get just the column's content, while the audio and unacknowledged readers
 * overwrite.
 */
#include "core/DingMsgData.h"

#include <QMap>
#include <QRegularExpression>

namespace {
const QChar kPartSeparator = QLatin1Char(',');
const QChar kAttachmentSeparator = QLatin1Char(':');
const QChar kAckSeparator = QLatin1Char(';');
// Written for an acknowledgement without a time.
const QString kNoAckTime = QStringLiteral("0");

// Parts of an attachment entry: id, name, size; of the audio text also the
// duration.
constexpr int kFileParts = 3;
constexpr int kAudioParts = 4;
constexpr int kAckParts = 2;

bool isDecimal(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+$"));
    return decimal.match(text).hasMatch();
}

// An entry of `expected` parts, or a longer one whose trailing numbers are
// decimal: a name that itself held "," is joined back together. The result
// has `expected` parts, or is empty when the entry cannot be read.
QStringList entryParts(const QStringList &parts, int expected)
{
    // An exact count is accepted without the decimal check; a size that is no number then converts
    // to 0 in the caller.
    if (parts.size() == expected)
        return parts;
    // One for a file (size), two for audio (size and duration).
    const int numbers = expected - 2;   // the parts after the name
    if (parts.size() < expected)
        return QStringList();
    // Counting from the end finds where the name stops. With 3 parts expected, "7,a,b,12" has "12"
    // as its decimal tail, so the middle is rejoined and the result is "7", "a,b", "12".
    for (int k = parts.size() - numbers; k < parts.size(); ++k) {
        if (!isDecimal(parts.at(k)))
            return QStringList();
    }
    QStringList joined;
    joined << parts.first() << parts.mid(1, parts.size() - 1 - numbers).join(kPartSeparator);
    joined << parts.mid(parts.size() - numbers);
    return joined;
}

QString attachmentsText(const QList<DingFileData> &list)
{
    QStringList entries;
    for (const DingFileData &file : list)
        entries << file.id + kPartSeparator + file.name + kPartSeparator + QString::number(file.size);
    return entries.join(kAttachmentSeparator);
}

void readAttachments(const QString &text, QList<DingFileData> &list)
{
    if (text.isEmpty())
        return;
    const QStringList entries = text.split(kAttachmentSeparator);
    for (const QString &entry : entries) {
        const QStringList parts = entryParts(entry.split(kPartSeparator), kFileParts);
        if (parts.isEmpty())
            continue;
        DingFileData file;
        file.id = parts.at(0);
        file.name = parts.at(1);
        file.size = parts.at(2).toLongLong();
        list.append(file);
    }
}
} // namespace

QString DingMsgData::fileListText() const
{
    return attachmentsText(fileList);
}

QString DingMsgData::picListText() const
{
    return attachmentsText(picList);
}

QString DingMsgData::audioText() const
{
    // The type decides, not the audio field: a filled attachment on a record of another type is
    // not written.
    if (type != kAudioType)
        return QString();
    return QStringList {audio.id, audio.name, QString::number(audio.size), QString::number(audio.duration)}
        .join(kPartSeparator);
}

QString DingMsgData::ackUserIdListText() const
{
    QStringList entries;
    // An empty time is written as "0" and therefore comes back as "0", not as empty.
    for (const DingAckData &ack : ackUserIdList)
        entries << ack.jid + kPartSeparator + (ack.time.isEmpty() ? kNoAckTime : ack.time);
    return entries.join(kAckSeparator);
}

QString DingMsgData::unAckUserIdListText() const
{
    return unAckUserIdList.join(kPartSeparator);
}

void DingMsgData::setFileListText(const QString &text)
{
    readAttachments(text, fileList);
}

void DingMsgData::setPicListText(const QString &text)
{
    readAttachments(text, picList);
}

void DingMsgData::setAudioText(const QString &text)
{
    if (text.isEmpty())
        return;
    const QStringList parts = entryParts(text.split(kPartSeparator), kAudioParts);
    // Nothing has been assigned yet, so an unreadable entry leaves the previous audio whole.
    if (parts.isEmpty())
        return;
    audio.id = parts.at(0);
    audio.name = parts.at(1);
    audio.size = parts.at(2).toLongLong();
    audio.duration = parts.at(3).toInt();
}

void DingMsgData::setAckUserIdListText(const QString &text)
{
    if (text.isEmpty())
        return;
    // Sorts by time while ackUserIdList keeps the order of the text. Of several entries with the
    // same time, the map holds the jid of the last one.
    QMap<QString, QString> jidByTime;
    const QStringList entries = text.split(kAckSeparator);
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(kPartSeparator);
        // A skipped entry reaches neither ackUserIdList nor ackUserIds.
        if (parts.size() != kAckParts)
            continue;
        DingAckData ack;
        ack.jid = parts.at(0);
        ack.time = parts.at(1);
        ackUserIdList.append(ack);
        jidByTime.insert(ack.time, ack.jid);
    }
    // Ascending by time text, each at the front: newest acknowledgement first.
    for (auto it = jidByTime.constBegin(); it != jidByTime.constEnd(); ++it)
        ackUserIds.prepend(it.value());
}

void DingMsgData::setUnAckUserIdListText(const QString &text)
{
    if (text.isEmpty())
        return;
    unAckUserIdList = text.split(kPartSeparator);
}
