#ifndef PARLIX_CREPLYBOUNDS_H
#define PARLIX_CREPLYBOUNDS_H

#include <QString>

class QNetworkReply;
class QNetworkRequest;

// What the transfers read from a server, and how much of it:
// - the JSON reply of a service request (download address, upload ticket,
//   callbacks, PUT and part replies) is read up to jsonReplyLimit() bytes;
//   a longer one is refused;
// - a file body is never written past the size that the request (for a
//   media file: its message), the Content-Length or the Content-Range
//   announces, and where none is given past fileCeiling(); a media
//   download never takes more than fileCeiling() at all, and never an
//   empty file;
// - a reply whose Content-Length values disagree (repeated headers or a
//   comma list, the first of which the access manager would go by) or
//   cannot be read is refused;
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
    // Watches a JSON reply: refused when it comes in a content coding,
    // announces more than jsonReplyLimit() bytes or lengths that disagree,
    // or brings more than that. Called right after the request is made,
    // before control returns to the event loop: the read buffer is in place
    // before the first byte of the answer arrives, and the bytes are counted
    // as they come (readyRead), so a reply past the limit is aborted within
    // about one read buffer.
    static void guardJsonReply(QNetworkReply *reply);
    // The read buffer of a guarded JSON reply. The access manager hands the
    // reply its bytes in blocks and waits as soon as the next block would
    // not fit, which leaves a reply that is not read holding at least half
    // of its buffer: with twice the limit (and a byte) a reply too long
    // always shows it, and one within the limit always fits whole.
    static qint64 jsonReadBufferSize() { return 2 * (jsonReplyLimit() + 1); }
    // The body length every Content-Length header of the reply gives (-1
    // when there is none); refusal says why when they disagree or one is
    // no length.
    static qint64 contentLength(const QNetworkReply *reply, QString &refusal);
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
    // the same, and the Content-Length headers agree among themselves. With
    // capped (a media file), a file beyond fileCeiling() is refused even
    // when it is announced, and so is one announced empty.
    static FileHead judgeFileHead(const QNetworkReply *reply, qint64 offset, qint64 requestSize, bool capped);
    // Empty when a file of fileSize bytes is what the head promised (an
    // unannounced body must bring a byte at least); else why it is not.
    // (An announced size of 0 is complete with no byte only where the
    // request announced none and the file is no media file.)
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
