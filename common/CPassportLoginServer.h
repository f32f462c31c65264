#ifndef PARLIX_CPASSPORTLOGINSERVER_H
#define PARLIX_CPASSPORTLOGINSERVER_H

#include <QMutex>
#include <QObject>
#include <QString>

// The client's passport login as the host keeps it in its context object:
// the three cookie values that authorise requests to the company's HTTP
// services. The host creates and owns the object (it lives on the host's
// event thread); this module reads and updates the values from the event
// thread and from the transfer worker thread, so every access to them goes
// through the object's lock.
class CPassportLoginServer : public QObject
{
    Q_OBJECT
public:
    explicit CPassportLoginServer(QObject *parent = nullptr);
    ~CPassportLoginServer() override;

    // Cookie names of the three values.
    static const char *const kAuthIdCookie;   // "imAuthId"
    static const char *const kTgcCookie;      // "IMTGC"
    static const char *const kIdsCookie;      // "im_ids_r_me"

    QString getAuthId() const;
    QString getTGC() const;
    QString getIdsR() const;
    // Each setter keeps a non-empty value; an empty one leaves the held
    // value as it is.
    void setAuthId(const QString &authId);
    void setTGC(const QString &tgc);
    void setIdsR(const QString &ids);

    // Tells the host that the server reported the login as expired.
    void notifyUserOverdue();
    // Called by reply handlers that ask for a fresh passport; logs the
    // state (values masked) and returns.
    void ManualRefreshAuthID();
    // Called by reply handlers when the server reports the user as overdue;
    // logs and returns.
    void UserOverdue();

    // How a cookie value appears in the log: never the value itself.
    static QString maskedValue(const QString &value);

signals:
    void signal_RemCookieChanged(QString strNewCookie);
    void signal_UserOverdue();

private:
    static void storeIfSet(QString &held, const QString &value);

    mutable QMutex m_mutex; // guards the three values below
    QString m_strTGC;
    QString m_strIdsR;
    QString m_strAuthId;
};

#endif
