#ifndef PARLIX_COMMONFUN_H
#define PARLIX_COMMONFUN_H

#include "common/ImageAttributes.h"

#include <QList>
#include <QLocale>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <string>

class CommonData;
class CServiceNumData;
class FriendData;
class MucRoomData;
class PresenceData;
class QDir;
class UserSettings;
class ThemeInfo;
class QColor;
class QFont;
class QFontMetrics;
class QPixmap;
class QWidget;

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
    // The logged-in user, read from the context's login record at every call.
    static QString getMyDomain();
    static QString getMyUserId();
    static QString getMyJid();
    static QString getMyCompanyCode();
    static QString getMyUid();
    static void setMyUid(const QString &uid);
    // JIDs and session ids. A room id starts with "of" or "room"; a two-party
    // session id is the two user ids joined by "_", the smaller one first.
    static QString getUserIdFromJid(const QString &jid);
    static QString toFullJid(const QString &id);
    static QString getSessionId(const QString &jid);
    static QString getSessionIdWith(const QString &userId);
    static QString getSessionIdOf(const QString &userIdA, const QString &userIdB);
    static QString getPeerJid(const QString &sessionId);
    static QString getCustomerFromSessionId(const QString &sessionId);
    static QString getChannelFromSessionId(const QString &sessionId);
    static bool isRoomJid(const QString &text);
    static bool isRoomId(const QString &text);
    static bool isVroomJid(const QString &text);
    static bool isCustomerServiceJid(const QString &text);
    static bool isCustomerServiceId(const QString &text);
    static bool isCustomerServiceSession(const QString &sessionId);
    static bool isAgentSession(const QString &sessionId);
    // One side of the two-party session id is the own user id, compared
    // whole (not as a part of a longer id).
    static bool isOwnSession(const QString &sessionId);
    // The process-wide sequence counter, starting at 0; each call takes one.
    static QString nextSequenceNumber();
    static QString nextImpcId();
    static bool isAllDigits(const QString &text);
    static bool listTextContains(const QString &listText, const QString &separator,
                                 const QString &item);
    static int charIndexForWidth(const QString &text, int width);

    // --- Client files, folders and ini helpers ---
    // The user's Documents folder with "/" separators.
    static QString documentsFolder();
    // Documents + "/TavrinImFiles": default home of messages and databases.
    static QString getImFilesFolder();
    // Documents + "/TavrinIm" and its files "newIMInfo.ini", "Version.ini".
    static QString getImInfoFolder();
    static QString getImInfoIniPath();
    static QString getVersionIniPath();
    // Single values of any INI file, in UTF-8.
    static void writeIniValue(const QString &path, const QString &key, const QVariant &value);
    static QVariant readIniValue(const QString &path, const QString &key,
                                 const QVariant &defaultValue = QVariant());
    static QString getLanguageSetting();
    static QString languageCodeForLocale(QLocale::Language language, QLocale::Country country);
    static QString getClientVersion();
    static QString getProductTitle();
    // Writes the version to "Version.ini" and to the registered value.
    static void setThisVersion(const QString &version);
    static QString getAccountUid(const QString &accountsFile, const QString &account);
    static void migrateSettingsFile(const QString &source, const QString &destination);

    // --- User settings ---

    // --- HTML and text helpers ---
    static QString formatMessageHtml(QString html, bool plainText);
    static void linkifyUrls(QString &text, QString linkStyle);
    // linkifyUrls on the text between the tags of html only.
    static void linkifyTextNodes(QString &html, const QString &linkStyle);
    // Runs rewrite on each run of text between the tags of html, the text
    // of links (<a>...</a>) left out, so that nothing it adds can land
    // inside a tag; true when any text changed.
    static bool rewriteTextNodes(QString &html, const std::function<void(QString &)> &rewrite);
    static void replaceDoubleSpaces(QString &text);
    static void newlineToBr(QString &text);
    static void htmlToPlainText(QString &html);
    static void textToParagraphs(QString &text);
    // Index just past the markup that starts with the "<" at start, read
    // as a browser reads it: past a tag's ">" outside its attribute values,
    // past "-->" for a comment; html's end when it is not closed; start + 1
    // when the "<" starts no markup and is text.
    static int htmlTagEnd(const QString &html, int start);
    static QString escapeLessThan(QString text);
    static QString unescapeHtml(QString text);
    static QString encodeQueryText(QString &text);
    static QString elideNameText(const QString &text);
    static QString wrapByWidthUnits(const QString &text, int unitsPerLine);
    static QString wrapTextToWidth(int maxWidth, const QString &text, const QFontMetrics &metrics,
                                   int maxLines);
    static bool fitTextToLabel(QString text, QWidget *label, QString *out, int maxLines);
    static QMap<QString, ImageAttributes> collectImageAttributes(const QString &html);
    static QStringList collectReceivedPicturePaths(const QString &html);
    static bool isNewerVersion(const QString &current, const QString &candidate);
    static QString removeNumberSeparators(QString text);
    static QString removeNumberSeparatorsAndPrefix(QString text);
    static QString hexColorToRgbText(QString color);
    static std::wstring localToWide(const std::string &text);
    static std::string wideToLocal(const std::wstring &text);

    // --- Theme and style sheets ---
    static ThemeInfo *getThemeInfo();
    static void setThemeInfo(const ThemeInfo &theme);
    static QFont getIconFont();

    // --- Screen DPI scaling ---
    static void scaleWidgetFont(QWidget *widget);
    static QPoint clampToScreen(QPoint position, QRect windowRect);
    static QWidget *topLevelWidget(QWidget *widget);

    // --- Search initials ---
    static QString getSearchInitials(QString name);

    // --- Images and icons ---
    static QPixmap drawNinePatch(QSize targetSize, const QPixmap &source);
    static bool createWaterMarkImage(const QString &suffixText, const QString &mainText,
                                     QString &path);
    static QPixmap getIconFontPixmap(const QString &text, const QColor &colour, const QSize &size,
                                     int pixelSize);
    static QString getStateGlyph(int kind, int variant);
    static QPixmap getTopicMaskPixmap(const QString &picturePath, int size);
    static QPixmap getCircularPixmap(const QString &picturePath, int size);
    static QPixmap cropPixmapToSize(const QString &picturePath, const QSize &target);

    // --- Head-image files ---
    // Saves the own user's head image as user id + "." + suffix and removes
    // the user's pictures of the other formats; the path written to.
    static QString saveHeadImage(const QString &jid, const QPixmap &picture, const QSize &size,
                                 const QString &suffix);
    // SHA-1 of the path and its modification time, 40 lower-case hex digits.
    static QString getFileStampHash(const QString &path);

    // --- Time labels and number formatting ---
    static QString formatFileSize(qint64 bytes);
    static QString formatTransferSpeed(const quint32 &bytes, const quint32 &seconds);
    static qint64 calcTransferRate(qint64 startMsecs, qint64 endMsecs, qint64 bytes);
    static QString formatTransferRate(qint64 startMsecs, qint64 endMsecs, qint64 bytes);
    static QString formatDuration(qint64 seconds);
    static QString formatDurationText(qint64 seconds);
    static QString padNumber4(int number);
    static QString getFileModifiedText(const QString &path);
    // Day labels of message times against the local clock; the forms with
    // a now argument take that time as the current one.
    static QString formatMsecTimeLabel(const QString &msecsSinceEpoch);
    static QString formatMsecTimeLabel(const QString &msecsSinceEpoch, const QDateTime &now);
    static QString formatRelativeAge(const QString &msecsSinceEpoch);
    static QString formatRelativeAge(const QString &msecsSinceEpoch, const QDateTime &now);
    static QString formatDateLabel(const QString &timeText);
    static QString formatDateLabel(const QString &timeText, const QDateTime &now);
    static QString formatDateTimeLabel(const QString &timeText);
    static QString formatDateTimeLabel(const QString &timeText, const QDateTime &now);
    // Widths in character cells: a CJK unified ideograph counts 2.
    static int getDisplayWidth(const QString &text);
    static int getCharDisplayWidth(QChar c);
    static QString cutToDisplayWidth(const QString &text, int maxWidth);
    static QString toSortKey(const QString &text);

    // --- Files, shell and system information ---
    static bool copyDirectory(const QDir &from, const QDir &to, bool overwrite);
    // Digests as upper-case hexadecimal; the file ones are empty when the
    // file cannot be read.
    static QString getFileMd5(const QString &path);
    static QString getFileSha1(const QString &path);
    static QString getMd5Hex(const QString &text);
    static QString getSha1Hex(const QString &text);
    // A "file:" URL of a local path, percent-encoded.
    static QString toFileUrl(const QString &path);
    static QString getFileSizeText(const QString &path);
    static QString getFileName(const QString &path);
    static quint64 getDiskFreeBytes(const QString &path);
    static quint64 getDiskFreeMB(const QString &folder);
    static bool showInExplorer(const QString &path);
    static bool openWith(const QString &path);
    // 0: no such file, 1: refused by the desktop, 2: opened.
    static int openLocalFile(const QString &path);
    static void sendMail(const QStringList &addresses);
    static QStringList getProvinceNames();
    static QList<QMap<QString, QString>> readXmlRecords(const QString &path);
    static QStringList readGbkTextFiles(const QStringList &paths);
    static QString getLocalIpAddress();
    static QString createShortUuid();
    // One CPU reading of a process in percent since the previous reading of
    // any process; -1 when there is none to compare with.
    static int getCpuUsage(qint64 processId);
    static int getProcessCpuUsage();
    static quint64 getProcessMemoryKB();
    static quint64 getTotalPhysicalMemoryKB();
    static int getProcessorCount();
    static int screenDpi();
    // The text of a crash frame; context is the ucontext_t of a signal
    // handler (null gives zero addresses).
    static QString crashFrameText(const void *context);
    static QString crashFrameText(quint64 instructionAddress, quint64 frameAddress);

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
    static QStringList getImageSuffixList();
    static QPixmap getSystemFileIcon(QString path, bool large);
    static QPixmap getFileTypeIcon(const QString &path);
    static QString getFileTypeIconPath(const QString &path, int size);
    static QPixmap getCloudIcon(QString name, bool large, bool isFolder);
    static QString getImageSuffix(const QString &path);
    static bool repairImageSuffix(QString &path);
    static QString getRepairedImagePath(const QString &path, const QString &fallback);
    static QString getSaveImageFilter(QString name);
};

#endif
