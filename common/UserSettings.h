/*
 * Keeps a user's settings as a plain record: public fields, with thin accessors over many of them.
 * Values come in through the setters or the two readers, and code such as the chat HTML builder
 * takes them out through the getters or straight from the fields. Setters make no range or length
 * check; where a value is checked, as in getChatFontFamily(), that happens on reading. The path
 * fields depend on msgfilepath, so it has to be in place before readUserSettings() runs.
 */
#ifndef PARLIX_USERSETTINGS_H
#define PARLIX_USERSETTINGS_H

#include <QColor>
#include <QString>
#include <QStringList>

// One signed-in user's preferences and the folders and files of that user.
// The host builds and fills one record and hands it out through the
// context object; the fields keep the order the host relies on. The two
// readers fill a record from "newIMInfo.ini" and the user's "newConfig.ini".
class UserSettings
{
public:
    UserSettings();
    // Because the copy operations and the destructor are declared here, the class gets no implicit
    // move operations, so moving a record copies it.
    UserSettings(const UserSettings &other);
    UserSettings &operator=(const UserSettings &other);
    ~UserSettings();

    // A process-wide record of this module's own, built by the default
    // constructor on first use; nothing here fills it.
    static UserSettings *instance();

    // Save locations and the message-file folder from "newIMInfo.ini";
    // creates that folder when missing.
    void readSaveLocations();
    // Per-user paths and the per-user settings file; msgfilepath must be
    // set before.
    void readUserSettings(const QString &userFolderName);

    // The getters return copies. QString shares its data until one side changes, so a copy is
    // cheap, and a later setter call does not alter a string already handed out.
    QString getMainwindowWarn() const { return mainwindowWarn; }
    QString getCloseVoice() const { return closeVoice; }
    QString getAllowShaked() const { return allowShaked; }
    QString getIsAutoReply() const { return IsAutoReply; }
    QString getAutoReplyStr() const { return AutoReplyStr; }
    // A bare folder name, not a path: the chat HTML code puts it between "../" and "/picRec/" to
    // form the address of a stored picture.
    QString getUserFolderName() const { return userFolderName; }
    // Returns userFolder, not msgfilepath. The picture code appends "/picRec/" to it to find the
    // local files.
    QString getMsgFileFolder() const { return userFolder; }
    QString getUserConfigPath() const { return userConfigPath; }
    QString getHeadImageFolder() const { return headImageFolder; }
    // The family when it holds 1 to 50 characters, otherwise "微软雅黑".
    QString getChatFontFamily() const;
    // msgfilepath made absolute against the current folder.
    QString getAbsoluteMsgFilePath() const;

    // On/off options like this one are kept as text exactly as given; what a text means is decided
    // where it is read.
    void setAutoLogin(const QString &value) { autoLogin = value; }
    void setAutoLunch(const QString &value) { autoLogin = value; }
    void setAutoLogin_statu(const QString &value) { autoLogin_statu = value; }
    void setMainwindowWarn(const QString &value) { mainwindowWarn = value; }
    void setHideMainWindow(const QString &value) { hideMainWindow = value; }
    void setCloseMainWindow(const QString &value) { closeMainWindow = value; }
    void setCloseVoice(const QString &value) { closeVoice = value; }
    void setOpenUnColsedDialog(const QString &value) { openUnColsedDialog = value; }
    void setSaveToRoot(const QString &value) { SaveToRoot = value; }
    void setSaveToMyDoc(const QString &value) { SaveToMyDoc = value; }
    void setSaveToMyChosen(const QString &value) { SaveToMyChosen = value; }
    // Plain assignment: path fields that are already filled keep their values, so a change made
    // after readUserSettings() does not reach them.
    void setMsgfilepath(const QString &value) { msgfilepath = value; }
    void setTransfilepath(const QString &value) { transfilepath = value; }
    void setAllowShaked(const QString &value) { allowShaked = value; }
    void setChangeToAway(const QString &value) { ChangeToAway = value; }
    void setAwayMinute(const QString &value) { awayMinute = value; }
    void setChangeToBusy(const QString &value) { ChangeToBusy = value; }
    void setIsAutoReply(const QString &value) { IsAutoReply = value; }
    void setAutoReplyStr(const QString &value) { AutoReplyStr = value; }
    // Replaces the whole list; nothing is appended to the earlier entries.
    void setAutoReplyList(const QStringList &value) { AutoReplyList = value; }
    void setFastReplyStr(const QString &value) { FastReplyStr = value; }
    void setFastReplyList(const QStringList &value) { FastReplyList = value; }
    void setCatchMsgHotkey(const QString &value) { CatchMsgHotkey = value; }
    void setCutPictureHotKey(const QString &value) { CutPictureHotKey = value; }
    void setSendMsgFastkey(const QString &value) { SendMsgFastkey = value; }
    void setSnapHide(const QString &value) { SnapHide = value; }
    void setAllAllowed(const QString &value) { allAllowed = value; }
    void setSomeAllowed(const QString &value) { someAllowed = value; }
    void setAllForbidden(const QString &value) { allForbidden = value; }
    void setAlwaysCloseAllDialog(const QString &value) { alwaysCloseAllDialog = value; }
    void setNotAllIMUser(const QString &value) { notAllIMUser = value; }
    void setHaveExistFriend(const QString &value) { haveExistFriend = value; }
    // Stored as given, so chatFontFamily itself can be empty or longer than 50 characters. Code
    // that writes markup should go through getChatFontFamily().
    void setChatFontFamily(const QString &value) { chatFontFamily = value; }
    void setChatFontBold(bool value) { chatFontBold = value; }
    void setChatFontItalic(bool value) { chatFontItalic = value; }
    // A fraction is kept here but cut off when CSS is written: 13.9 gives 13px.
    void setChatFontSize(double value) { chatFontSize = value; }
    void setChatFontUnderline(bool value) { chatFontUnderline = value; }
    // QColor parses the text, so "#ff0000" and "red" both work. Text it cannot parse makes the
    // colour invalid instead of keeping the previous one.
    void setChatTextColor(const QString &name) { chatTextColor = QColor(name); }
    void setAgentFontFamily(const QString &value) { agentFontFamily = value; }
    void setAgentFontBold(bool value) { agentFontBold = value; }
    void setAgentFontItalic(bool value) { agentFontItalic = value; }
    void setAgentFontSize(double value) { agentFontSize = value; }
    void setAgentFontUnderline(bool value) { agentFontUnderline = value; }
    // Parsed in the same way as the chat colour, with the same result for an unknown name.
    void setAgentTextColor(const QString &name) { agentTextColor = QColor(name); }
    void setNeedHide(int value) { NeedHide = value; }
    void setMsgSync(const QString &value) { msgSync = value; }
    void setAirBubbleMode(bool value) { airBubbleMode = value; }
    void setShowAllRoom(bool value) { showAllRoom = value; }
    void setFirstOpenBurn(bool value) { FirstOpenBurn = value; }
    void setFirstReadBurnMsg(bool value) { FirstReadBurnMsg = value; }
    void setAutoSort(bool value) { autoSort = value; }
    void setFirstRecallMsg(bool value) { FirstRecallMsg = value; }
    void setCanSearch(const QString &value) { CanSearch = value; }
    void setCanViewCompanyInfo(const QString &value) { CanViewCompanyInfo = value; }
    void setCanViewMobile(const QString &value) { CanViewMobile = value; }

    // The record's fields, in the host's order. The hostText and hostFlag
    // fields belong to the host; this module neither sets nor reads them.
    QString hostText1;
    // Adding, removing or retyping a field here moves the ones after it, so code built against the
    // old layout would read the wrong members.
    QString autoLogin;
    QString autoLogin_statu;
    QString mainwindowWarn;
    QString hideMainWindow;
    QString closeMainWindow;
    QString closeVoice;
    QString openUnColsedDialog;
    QString SaveToRoot;
    QString SaveToMyDoc;
    QString SaveToMyChosen;
    QString msgfilepath;
    QString transfilepath;
    QString hostText14;
    QString hostText15;
    QString allowShaked;
    QString ChangeToAway;
    QString awayMinute;
    QString ChangeToBusy;
    QString IsAutoReply;
    QString AutoReplyStr;
    QStringList AutoReplyList;
    QString FastReplyStr;
    QStringList FastReplyList;
    QString CatchMsgHotkey;
    QString CutPictureHotKey;
    QString SendMsgFastkey;
    QString SnapHide;
    QString allAllowed;
    QString someAllowed;
    QString allForbidden;
    QString alwaysCloseAllDialog;
    QString notAllIMUser;
    QString haveExistFriend;
    QString chatFontFamily;
    // The bool and number fields need these initial values, as they would otherwise be
    // indeterminate; strings and lists start out empty by themselves.
    bool chatFontBold = false;
    bool chatFontItalic = false;
    // Zero or less makes the chat HTML code use 12 instead.
    double chatFontSize = 0;
    bool chatFontUnderline = false;
    // Invalid until set. An invalid colour's name() is "#000000", so code that must tell "unset"
    // from black has to ask isValid().
    QColor chatTextColor;
    QString agentFontFamily;
    bool agentFontBold = false;
    bool agentFontItalic = false;
    double agentFontSize = 0;
    bool agentFontUnderline = false;
    QColor agentTextColor;
    qint32 NeedHide = 0;
    QString hostText48;
    QString hostText49;
    QString defaultTransFilePath;
    QString filesFolder;
    QString hostText52;
    QString hostText53;
    QString msgSync;
    bool airBubbleMode = false;
    bool hostFlag56 = false;
    bool showAllRoom = false;
    bool FirstOpenBurn = false;
    bool FirstReadBurnMsg = false;
    bool autoSort = false;
    bool FirstRecallMsg = false;
    QString userFolderName;
    // Parent of the picture folder; the code that appends "/picRec/" brings the separator with it.
    QString userFolder;
    QString appDataFolder;
    QString userConfigPath;
    QString allUsersInfoPath;
    QString clientInfoPath;
    QString localDatabasePath;
    QString CanSearch;
    QString CanViewCompanyInfo;
    QString CanViewMobile;
    QString headImageFolder;
};

#endif
