#ifndef PARLIX_COMMONFUN_H
#define PARLIX_COMMONFUN_H

#include "common/ImageAttributes.h"

#include <QMap>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <string>

class CommonData;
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

    // --- Client files, folders and ini helpers ---

    // --- User settings ---

    // --- HTML and text helpers ---
    static QString formatMessageHtml(QString html, bool plainText);
    static void linkifyUrls(QString &text, QString linkStyle);
    static void replaceDoubleSpaces(QString &text);
    static void newlineToBr(QString &text);
    static void htmlToPlainText(QString &html);
    static void textToParagraphs(QString &text);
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

    // --- Time labels and number formatting ---

    // --- Files, shell and system information ---

    // --- Context record maps ---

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
    // The last component of a file name that came from outside (a peer or a
    // server): cut after the last "/" or "\"; empty for "", "." and "..".
    static QString safeFileName(const QString &name);
};

#endif
