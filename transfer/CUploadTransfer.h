#ifndef PARLIX_CUPLOADTRANSFER_H
#define PARLIX_CUPLOADTRANSFER_H

#include "transfer/CHttpVexorUploadFileBase.h"
#include "transfer/UpLoadRequestData.h"

#include <QObject>

#include <QString>

class QNetworkAccessManager;

// What the two upload transfers (offline file, group share) share up to the
// end of the object-storage upload: the stored name, the ticket address
// chosen by the file size, the ticket's form body and the uploader that is
// set up with them.
class CUploadTransfer
{
public:
    // Files of this size and more ask for the multipart ticket.
    static constexpr qint64 kMultipartTicketSize = 524288000;
    // The file type the file service is told.
    static const char *const kFileType; // "temporary"

    CUploadTransfer() = delete;

    // The name the file is stored under: the upper-case SHA-1 of the last
    // element of the local path, with "." and the element's suffix when it
    // has one.
    static QString storedFileName(const QString &localPath);
    // The ticket address for a file of this size.
    static QString ticketUrl(qint64 fileSize);
    // "fileName=...&fileSize=...&fileType=temporary&receiver=...&sender=...".
    static QString ticketBody(const UpLoadRequestData &data);
    // An uploader for the record with the session id and access manager,
    // set up for the IM file service; owned by the caller.
    static CHttpVexorUploadFileBase *createUploader(const QString &sessionId, QNetworkAccessManager *pManager,
                                                    const UpLoadRequestData &data);

    // Creates the uploader of a transfer, connects its progress and its end
    // to the transfer's slot_HttpProgress and slot_RequestFinish and posts
    // the ticket request. The transfer owns what it returns.
    template <class Transfer>
    static CHttpVexorUploadFileBase *startUpload(Transfer *transfer, const QString &sessionId,
                                                 QNetworkAccessManager *pManager, const UpLoadRequestData &data)
    {
        CHttpVexorUploadFileBase *uploader = createUploader(sessionId, pManager, data);
        QObject::connect(uploader, &CHttpVexorUploadFileBase::signal_UpdateProgress, transfer,
                         &Transfer::slot_HttpProgress);
        QObject::connect(uploader, &CHttpVexorUploadFileBase::signal_RequestFinish, transfer,
                         &Transfer::slot_RequestFinish);
        uploader->sendUploadRequest(ticketUrl(data.iFileSize), ticketBody(data));
        return uploader;
    }
    // Stops the uploader when one runs.
    static void cancelUpload(CHttpVexorUploadFileBase *uploader);
};

#endif
