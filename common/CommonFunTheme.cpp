/*
 * Supplies the application's theme record and icon font, preferring what the shared context object
 * already holds. When a context has no theme, a green default is built from tables of setters and
 * values, stored in the context and returned, so later calls find the same record. Without a
 * context, the default is kept in a module variable instead. Replacing the theme copies into the
 * existing record, so a record must have been created first. The fallback icon font stays in this
 * module and is not handed to the context.
 */
#include "common/CommonFun.h"

#include "common/CommonData.h"
#include "common/StyleConstants.h"
#include "common/ThemeInfo.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

#include <vector>

namespace {

// A relative path, so the file is looked up from the process's working directory.
const char kIconFontFile[] = "Resources/BaseConfig/tavrinimiconfont.ttf";
constexpr int kIconFontPixelSize = 12;
const char kLeftBubbleImage[] = "images/Bubbles/bg_chat_bubble_default_left_22_3_3_9.png";
const char kRightBubbleImage[] = "images/Bubbles/bg_chat_bubble_default_right_22_9_3_3.png";

// Theme records this module made for contexts that had none. They are handed
// to the host, which may keep them longer than this module stays loaded, so
// they are never freed (the list keeps them reachable).
std::vector<ThemeInfo *> *const g_ownThemes = new std::vector<ThemeInfo *>();
// The record handed out while no context object is set.
ThemeInfo *g_themeWithoutContext = nullptr;

using S = StyleConstants;
using TextSetter = void (ThemeInfo::*)(QString);
using GlyphSetter = QChar (ThemeInfo::*)(QChar);

// Fills a record by running two tables, one of text setters and one of glyph setters. A new text
// property needs one more row, provided its setter matches TextSetter exactly. The display name is
// translated at the moment of filling and stored, so a translator installed later does not change
// an existing record.
void fillGreenTheme(ThemeInfo &theme)
{
    const QString charcoal = S::colorCharcoal();
    // Ends with a slash because the style texts put a bare file name right after %1, giving for
    // example url(Resources/images/icon/btn_checkbox_pressed.png).
    const QString icons = QStringLiteral("Resources/images/icon/");
    // Where a text has both %1 and %2, the two-argument arg() fills them in one pass. The pin
    // image resolves to Resources/NewThemes/ThemeGreen/nail_on.png.
    const struct
    {
        TextSetter set;
        QString value;
    } texts[] = {
        {&ThemeInfo::setThemeKey, QStringLiteral("ThemeGreen")},
        {&ThemeInfo::setDisplayName, QObject::tr("ThemeGreen")},
        {&ThemeInfo::setAccentColor, S::colorThemeGreen()},
        {&ThemeInfo::setColor1, S::colorThemeGreen()},
        {&ThemeInfo::setColor2, S::colorThemeGreen()},
        {&ThemeInfo::setColor3, S::colorPaleGrey()},
        {&ThemeInfo::setColor4, S::colorOffWhite()},
        {&ThemeInfo::setColor5, QStringLiteral("#eaeaea")},
        {&ThemeInfo::setColor6, QStringLiteral("#dddddd")},
        {&ThemeInfo::setWatermarkColor, QStringLiteral("#e8e9eb")},
        {&ThemeInfo::setColor7, S::colorWhite()},
        {&ThemeInfo::setColor8, S::colorWhite()},
        {&ThemeInfo::setColor9, S::colorMidGrey()},
        {&ThemeInfo::setColor10, QStringLiteral("#ebfaeb")},
        {&ThemeInfo::setColor11, S::colorThemeGreen()},
        {&ThemeInfo::setPreviewImage, QStringLiteral("Resources/NewThemes/ColorGreen/bg_preview.png")},
        {&ThemeInfo::setPinImage,
         QStringLiteral("Resources/NewThemes/%1/%2").arg(QStringLiteral("ThemeGreen"), QStringLiteral("nail_on.png"))},
        {&ThemeInfo::setResourceFolder, QStringLiteral("ThemeGreen")},
        {&ThemeInfo::setColor12, S::colorLightGrey()},
        {&ThemeInfo::setColor13, S::colorWhite()},
        {&ThemeInfo::setColor14, S::colorThemeGreen()},
        {&ThemeInfo::setColor15, S::colorWhite()},
        {&ThemeInfo::setColor16, S::colorCharcoal()},
        {&ThemeInfo::setColor17, S::colorWhite()},
        {&ThemeInfo::setColor18, S::colorGrey()},
        {&ThemeInfo::setColor19, S::colorThemeGreen()},
        {&ThemeInfo::setColor20, S::colorThemeGreen()},
        {&ThemeInfo::setColor21, S::colorSilver()},
        {&ThemeInfo::setColor22, S::colorWhite()},
        {&ThemeInfo::setColor23, S::colorMidGrey()},
        {&ThemeInfo::setMentionColor, S::colorThemeGreen()},
        {&ThemeInfo::setColor24, S::colorMidGrey()},
        {&ThemeInfo::setColor25, S::colorLightGrey()},
        {&ThemeInfo::setColor26, S::colorRed()},
        {&ThemeInfo::setColor27, S::colorSilver()},
        {&ThemeInfo::setColor28, S::colorWhite()},
        {&ThemeInfo::setColor29, S::colorLightGrey()},
        {&ThemeInfo::setColor30, S::colorThemeGreen()},
        {&ThemeInfo::setColor31, S::colorLightGrey()},
        {&ThemeInfo::setCheckBoxStyle,
         QStringLiteral("QCheckBox{color:%1;spacing: 10px;}\tQCheckBox::indicator{width: 16px;"
                        "height: 16px;}QCheckBox::indicator:unchecked{border-image: "
                        "url(Resources/images/icon/btn_checkbox_normal.png);}")
             .arg(charcoal)},
        {&ThemeInfo::setCheckBoxUncheckedHoverStyle,
         QStringLiteral("QCheckBox::indicator:unchecked:hover{border-image: url(%1"
                        "btn_checkbox_normal_hover.png);}")
             .arg(icons)},
        {&ThemeInfo::setCheckBoxCheckedStyle,
         QStringLiteral("QCheckBox::indicator:checked {border-image: url(%1"
                        "btn_checkbox_pressed.png);}")
             .arg(icons)},
        {&ThemeInfo::setCheckBoxCheckedHoverStyle,
         QStringLiteral("QCheckBox::indicator:checked:hover {border-image: url(%1"
                        "btn_checkbox_pressed_hover.png);}")
             .arg(icons)},
        {&ThemeInfo::setCheckBoxDisabledStyle,
         QStringLiteral("QCheckBox::indicator:disabled {border-image: url(%1"
                        "btn_checkbox_disable.png);color:%2;}")
             .arg(icons, charcoal)},
        {&ThemeInfo::setRadioButtonStyle,
         QStringLiteral("QRadioButton{font: 12px '微软雅黑';color:%1;}QRadioButton::indicator{"
                        "width: 16px;height: 16px;}QRadioButton::indicator:unchecked{"
                        "border-image: url(Resources/images/icon/btn_radio_normal.png);\t}")
             .arg(charcoal)},
        {&ThemeInfo::setRadioButtonUncheckedHoverStyle,
         QStringLiteral("QRadioButton::indicator:unchecked:hover{border-image: url(%1"
                        "btn_radio_hover.png);}")
             .arg(icons)},
        {&ThemeInfo::setRadioButtonCheckedStyle,
         QStringLiteral("QRadioButton::indicator:checked{border-image: url(%1"
                        "btn_radio_pressed.png);}")
             .arg(icons)},
        {&ThemeInfo::setRadioButtonCheckedHoverStyle,
         QStringLiteral("QRadioButton::indicator:checked:hover{border-image: url(%1"
                        "btn_radio_pressed_hover.png);}")
             .arg(icons)},
        {&ThemeInfo::setRadioButtonDisabledStyle,
         QStringLiteral("QRadioButton::indicator:disabled{border-image: url(%1"
                        "btn_radio_disable.png);color:%2;}")
             .arg(icons, charcoal)},
    };
    for (const auto &row : texts)
        (theme.*row.set)(row.value);

    // The codes lie in Unicode's private use area, so what they look like depends on the font they
    // are drawn with. The two codes on each row differ by 0x1000, as 0xE603 and 0xF603 do.
    const struct
    {
        GlyphSetter set;
        ushort code;
    } glyphs[] = {
        {&ThemeInfo::setIconGlyph1, 0xE603}, {&ThemeInfo::setIconGlyph2, 0xF603},
        {&ThemeInfo::setIconGlyph3, 0xE602}, {&ThemeInfo::setIconGlyph4, 0xF602},
        {&ThemeInfo::setIconGlyph5, 0xE604}, {&ThemeInfo::setIconGlyph6, 0xF604},
        {&ThemeInfo::setIconGlyph7, 0xE610}, {&ThemeInfo::setIconGlyph8, 0xF610},
    };
    for (const auto &row : glyphs)
        (theme.*row.set)(QChar(row.code));

    theme.setFlag2(false);
    theme.setLeftBubbleImage(QLatin1String(kLeftBubbleImage));
    theme.setRightBubbleImage(QLatin1String(kRightBubbleImage));
}

} // namespace

// Finds or builds the theme record; the result is never null. The pointer refers to the shared
// record, not a copy, and callers must not delete it.
ThemeInfo *CommonFun::getThemeInfo()
{
    CommonData *data = getCommonData();
    if (data && data->getThemeInfo())
        return data->getThemeInfo();
    // This record serves only calls made without a context. Once a context exists its own record
    // is used, so a pointer taken earlier does not refer to the context's theme.
    if (!data && g_themeWithoutContext)
        return g_themeWithoutContext;

    auto *theme = new ThemeInfo();
    g_ownThemes->push_back(theme);
    fillGreenTheme(*theme);
    // Storing the record is what makes the next call return it; otherwise each call would build
    // and list another one.
    if (data)
        data->setThemeInfo(theme);
    else
        g_themeWithoutContext = theme;
    return theme;
}

// Assigns over the record in place instead of swapping pointers, so pointers obtained from
// getThemeInfo() stay valid and see the new values. Without a context, or with one that has no
// record yet, the call does nothing.
void CommonFun::setThemeInfo(const ThemeInfo &theme)
{
    CommonData *data = getCommonData();
    if (data && data->getThemeInfo())
        *data->getThemeInfo() = theme;
}

// Returns the context's font as it is when there is one, without applying the pixel size below.
// The caller gets a copy, so changing it does not affect later calls.
QFont CommonFun::getIconFont()
{
    CommonData *data = getCommonData();
    if (data && data->getIconFont())
        return *data->getIconFont();

    // Made on the first call and kept for the process (GUI thread only).
    static bool s_registered = false;
    static QString s_family;
    static QFont *s_font = nullptr;
    if (!s_registered) {
        // Set before the attempt, so a failed load is not repeated. The first call decides the
        // family for the whole process and therefore has to come after the QGuiApplication is
        // created.
        s_registered = true;
        // Qt's font database needs a GUI application; under a plain QCoreApplication, or none, the
        // cast gives null and registration is skipped.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            const int id = QFontDatabase::addApplicationFont(QLatin1String(kIconFontFile));
            // A failed addApplicationFont() returns -1, for which the family list is empty, so the
            // one check below covers failure too.
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                s_family = families.first();
        }
        // Without the font file the glyphs fall back to the default font. Never
        // freed: fonts must not outlive the GUI application at exit.
        s_font = s_family.isEmpty() ? new QFont() : new QFont(s_family);
    }
    s_font->setPixelSize(kIconFontPixelSize);
    s_font->setStyleStrategy(QFont::PreferAntialias);
    return *s_font;
}
