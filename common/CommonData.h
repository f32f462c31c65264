#ifndef PARLIX_COMMONDATA_H
#define PARLIX_COMMONDATA_H

#include "core/CServiceNumData.h"
#include "core/FriendData.h"
#include "core/MucRoomData.h"
#include "core/PresenceData.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkRequest;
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

    // --- Authorised requests ---
    // A new request for the source's URL with the source's raw headers,
    // except any "Authorization" header, and a Cookie header that holds the
    // one cookie "imAuthId" with the passport object's auth id (empty when
    // the context holds no passport object). Nothing else of the source is
    // carried over.
    QNetworkRequest makeAuthorizedRequest(const QNetworkRequest &source) const;
    // --- End of authorised requests ---

    // --- Record maps and the head-image request list ---
    // Contacts by full JID; head-image refreshes already asked for; presence
    // by JID; rooms by room JID; service accounts by account id.
    QMap<QString, FriendData> getUserInfoMap() const { return m_userInfoMap; }
    // One entry per non-empty JID: the stored record or a default one.
    QMap<QString, FriendData> getUserInfoMap(const QStringList &jids) const
    {
        return entriesFor(m_userInfoMap, jids);
    }
    void setUserInfoMap(const QMap<QString, FriendData> &map)
    {
        if (!map.isSharedWith(m_userInfoMap))
            m_userInfoMap = map;
    }

    QStringList getHeadImageRequestList() const { return m_headImageRequestList; }
    void addHeadImageRequest(const QString &jid) { m_headImageRequestList.append(jid); }

    // The stored presence of each non-empty JID, or a default record that
    // carries the JID.
    QMap<QString, PresenceData> getPresenceMap(const QStringList &jids) const
    {
        QMap<QString, PresenceData> result;
        for (const QString &jid : jids) {
            if (jid.isEmpty())
                continue;
            const auto it = m_presenceMap.constFind(jid);
            if (it != m_presenceMap.constEnd()) {
                result.insert(jid, it.value());
            } else {
                PresenceData presence;
                presence.jid = jid;
                result.insert(jid, presence);
            }
        }
        return result;
    }
    // Merges updates: a new JID is taken as it is; a known one takes the
    // update's presenceValue2 when that is not 0, else its showType when the
    // update's flag is set, else presenceValue2 0; always presenceValue1.
    void updatePresenceMap(const QMap<QString, PresenceData> &updates)
    {
        for (auto it = updates.constBegin(); it != updates.constEnd(); ++it) {
            if (it.key().isEmpty())
                continue;
            const PresenceData &update = it.value();
            auto stored = m_presenceMap.find(it.key());
            if (stored == m_presenceMap.end()) {
                m_presenceMap.insert(it.key(), update);
                continue;
            }
            PresenceData merged = stored.value();
            if (update.presenceValue2 != 0)
                merged.presenceValue2 = update.presenceValue2;
            else if (update.presenceFlag)
                merged.showType = update.showType;
            else
                merged.presenceValue2 = 0;
            merged.presenceValue1 = update.presenceValue1;
            stored.value() = merged;
        }
    }
    // Every stored presence becomes a default record carrying its JID.
    void resetPresenceMap()
    {
        for (auto it = m_presenceMap.begin(); it != m_presenceMap.end(); ++it) {
            PresenceData presence;
            presence.jid = it.key();
            it.value() = presence;
        }
    }

    QMap<QString, MucRoomData> getRoomMap() const { return m_roomMap; }
    QMap<QString, MucRoomData> getRoomMap(const QStringList &roomJids) const
    {
        return entriesFor(m_roomMap, roomJids);
    }
    // Overwrites or inserts each entry with a non-empty key; others stay.
    void updateRoomMap(const QMap<QString, MucRoomData> &rooms) { storeEntries(m_roomMap, rooms); }
    // A room that is cleared: no longer alive and no longer existing.
    void resetRoomFlags(const QString &roomJid)
    {
        const auto it = m_roomMap.constFind(roomJid);
        if (it == m_roomMap.constEnd())
            return;
        MucRoomData room = it.value();
        room.roomFlag1 = false;
        room.isExist = false;
        m_roomMap.insert(roomJid, room);
    }

    QMap<QString, CServiceNumData> getServiceNumMap() const { return m_serviceNumMap; }
    // The same copy; the argument is not used.
    QMap<QString, CServiceNumData> getServiceNumMap(int) const { return m_serviceNumMap; }
    void updateServiceNumMap(const QMap<QString, CServiceNumData> &services)
    {
        storeEntries(m_serviceNumMap, services);
    }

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
    QMap<QString, FriendData> m_userInfoMap;
    QStringList m_headImageRequestList;
    QMap<QString, PresenceData> m_presenceMap;
    QMap<QString, MucRoomData> m_roomMap;
    QMap<QString, CServiceNumData> m_serviceNumMap;

    template <typename Record>
    static QMap<QString, Record> entriesFor(const QMap<QString, Record> &map, const QStringList &keys)
    {
        QMap<QString, Record> result;
        for (const QString &key : keys) {
            if (!key.isEmpty())
                result.insert(key, map.value(key));
        }
        return result;
    }
    template <typename Record>
    static void storeEntries(QMap<QString, Record> &map, const QMap<QString, Record> &entries)
    {
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            if (!it.key().isEmpty())
                map.insert(it.key(), it.value());
        }
    }
};

#endif
