/*
 * Holds the identity, text and flags of the logged-in user as plain values behind getters and
 * setters. Nothing is checked or derived: a getter returns what was last set, and setting one
 * value leaves the others as they are. The setters signal no change, so a caller that keeps a
 * returned value does not see later updates.
 */
#ifndef PARLIX_LOGINUSERINFO_H
#define PARLIX_LOGINUSERINFO_H

#include <QString>

// The host's record of the logged-in user, held by the context object.
class LoginUserInfo
{
public:
    QString getDomain() const { return m_domain; }
    QString getUserId() const { return m_userId; }
    QString getCompanyCode() const { return m_companyCode; }
    bool getLoginFlagA() const { return m_loginFlagA; }
    QString getUid() const { return m_uid; }
    void setUid(const QString &uid) { m_uid = uid; }
    QString getLoginText() const { return m_loginText; }
    bool getLoginFlagB() const { return m_loginFlagB; }
    bool getLoginFlagC() const { return m_loginFlagC; }
    bool getLoginFlagD() const { return m_loginFlagD; }
    bool getLoginFlagE() const { return m_loginFlagE; }
    bool getLoginFlagF() const { return m_loginFlagF; }

    // The host fills the record.
    void setDomain(const QString &domain) { m_domain = domain; }
    void setUserId(const QString &userId) { m_userId = userId; }
    void setCompanyCode(const QString &code) { m_companyCode = code; }
    void setLoginFlagA(bool flag) { m_loginFlagA = flag; }
    void setLoginText(const QString &text) { m_loginText = text; }
    void setLoginFlagB(bool flag) { m_loginFlagB = flag; }
    void setLoginFlagC(bool flag) { m_loginFlagC = flag; }
    void setLoginFlagD(bool flag) { m_loginFlagD = flag; }
    void setLoginFlagE(bool flag) { m_loginFlagE = flag; }
    void setLoginFlagF(bool flag) { m_loginFlagF = flag; }

private:
    QString m_domain;
    QString m_userId;
    QString m_companyCode;
    // The flags start false and the texts start null, so a record that has not been filled cannot
    // be told from one filled with false and empty values.
    bool m_loginFlagA = false;
    QString m_uid;
    QString m_loginText;
    bool m_loginFlagB = false;
    bool m_loginFlagC = false;
    bool m_loginFlagD = false;
    bool m_loginFlagE = false;
    bool m_loginFlagF = false;
};

#endif
