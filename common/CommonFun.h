#ifndef PARLIX_COMMONFUN_H
#define PARLIX_COMMONFUN_H

#include <QObject>
#include <QString>

class CommonData;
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

    // --- File-type icons and image formats ---
};

#endif
