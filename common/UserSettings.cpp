/*
 * Loads a user's settings from INI files into the fields of one process-wide object.
 * readSaveLocations has to run before readUserSettings, because it settles msgfilepath, from which
 * the user's folder, configuration file and database path are built. Loading can also write: empty
 * privacy values and font sizes not yet converted are stored back into the user's file. Other
 * defaults are applied in memory only.
 */
#include "common/UserSettings.h"

#include "common/CommonFun.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

constexpr int kMaxFontFamilyLength = 50;
constexpr double kOldDefaultFontSize = 12;
constexpr int kRewrittenFontSize = 14;
// Holds characters outside Latin-1, so it is decoded with fromUtf8; the send key below is plain
// ASCII.
const char kDefaultFontFamily[] = "微软雅黑";
const char kDefaultSendKey[] = "Ctrl+Enter";

// An absent key gives an invalid QVariant and so an empty text, which means callers treat absent
// and empty values alike.
QString text(const QSettings &settings, const char *key)
{
    return settings.value(QLatin1String(key)).toString();
}

// True unless the value is exactly "false".
bool notFalse(const QSettings &settings, const char *key)
{
    // An absent key counts as true, and so does "False", since the comparison is case-sensitive.
    return text(settings, key) != QLatin1String("false");
}

// A privacy value defaults to "1", which is written back.
QString privacyValue(QSettings &settings, const char *key)
{
    const QString value = text(settings, key);
    if (!value.isEmpty())
        return value;
    settings.setValue(QLatin1String(key), QStringLiteral("1"));
    return QStringLiteral("1");
}

// Says which group to read and when the font size is converted. The key names inside the group are
// the same for both fonts.
struct FontKeys
{
    const char *group;
    bool onlyFromOldDefault;   // the chat font rewrites only a size of 12
};

// Points at the fields that readFont fills; none of the pointers may be null. The callers list
// them by position, and swapping two of the same type, such as bold and italic, would still
// compile.
struct FontFields
{
    QString *family;
    bool *bold;
    bool *italic;
    double *size;
    bool *underline;
    QColor *color;
};

void readFont(QSettings &settings, const FontKeys &keys, const FontFields &fields)
{
    // Every key up to endGroup is looked up inside this group. Without the matching endGroup, the
    // keys read afterwards would be searched for in the font group.
    settings.beginGroup(QLatin1String(keys.group));
    *fields.family = settings.value(QStringLiteral("fontfamily")).toString();
    *fields.bold = settings.value(QStringLiteral("isbold")).toBool();
    *fields.italic = settings.value(QStringLiteral("isitalic")).toBool();
    *fields.size = settings.value(QStringLiteral("fontsize")).toDouble();
    const bool rewritten = settings.value(QStringLiteral("fontSizeRewrited")).toBool();
    // The conversion to 14 happens once per group. A chat size of 12 becomes 14 while 16 is kept;
    // an agent font gets 14 whatever its size was. The stored flag then lets a user choose 12
    // again without losing it at the next start.
    if (!rewritten && (!keys.onlyFromOldDefault || *fields.size == kOldDefaultFontSize)) {
        *fields.size = kRewrittenFontSize;
        settings.setValue(QStringLiteral("fontsize"), kRewrittenFontSize);
        settings.setValue(QStringLiteral("fontSizeRewrited"), true);
    }
    *fields.underline = settings.value(QStringLiteral("hasunderline")).toBool();
    *fields.color = QColor(settings.value(QStringLiteral("textcolor")).toString());
    settings.endGroup();
}

} // namespace

// filesFolder is filled here because both read methods fall back on it when no folder is
// configured.
UserSettings::UserSettings()
    : filesFolder(CommonFun::getImFilesFolder())
{
}

UserSettings::UserSettings(const UserSettings &other) = default;
UserSettings &UserSettings::operator=(const UserSettings &other) = default;
UserSettings::~UserSettings() = default;

UserSettings *UserSettings::instance()
{
    // Concurrent first calls still create one object, as the language initialises a local static
    // once.
    static UserSettings *const settings = new UserSettings; // never freed
    return settings;
}

QString UserSettings::getChatFontFamily() const
{
    // A name of 50 characters is accepted and one of 51 is not. The stored field keeps its value;
    // only the returned name is replaced.
    if (chatFontFamily.isEmpty() || chatFontFamily.size() > kMaxFontFamilyLength)
        return QString::fromUtf8(kDefaultFontFamily);
    return chatFontFamily;
}

QString UserSettings::getAbsoluteMsgFilePath() const
{
    // A relative path is resolved against the working directory at the time of the call.
    return QFileInfo(msgfilepath).absoluteFilePath();
}

void UserSettings::readSaveLocations()
{
    {
        QSettings settings(CommonFun::getImInfoIniPath(), QSettings::IniFormat);
        // The codec has to be set before the first value is read, or non-ASCII paths would be
        // decoded wrongly.
        settings.setIniCodec("UTF-8");
        SaveToRoot = text(settings, "/msgSetting/SaveToRoot");
        SaveToMyDoc = text(settings, "/msgSetting/SaveToMyDoc");
        SaveToMyChosen = text(settings, "/msgSetting/SaveToMyChosen");
        const QString path = text(settings, "/msgSetting/msgfilepath");
        msgfilepath = path.isEmpty() ? filesFolder : path;
    }
    const QString absolute = getAbsoluteMsgFilePath();
    // mkpath also creates missing parent folders.
    if (!QFileInfo(absolute).isDir())
        QDir().mkpath(absolute);
}

void UserSettings::readUserSettings(const QString &folderName)
{
    userFolderName = folderName;
    // With msgfilepath "D:/im" and folder name "u1" this is "D:/im/u1".
    userFolder = msgfilepath + QLatin1Char('/') + userFolderName;
    // Ends in "/", unlike userFolder, so a file name can be appended directly.
    headImageFolder = userFolder + QStringLiteral("/designHeadImage/");
    appDataFolder = QFileInfo(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).absoluteFilePath();
    userConfigPath = msgfilepath + QLatin1Char('/') + userFolderName + QStringLiteral("/newConfig.ini");
    // Lies beside the user folders and does not depend on folderName, so all users under this
    // msgfilepath share it.
    allUsersInfoPath = msgfilepath + QStringLiteral("/allusers/usersInfo.ini");
    clientInfoPath = CommonFun::getImInfoIniPath();
    localDatabasePath =
        QFileInfo(msgfilepath + QLatin1Char('/') + userFolderName + QStringLiteral("/localData.db")).absoluteFilePath();

    QSettings settings(userConfigPath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");

    // The two start-up switches share one field; the second one read wins.
    autoLogin = text(settings, "/basicSetting/autoLogin");
    autoLogin = text(settings, "/basicSetting/autoLunch");
    autoLogin_statu = text(settings, "/basicSetting/autoLogin_statu");
    mainwindowWarn = text(settings, "/basicSetting/mainwindowWarn");
    hideMainWindow = text(settings, "/basicSetting/hideMainWindow");
    closeMainWindow = text(settings, "/basicSetting/closeMainWindow");
    closeVoice = text(settings, "/basicSetting/closeVoice");
    openUnColsedDialog = text(settings, "/basicSetting/openUnColsedDialog");
    alwaysCloseAllDialog = text(settings, "/basicSetting/alwaysCloseAllDialog");
    notAllIMUser = text(settings, "/basicSetting/notAllIMUser");
    haveExistFriend = text(settings, "/basicSetting/haveExistFriend");

    const QString transfer = text(settings, "/msgSetting/transfilepath");
    if (transfer.isEmpty()) {
        // The fallback is under filesFolder even when msgfilepath points elsewhere; for "u1" it
        // ends in "/u1/fileRec".
        defaultTransFilePath = filesFolder + QLatin1Char('/') + userFolderName + QStringLiteral("/fileRec");
        transfilepath = defaultTransFilePath;
    } else {
        transfilepath = transfer;
    }
    allowShaked = text(settings, "/msgSetting/allowShaked");
    msgSync = text(settings, "/msgSetting/msgSync");
    const QString notAutoSort = text(settings, "/msgSetting/NotAutoSort");
    // The key has the opposite sense of the field: absent or "0" turns sorting on, and any other
    // value turns it off.
    autoSort = notAutoSort.isEmpty() || notAutoSort == QLatin1String("0");
    // Off unless the value is exactly "1", so an absent key means false here.
    showAllRoom = text(settings, "/msgSetting/showAllRoom") == QLatin1String("1");

    ChangeToAway = text(settings, "/statusSetting/ChangeToAway");
    awayMinute = text(settings, "/statusSetting/awayMinute");
    ChangeToBusy = text(settings, "/statusSetting/ChangeToBusy");
    IsAutoReply = text(settings, "/statusSetting/IsAutoReply");
    AutoReplyStr = text(settings, "/statusSetting/AutoReplyStr");
    AutoReplyList = settings.value(QStringLiteral("/statusSetting/AutoReplyList")).toStringList();
    FastReplyStr = text(settings, "/statusSetting/FastReplyStr");
    FastReplyList = settings.value(QStringLiteral("/statusSetting/FastReplyList")).toStringList();

    CatchMsgHotkey = text(settings, "/hotkeySetting/CatchMsgHotkey");
    CutPictureHotKey = text(settings, "/hotkeySetting/CutPictureHotKey");
    SendMsgFastkey = text(settings, "/hotkeySetting/SendMsgFastkey");
    // The default is not written back, unlike the privacy values, so the file still shows that no
    // key was chosen.
    if (SendMsgFastkey.isEmpty())
        SendMsgFastkey = QString::fromLatin1(kDefaultSendKey);
    // Anything but "0", an absent key included, becomes "1".
    SnapHide = text(settings, "/hotkeySetting/SnapHide") == QLatin1String("0") ? QStringLiteral("0")
                                                                               : QStringLiteral("1");

    allAllowed = text(settings, "/safeSetting/allAllowed");
    someAllowed = text(settings, "/safeSetting/someAllowed");
    allForbidden = text(settings, "/safeSetting/allForbidden");

    readFont(settings, {"chatFontSetting", true},
             {&chatFontFamily, &chatFontBold, &chatFontItalic, &chatFontSize, &chatFontUnderline, &chatTextColor});

    // An absent or non-numeric value gives 0.
    NeedHide = settings.value(QStringLiteral("/HideSetting/NeedHide")).toInt();

    CanSearch = privacyValue(settings, "/privacySetting/CanSearch");
    CanViewCompanyInfo = privacyValue(settings, "/privacySetting/CanViewCompanyInfo");
    CanViewMobile = privacyValue(settings, "/privacySetting/CanViewMobile");

    const QString bubble = text(settings, "/msgSetting/airBubbleMode");
    // On when the key is absent; a stored value other than "1" turns it off.
    airBubbleMode = bubble.isEmpty() || bubble == QLatin1String("1");

    // These three start out true and stay so until "false" is stored.
    FirstOpenBurn = notFalse(settings, "/BurnMsg/FirstOpenBurn");
    FirstReadBurnMsg = notFalse(settings, "/BurnMsg/FirstReadBurnMsg");
    FirstRecallMsg = notFalse(settings, "/RecallMsg/FirstRecallMsg");

    // With false here, the size is converted whatever it was, not just when it is 12.
    readFont(settings, {"agentChatFontSetting", false},
             {&agentFontFamily, &agentFontBold, &agentFontItalic, &agentFontSize, &agentFontUnderline,
              &agentTextColor});
}
