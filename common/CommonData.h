#ifndef PARLIX_COMMONDATA_H
#define PARLIX_COMMONDATA_H

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QFont;
class QSqlDatabase;
class CLogWriter;
class CLogThread;
class CMonitorLogger;
class CServerSettings;
class CPassportLoginServer;
class ThemeInfo;
class LoginUserInfo;
class UserSettings;
class SessionManager;

// Stand-in for the host's client-wide context object. The host creates and
// owns it and everything its pointers name; the plug-in only reads and sets
// members. Pointers may be null until the host sets them.
class CommonData
{
public:
    CommonData() = default;
    CommonData(const CommonData &) = delete;
    CommonData &operator=(const CommonData &) = delete;

    QNetworkAccessManager *getNetworkAccessManager() const { return m_networkAccessManager; }
    void setNetworkAccessManager(QNetworkAccessManager *manager) { m_networkAccessManager = manager; }
    CLogWriter *getLogWriter() const { return m_logWriter; }
    void setLogWriter(CLogWriter *writer) { m_logWriter = writer; }
    CLogThread *getLogThread() const { return m_logThread; }
    void setLogThread(CLogThread *thread) { m_logThread = thread; }
    QFont *getIconFont() const { return m_iconFont; }
    void setIconFont(QFont *font) { m_iconFont = font; }
    CMonitorLogger *getMonitorLogger() const { return m_monitorLogger; }
    void setMonitorLogger(CMonitorLogger *logger) { m_monitorLogger = logger; }
    CServerSettings *getServerSettings() const { return m_serverSettings; }
    void setServerSettings(CServerSettings *settings) { m_serverSettings = settings; }
    CPassportLoginServer *getPassportLoginServer() const { return m_passportLoginServer; }
    void setPassportLoginServer(CPassportLoginServer *server) { m_passportLoginServer = server; }
    ThemeInfo *getThemeInfo() const { return m_themeInfo; }
    void setThemeInfo(ThemeInfo *theme) { m_themeInfo = theme; }
    LoginUserInfo *getLoginUserInfo() const { return m_loginUserInfo; }
    void setLoginUserInfo(LoginUserInfo *info) { m_loginUserInfo = info; }
    UserSettings *getUserSettings() const { return m_userSettings; }
    void setUserSettings(UserSettings *settings) { m_userSettings = settings; }
    SessionManager *getSessionManager() const { return m_sessionManager; }
    void setSessionManager(SessionManager *manager) { m_sessionManager = manager; }
    QSqlDatabase *getLocalDatabase() const { return m_localDatabase; }
    void setLocalDatabase(QSqlDatabase *database) { m_localDatabase = database; }
    QList<int> getWordList() const { return m_wordList; }
    void setWordList(const QList<int> &list) { m_wordList = list; }
    QSqlDatabase *getAgentDatabase() const { return m_agentDatabase; }
    void setAgentDatabase(QSqlDatabase *database) { m_agentDatabase = database; }
    int getContextWordA() const { return m_contextWordA; }
    void setContextWordA(int word) { m_contextWordA = word; }
    int getContextWordB() const { return m_contextWordB; }
    void setContextWordB(int word) { m_contextWordB = word; }

    // --- Record maps and the head-image request list ---

private:
    QNetworkAccessManager *m_networkAccessManager = nullptr;
    CLogWriter *m_logWriter = nullptr;
    CLogThread *m_logThread = nullptr;
    QFont *m_iconFont = nullptr;
    CMonitorLogger *m_monitorLogger = nullptr;
    CServerSettings *m_serverSettings = nullptr;
    CPassportLoginServer *m_passportLoginServer = nullptr;
    ThemeInfo *m_themeInfo = nullptr;
    LoginUserInfo *m_loginUserInfo = nullptr;
    UserSettings *m_userSettings = nullptr;
    SessionManager *m_sessionManager = nullptr;
    QSqlDatabase *m_localDatabase = nullptr;
    QList<int> m_wordList;
    QSqlDatabase *m_agentDatabase = nullptr;
    int m_contextWordA = 0;
    int m_contextWordB = 0;

    // --- Record map members ---
};

#endif
