/*
 * Holds replies to a byte bound and works out from the headers how long a file may become.
 * guardJsonReply() ties its checks to the reply's own signals, while judgeFileHead() judges a file
 * reply from its headers and returns the limits that incompleteText() later compares with the file
 * size. A refusal is stored as a property on the reply before the abort, so errorText() can name
 * the real reason afterwards. askForPlainBody() belongs before sending, because the byte counts
 * are meant for a body that is not inflated.
 */
#include "transfer/CReplyBounds.h"

#include "core/CLogManger.h"
#include "transfer/TransferLogText.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QList>
#include <QUrl>
#include <QVariant>

#include <atomic>

namespace {

// Shared by the whole process, and atomic so that one thread may set a limit while another reads
// it.
std::atomic<qint64> g_jsonReplyLimit{CReplyBounds::kDefaultJsonReplyLimit};
std::atomic<qint64> g_fileCeiling{CReplyBounds::kDefaultFileCeiling};

const char *const kRefusalProperty = "parlixRefusal";
const QByteArray kAcceptEncoding = QByteArrayLiteral("Accept-Encoding");
const QByteArray kContentEncoding = QByteArrayLiteral("Content-Encoding");
const QByteArray kContentLength = QByteArrayLiteral("Content-Length");
const QByteArray kIdentity = QByteArrayLiteral("identity");
constexpr int kPartialStatus = 206;

} // namespace

void CReplyBounds::setJsonReplyLimit(qint64 bytes)
{
    // Zero or a negative value brings the default back.
    g_jsonReplyLimit = bytes > 0 ? bytes : kDefaultJsonReplyLimit;
}

qint64 CReplyBounds::jsonReplyLimit()
{
    return g_jsonReplyLimit;
}

void CReplyBounds::setFileCeiling(qint64 bytes)
{
    g_fileCeiling = bytes > 0 ? bytes : kDefaultFileCeiling;
}

qint64 CReplyBounds::fileCeiling()
{
    return g_fileCeiling;
}

void CReplyBounds::askForPlainBody(QNetworkRequest &request)
{
    // With an Accept-Encoding of its own the access manager inflates
    // nothing: what arrives is what is counted.
    if (!request.hasRawHeader(kAcceptEncoding))
        request.setRawHeader(kAcceptEncoding, kIdentity);
}

QString CReplyBounds::contentCoding(const QNetworkReply *reply)
{
    // An empty result means a plain body: a missing header and "identity" count alike.
    const QByteArray coding = reply->rawHeader(kContentEncoding).trimmed().toLower();
    return coding.isEmpty() || coding == kIdentity ? QString() : QString::fromLatin1(coding);
}

void CReplyBounds::guardJsonReply(QNetworkReply *reply)
{
    if (!reply)
        return;
    // Read once and captured below, so a later change of the limit does not touch a reply already
    // guarded.
    const qint64 limit = jsonReplyLimit();
    // The server waits once the reply holds its read buffer (the reply is
    // read only at its end). A reply that sends a body starts its request
    // only from the event loop, and the size set before that start does
    // not reach the access manager's network thread: it is set again
    // right after the start, before any byte of the answer can arrive.
    const qint64 buffer = jsonReadBufferSize();
    reply->setReadBufferSize(buffer);
    QMetaObject::invokeMethod(reply, [reply, buffer]() { reply->setReadBufferSize(buffer); }, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit]() {
        const QString coding = contentCoding(reply);
        if (!coding.isEmpty()) {
            refuse(reply, QStringLiteral("content coding ") + coding + QStringLiteral(" refused"));
            return;
        }
        QString refusal;
        // Without a Content-Length the result is -1, which passes; such a reply is held only by
        // the two counts below.
        const qint64 length = contentLength(reply, refusal);
        if (!refusal.isEmpty())
            refuse(reply, refusal);
        else if (length > limit)
            refuse(reply, tooLargeText(limit));
    });
    // Counted as the bytes arrive: the progress signal is held back by the
    // access manager and would come only after much more.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, limit]() {
        // Nothing is read before the end, so the bytes waiting are the whole body so far. A body
        // of exactly the limit passes.
        if (reply->bytesAvailable() > limit)
            refuse(reply, tooLargeText(limit));
    });
    // This count runs from the start of the body and so does not depend on what is still unread.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64) {
        if (received > limit)
            refuse(reply, tooLargeText(limit));
    });
}

// Returns -1 both for a missing header and for a refused one, so callers must look at refusal
// first. Equal repeats are accepted: "5, 5" gives 5, while "5, 6" is refused.
qint64 CReplyBounds::contentLength(const QNetworkReply *reply, QString &refusal)
{
    refusal.clear();
    // The access manager joins repeated headers into one comma list.
    QList<QByteArray> values;
    for (const QNetworkReply::RawHeaderPair &pair : reply->rawHeaderPairs()) {
        if (pair.first.compare(kContentLength, Qt::CaseInsensitive) == 0)
            values << pair.second.split(',');
    }
    qint64 length = -1;
    for (const QByteArray &value : qAsConst(values)) {
        const QByteArray text = value.trimmed();
        // toLongLong() would accept a sign, so "+5" is ruled out beforehand. An empty list
        // element, as in "5,", and a number too large for qint64 are refused too.
        bool ok = !text.isEmpty() && text.at(0) != '+' && text.at(0) != '-';
        const qint64 number = ok ? text.toLongLong(&ok) : -1;
        if (!ok) {
            refusal = QStringLiteral("Content-Length is no length");
            return -1;
        }
        if (length >= 0 && number != length) {
            refusal = QStringLiteral("Content-Length values disagree (") + QString::number(length)
                      + QStringLiteral(", ") + QString::number(number) + QStringLiteral(")");
            return -1;
        }
        length = number;
    }
    return length;
}

bool CReplyBounds::contentRange(const QNetworkReply *reply, qint64 &first, qint64 &last, qint64 &total)
{
    const QByteArray value = reply->rawHeader("Content-Range").trimmed();
    if (!value.startsWith("bytes "))
        return false;
    const int dash = value.indexOf('-');
    const int slash = value.indexOf('/');
    if (dash < 0 || slash < dash)
        return false;
    bool firstOk = false;
    bool lastOk = false;
    first = value.mid(6, dash - 6).trimmed().toLongLong(&firstOk);
    last = value.mid(dash + 1, slash - dash - 1).trimmed().toLongLong(&lastOk);
    const QByteArray totalText = value.mid(slash + 1).trimmed();
    bool totalOk = totalText == "*";
    total = totalOk ? -1 : totalText.toLongLong(&totalOk);
    // last is the index of the final byte, not a count, so it must stay below the total. The
    // output values may already be changed when this returns false.
    return firstOk && lastOk && totalOk && first >= 0 && last >= first && (total < 0 || last < total);
}

CReplyBounds::FileHead CReplyBounds::judgeFileHead(const QNetworkReply *reply, qint64 offset, qint64 requestSize,
                                                   bool capped)
{
    FileHead head;
    const QString coding = contentCoding(reply);
    if (!coding.isEmpty()) {
        head.refusal = QStringLiteral("content coding ") + coding + QStringLiteral(" refused");
        return head;
    }
    // Every size the request and the reply announce for the whole file.
    QList<qint64> sizes;
    // A request size of 0 means that none was announced and adds nothing to the comparison.
    if (requestSize > 0)
        sizes << requestSize;
    const qint64 length = contentLength(reply, head.refusal);
    if (!head.refusal.isEmpty())
        return head;
    // Content-Length counts only the bytes of this reply; the offset already on disk is added to
    // get the size of the whole file.
    if (length >= 0)
        sizes << offset + length;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == kPartialStatus) {
        qint64 first = 0;
        qint64 last = 0;
        qint64 total = 0;
        // A part that starts elsewhere would put its bytes at the wrong place in the file.
        if (!contentRange(reply, first, last, total) || first != offset) {
            head.refusal = QStringLiteral("Content-Range does not start at ") + QString::number(offset);
            return head;
        }
        // The part must reach the end of the file: for offset 100, "bytes 100-149/200" ends at 150
        // of 200 and is refused.
        if (total >= 0 && last + 1 != total) {
            head.refusal = QStringLiteral("part ends at ") + QString::number(last + 1) + QStringLiteral(" of ")
                           + QString::number(total) + QStringLiteral(" bytes");
            return head;
        }
        sizes << last + 1;
    }
    // All sources must agree. With offset 100, a Content-Length of 100 and "bytes 100-199/200"
    // both give 200; a Content-Length of 99 would give 199 and refuse the reply.
    for (qint64 size : qAsConst(sizes)) {
        if (size != sizes.first()) {
            head.refusal = QStringLiteral("reply announces ") + QString::number(size) + QStringLiteral(" bytes, not ")
                           + QString::number(sizes.first());
            return head;
        }
    }
    head.expectedEnd = sizes.isEmpty() ? -1 : sizes.first();
    // Without any announced size the ceiling bounds the writing. An announced size may exceed the
    // ceiling only when capped is false.
    head.writeLimit = head.expectedEnd >= 0 ? head.expectedEnd : fileCeiling();
    if (capped && head.writeLimit > fileCeiling()) {
        head.refusal = QStringLiteral("file larger than ") + QString::number(fileCeiling()) + QStringLiteral(" bytes");
        return head;
    }
    // No media file is empty.
    if (capped && head.expectedEnd == 0)
        head.refusal = QStringLiteral("reply announces an empty file");
    return head;
}

QString CReplyBounds::incompleteText(const FileHead &head, qint64 fileSize)
{
    // With no announced end a cut body cannot be told from a whole one, so only an empty file
    // counts as incomplete.
    if (head.expectedEnd < 0)
        return fileSize > 0 ? QString() : QStringLiteral("body ended without a byte");
    // A file longer than announced is reported as well, not just a shorter one.
    if (fileSize == head.expectedEnd)
        return QString();
    return QStringLiteral("body ended at ") + QString::number(fileSize) + QStringLiteral(" of ")
           + QString::number(head.expectedEnd) + QStringLiteral(" bytes");
}

QString CReplyBounds::tooLargeText(qint64 limit)
{
    return QStringLiteral("reply larger than ") + QString::number(limit) + QStringLiteral(" bytes");
}

QString CReplyBounds::overLimitText(qint64 limit)
{
    return QStringLiteral("body longer than ") + QString::number(limit) + QStringLiteral(" bytes");
}

void CReplyBounds::refuseStatus(QNetworkReply *reply)
{
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // Worded like Qt's own text for a failed HTTP status, but with the query and user info taken
    // out of the address.
    refuse(reply, QStringLiteral("Error transferring ") + reply->url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)
                      + QStringLiteral(" - server replied: ") + reason);
}

void CReplyBounds::refuse(QNetworkReply *reply, const QString &reason)
{
    // A finished reply can no longer be stopped, and its own result stays as it is.
    if (!reply || reply->isFinished())
        return;
    // Several checks may refuse the same reply; the first reason is kept. It must be set before
    // abort(), which makes the reply emit finished(), so handlers may ask for the reason during
    // that call.
    if (refusal(reply).isEmpty())
        reply->setProperty(kRefusalProperty, reason);
    LOG_ERROR << "CReplyBounds::refuse(),ERROR," << reason << ",url="
              << reply->url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo) << "\n";
    reply->abort();
}

QString CReplyBounds::refusal(const QNetworkReply *reply)
{
    return reply ? reply->property(kRefusalProperty).toString() : QString();
}

QString CReplyBounds::errorText(const QNetworkReply *reply)
{
    if (!reply)
        return QString();
    const QString reason = refusal(reply);
    // The stored reason goes first, because after an abort errorString() tells only that the
    // operation was cancelled.
    return TransferLogText::withoutQueries(reason.isEmpty() ? reply->errorString() : reason);
}
