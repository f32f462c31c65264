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

std::atomic<qint64> g_jsonReplyLimit{CReplyBounds::kDefaultJsonReplyLimit};
std::atomic<qint64> g_fileCeiling{CReplyBounds::kDefaultFileCeiling};

const char *const kRefusalProperty = "parlixRefusal";
const QByteArray kAcceptEncoding = QByteArrayLiteral("Accept-Encoding");
const QByteArray kContentEncoding = QByteArrayLiteral("Content-Encoding");
const QByteArray kIdentity = QByteArrayLiteral("identity");
constexpr int kPartialStatus = 206;

} // namespace

void CReplyBounds::setJsonReplyLimit(qint64 bytes)
{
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
    const QByteArray coding = reply->rawHeader(kContentEncoding).trimmed().toLower();
    return coding.isEmpty() || coding == kIdentity ? QString() : QString::fromLatin1(coding);
}

void CReplyBounds::guardJsonReply(QNetworkReply *reply)
{
    if (!reply)
        return;
    const qint64 limit = jsonReplyLimit();
    // One byte more than the limit shows that the reply is too long.
    reply->setReadBufferSize(limit + 1);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit]() {
        const QString coding = contentCoding(reply);
        if (!coding.isEmpty()) {
            refuse(reply, QStringLiteral("content coding ") + coding + QStringLiteral(" refused"));
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit)
            refuse(reply, tooLargeText(limit));
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64) {
        if (received > limit)
            refuse(reply, tooLargeText(limit));
    });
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
    if (requestSize > 0)
        sizes << requestSize;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        sizes << offset + length.toLongLong();
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == kPartialStatus) {
        qint64 first = 0;
        qint64 last = 0;
        qint64 total = 0;
        if (!contentRange(reply, first, last, total) || first != offset) {
            head.refusal = QStringLiteral("Content-Range does not start at ") + QString::number(offset);
            return head;
        }
        if (total >= 0 && last + 1 != total) {
            head.refusal = QStringLiteral("part ends at ") + QString::number(last + 1) + QStringLiteral(" of ")
                           + QString::number(total) + QStringLiteral(" bytes");
            return head;
        }
        sizes << last + 1;
    }
    for (qint64 size : qAsConst(sizes)) {
        if (size != sizes.first()) {
            head.refusal = QStringLiteral("reply announces ") + QString::number(size) + QStringLiteral(" bytes, not ")
                           + QString::number(sizes.first());
            return head;
        }
    }
    head.expectedEnd = sizes.isEmpty() ? -1 : sizes.first();
    head.writeLimit = head.expectedEnd >= 0 ? head.expectedEnd : fileCeiling();
    if (capped && head.writeLimit > fileCeiling()) {
        head.refusal = QStringLiteral("file larger than ") + QString::number(fileCeiling()) + QStringLiteral(" bytes");
        return head;
    }
    return head;
}

QString CReplyBounds::incompleteText(const FileHead &head, qint64 fileSize)
{
    if (head.expectedEnd < 0)
        return fileSize > 0 ? QString() : QStringLiteral("body ended without a byte");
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
    refuse(reply, QStringLiteral("Error transferring ") + reply->url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)
                      + QStringLiteral(" - server replied: ") + reason);
}

void CReplyBounds::refuse(QNetworkReply *reply, const QString &reason)
{
    if (!reply || reply->isFinished())
        return;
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
    return TransferLogText::withoutQueries(reason.isEmpty() ? reply->errorString() : reason);
}
