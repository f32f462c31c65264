#ifndef PARLIX_DINGMSGMANAGER_H
#define PARLIX_DINGMSGMANAGER_H

#include <QObject>
#include <QString>

// The urgent-message manager: cached urgent messages and their audio
// downloads. One object, created on first use.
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

    virtual void downloadDingAudio(const QString &sessionId, const QString &sequenceId, const QString &fileId,
                                   const QString &fileName);
};

#endif
