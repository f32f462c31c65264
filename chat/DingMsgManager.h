#ifndef PARLIX_DINGMSGMANAGER_H
#define PARLIX_DINGMSGMANAGER_H

#include "core/DingMsgData.h"
#include "core/MediaFileType.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

// The urgent-message manager: the urgent-message records by session id,
// backed by the dingmsginfo table, and the downloads of their audio files
// (and those of their replies) into the user's audio folder. One object,
// created on first use; lives on the host's event thread.
class DingMsgManager : public QObject
{
    Q_OBJECT
public:
    static DingMsgManager *instance();
    // Puts another object (a test's recorder) in place of the built-in one;
    // nullptr brings the built-in one back.
    static void setInstance(DingMsgManager *replacement);

    explicit DingMsgManager(QObject *parent = nullptr);
    ~DingMsgManager() override;

    // Sequence id of an urgent message's own audio (a reply's audio uses the
    // reply's sequence number).
    static const QString kOwnAudioSequenceId; // "0"
    // Folder below the user's message-file folder that holds audio files.
    static const QString kAudioFolder;        // "/AudioMsgRec/"

    // The urgent message of the session id: from the cache, else from the
    // store (and then cached). False, with record left as it was, when
    // neither holds it.
    virtual bool getDingMsg(const QString &sessionId, DingMsgData &record);
    // Keeps the record under the session id, replacing an older one; an
    // empty session id is ignored.
    virtual void cacheDingMsg(const QString &sessionId, const DingMsgData &record);
    // Downloads one audio file into the audio folder unless the same session,
    // sequence and file id are being downloaded already; the result goes to
    // the conversation window (event 4822).
    virtual void downloadDingAudio(const QString &sessionId, const QString &sequenceId, const QString &fileId,
                                   const QString &fileName);

    // The absolute path of an audio file of that name in the user's audio
    // folder. Only the name's last component is used, so a name sent by a
    // peer never leads out of the folder; empty when no file name is left or
    // there are no user settings.
    static QString audioFilePath(const QString &fileName);

    // A set of texts kept for the urgent-message code.
    void addKey(const QString &key);
    bool containsKey(const QString &key) const;
    void clearKeys();

public slots:
    // The one result of a download started by downloadDingAudio.
    void slot_downloadFileFinished(bool bSuccess, QString strSessionId, QString strSequenceId,
                                   MediaFileType eType, QString strFilePath, QString strFileId);

protected:
    // Starts the HTTP download of the file id to filePath. Its result must
    // reach slot_downloadFileFinished exactly once, after this returns.
    virtual void startAudioDownload(const QString &sessionId, const QString &sequenceId, const QString &filePath,
                                    const QString &fileId);

private:
    static QString downloadKey(const QString &sessionId, const QString &sequenceId, const QString &fileId);

    // Keys of the running downloads (session id + sequence id + file id)
    // with the file name asked for.
    QMap<QString, QString> m_mapPendingDownload;
    // Urgent-message records by session id.
    QHash<QString, DingMsgData> m_hashDingMsg;
    QSet<QString> m_setKeys;
};

#endif
