#ifndef PARLIX_COMMONFUN_H
#define PARLIX_COMMONFUN_H

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class CommonData;
class CServiceNumData;
class FriendData;
class MucRoomData;
class PresenceData;
class UserSettings;

// The static utility collection. No instance is ever created; its
// process-wide values are statics. The definitions are split by topic over
// several CommonFun*.cpp files.
class CommonFun : public QObject
{
    Q_OBJECT
public:
    CommonFun() = delete;

    // --- Context object access ---
    static void setCommonData(CommonData *data);
    static CommonData *getCommonData();
    static UserSettings *getUserSettings();
    static void setUserSettings(UserSettings *settings);
    static bool getDefaultOnSwitch();
    static void setDefaultOnSwitch(bool value);
    static qint64 getFirstServerValue();
    static void setFirstServerValue(qint64 value);
    static qint64 getSecondServerValue();
    static void setSecondServerValue(qint64 value);
    static bool getDefaultOffSwitch();
    static void setDefaultOffSwitch(bool value);
    static int getContextWordA();
    static int getContextWordB();
    static bool getLoginUserFlag();
    static bool getLoginUserFlagB();
    static bool getLoginUserFlagD();
    static bool getLoginUserFlagE();
    static bool getLoginUserFlagF();
    static QString getLoginUserText();
    static QString getOaUrlArgument();
    static void setOaUrlArgument(const QString &argument);
    static bool isAccountUidMapEnabled();

    // --- Identity, JID and session-id helpers ---

    // --- Client files, folders and ini helpers ---

    // --- User settings ---

    // --- HTML and text helpers ---

    // --- Theme and style sheets ---

    // --- Screen DPI scaling ---

    // --- Search initials ---

    // --- Images and icons ---

    // --- Head-image files ---

    // --- Time labels and number formatting ---

    // --- Files, shell and system information ---

    // --- Context record maps ---
    // Forwarders to the context object's maps; without a context the getters
    // answer what an empty context would and the setters do nothing.
    static QMap<QString, FriendData> getUserInfoMap();
    static QMap<QString, FriendData> getUserInfoMap(const QStringList &jids);
    static void setUserInfoMap(const QMap<QString, FriendData> &map);
    static QStringList getHeadImageRequestList();
    static void addHeadImageRequest(const QString &jid);
    static QMap<QString, PresenceData> getPresenceMap(const QStringList &jids);
    static void updatePresenceMap(const QMap<QString, PresenceData> &updates);
    static void resetPresenceMap();
    static QMap<QString, MucRoomData> getRoomMap();
    static QMap<QString, MucRoomData> getRoomMap(const QStringList &roomJids);
    static void updateRoomMap(const QMap<QString, MucRoomData> &rooms);
    static void resetRoomFlags(const QString &roomJid);
    static QMap<QString, CServiceNumData> getServiceNumMap();
    static QMap<QString, CServiceNumData> getServiceNumMap(int unused);
    static void updateServiceNumMap(const QMap<QString, CServiceNumData> &services);
    // The presence of one JID (a default record carrying the JID when the
    // context has none); sends no event.
    static PresenceData getPresenceData(const QString &jid);

    // --- File-type icons and image formats ---
};

#endif
