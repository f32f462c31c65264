#ifndef PARLIX_CMEDIAMSGMGR_H
#define PARLIX_CMEDIAMSGMGR_H

#include <QObject>

class MessageData;

// The audio and video media manager: downloads the media files of messages.
// One object, created on first use.
class CMediaMsgMgr : public QObject
{
    Q_OBJECT
public:
    static CMediaMsgMgr *instance();
    // Puts another object (a test's recorder) in place of the built-in one;
    // nullptr brings the built-in one back.
    static void setInstance(CMediaMsgMgr *replacement);

    explicit CMediaMsgMgr(QObject *parent = nullptr);
    ~CMediaMsgMgr() override;

    virtual void downloadMessageMedia(const MessageData &message);
    // Forgets every media download that has not finished yet.
    virtual void clearPendingDownloads();
};

#endif
