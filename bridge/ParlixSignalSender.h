/*
 * Gives emitters and listeners a common object, so that neither side needs to know the other. Code
 * normally meets at instance(), but the constructor is public, and signals of a separately made
 * hub do not reach connections on the shared one. Arguments travel as values, raw pointers or
 * non-const references, and the kind decides how long the data must live and which connection
 * types work.
 */
#ifndef PARLIX_PARLIXSIGNALSENDER_H
#define PARLIX_PARLIXSIGNALSENDER_H

#include "core/FileTransferData.h"
#include "core/FriendData.h"
#include "core/MessageData.h"
#include "core/OfflineFileData.h"
#include "core/PresenceData.h"
#include "core/VcardInfo.h"

#include <QImage>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// Only a pointer to this class appears in the signals, so a declaration is enough.
class CHttpFunNew;

// A plain signal hub for objects that connect to it: connection state,
// contacts and cards, rooms and members, messages, file transfers, hot keys
// and calls. It holds no data and does nothing but emit. The order of the
// signals is part of its meta-object.
class ParlixSignalSender : public QObject
{
    Q_OBJECT
public:
    static ParlixSignalSender *instance();

    explicit ParlixSignalSender(QObject *parent = nullptr);
    ~ParlixSignalSender() override;

signals:
    void signal_isConnected(bool);
    void signal_MyUnconfirmedResultReceived(QMap<QString, QStringList>, QMap<QString, QString>);
    void signal_labelrequest(QString, QString);
    void signal_openMucDialog(QString, QString, QString);
    void signal_addordeleteRoomFriend(bool, QString, FriendData);
    void signal_chatmucSubjectChanged(QString, QString);
    void signal_MucChatIsComposing(QString, QString, bool iscomposing);
    // For a queued connection the record type must be known to Qt's meta-type system, because the
    // argument is copied into an event.
    void signal_MucChatMsgReceive(MessageData);
    // The signal moves no ownership. The object must stay alive until the last slot using it has
    // run, which for a queued slot is after the emit returns.
    void signal_ReceiveFiletransferInvite(FileTransferData *);
    void signal_sendFile(QString, FileTransferData *);
    void signal_sendOfflineFile(CHttpFunNew *, OfflineFileData);
    void signal_offlineFileMsgRevc(MessageData);
    void signal_mCancelOnlineFile(QString, QString, QString, QString);
    void signal_UpdateFriendPresence(QString);
    void signal_addFriend(QString);
    void signal_updateFriend(QString);
    void signal_IsPaused(QString);
    void signal_friendVcardInfo(QString, VcardInfo);
    void signal_myProfileRecv();
    // With a direct connection a slot works on the emitter's own object and can change it. Qt
    // cannot queue a non-const reference, so this form does not suit listeners on another thread.
    void signal_messageReceived(MessageData &);
    void signal_mProgress(QString, qlonglong, qlonglong);
    void signal_fileTransSucced(FileTransferData &);
    void signal_DownLoadDone(QString, bool);
    void signal_UpLoadDone(QString, bool);
    void signal_mfileError(QString, FileTransferData::Error);
    void signal_ConfirmedResultByJidReceived(QString, QMap<QString, QString>);
    void signal_MyConfirmedResultReceived(QMap<QString, QString>);
    void signal_loadpicture(QString jid, QString loadpic, QString hasload, QString url);
    void signal_registerHotKey(int type, QString newKey, QString oldKey);
    void signal_labelChanged();
    void signal_updateMucFrd(FriendData data);
    void signal_stopFileTransfer();
    void signal_mucFrdStatusChanged(QString frdJid, PresenceData::ePcShowType type);
    void signal_disconnect();
    void signal_updateCreatorName(QString frdJid, QString name);
    void signal_removedRoom(QString roomJid);
    void signal_vcardPhotoRecved(QString jid, QString imgpath);
    void signal_ReceivedAVCall(QString jid, bool b_isVideo);
    // The jid is a non-const reference, so emitting needs a named QString, not a temporary.
    void signal_callFinished(bool isVideoCall, QString &frdjid, int reasontype, bool ismyselfhangup, bool isIncome);
    void signal_callSuccess(QString &frdjid, bool isVideo);
    void signal_channelSuccess(QString &frdjid, bool isVideo);
    // QImage is implicitly shared, so passing both frames by value copies no pixels.
    void signal_updateVideo(QImage localimage, QImage remoteimage);
    void signal_noVideoCaptureDevice();
    void signal_noAudioInputDevice();
    void signal_noAudioOutputDevice();
    void signal_queryExistWidget(QString str_jid, bool b_isVideo);
    void signal_myStatusChanged(PresenceData::ePcShowType showType);
};

#endif
