#ifndef PARLIX_CREPLYBOUNDS_H
#define PARLIX_CREPLYBOUNDS_H

#include <QString>

class QNetworkReply;
class QNetworkRequest;

// What the transfers read from a server, and how much of it:
// - the JSON reply of a service request (download address, upload ticket,
//   callbacks, PUT and part replies) is read up to jsonReplyLimit() bytes;
//   a longer one is refused;
// - a file body is never written past the size that the request, the
//   Content-Length or the Content-Range announces, and where none is given
//   past fileCeiling(); a media download never takes more than
//   fileCeiling() at all;
// - every request asks for the body as it is ("identity"): a reply that
//   still comes in a content coding (which could inflate without bound) is
//   refused.
// A reply that is refused is aborted; the reason stays with the reply, and
// errorText() is the one text every transfer reports for a failed reply
// (never with the query of an address, which carries the storage access key
// and signature). The limits are process-wide; tests set small ones.
class CReplyBounds
{
public:
    static constexpr qint64 kDefaultJsonReplyLimit = 256 * 1024;
    static constexpr qint64 kDefaultFileCeiling = qint64(2) * 1024 * 1024 * 1024;

    CReplyBounds() = delete;

    // Values of 0 or less restore the default.
    static void setJsonReplyLimit(qint64 bytes);
    static qint64 jsonReplyLimit();
    static void setFileCeiling(qint64 bytes);
    static qint64 fileCeiling();

    // Asks for the body without a content coding (unless the request names
    // one itself).
    static void askForPlainBody(QNetworkRequest &request);
    // Watches a JSON reply: refused when it comes in a content coding or
    // announces or brings more than jsonReplyLimit() bytes. The reply
    // buffers no more than that.
    static void guardJsonReply(QNetworkReply *reply);
    // The content coding of the reply other than "identity"; empty when the
    // body comes as it is.
    static QString contentCoding(const QNetworkReply *reply);

    // What the head of a file reply announces, judged against the request.
    struct FileHead
    {
        QString refusal;         // why the body is not taken; empty when it is
        qint64 expectedEnd = -1; // the size of the complete file; -1 when nothing announces it
        qint64 writeLimit = 0;   // no byte is written at or past this offset of the file
    };
    // Judges a 2xx reply whose body is written from offset (0 for a 200) of
    // a file whose request announces requestSize bytes (0 or less: none).
    // A 206 must end where its total says; every size announced (the
    // request's, offset + Content-Length, the Content-Range total) must be
    // the same. With capped, a file beyond fileCeiling() is refused even
    // when it is announced.
    static FileHead judgeFileHead(const QNetworkReply *reply, qint64 offset, qint64 requestSize, bool capped);
    // Empty when a file of fileSize bytes is what the head promised (an
    // unannounced body must bring a byte at least); else why it is not.
    static QString incompleteText(const FileHead &head, qint64 fileSize);
    // The text of a service reply longer than the limit.
    static QString tooLargeText(qint64 limit);
    // The text of a file body that brings more than the limit.
    static QString overLimitText(qint64 limit);
    // "bytes FIRST-LAST/TOTAL" of a 206; false when the header says no
    // such thing (total is -1 for "*").
    static bool contentRange(const QNetworkReply *reply, qint64 &first, qint64 &last, qint64 &total);
    // Refuses a reply whose status is no success, with the text the access
    // manager gives such a reply.
    static void refuseStatus(QNetworkReply *reply);

    // Aborts the reply for the reason (its finished() then runs at once).
    // The first reason given stays.
    static void refuse(QNetworkReply *reply, const QString &reason);
    static QString refusal(const QNetworkReply *reply);
    // The error text of a failed reply: why it was refused, else its own
    // error string; no address in it keeps its query.
    static QString errorText(const QNetworkReply *reply);
};

#endif
