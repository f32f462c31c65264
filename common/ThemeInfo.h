/*
 * Declares the theme record from three field lists: the leading texts, the icon glyphs and the
 * remaining texts. Every list is expanded twice inside the class, first into accessors and then
 * into private members, so a field added to a list gets both together. Most setters store the text
 * as it is given, without checking it. The bubble image and padding setters are written by hand
 * because they compute what they store, and one call to an image setter fills two fields.
 */
#ifndef PARLIX_THEMEINFO_H
#define PARLIX_THEMEINFO_H

#include <QChar>
#include <QColor>
#include <QString>

// Text fields of the theme record, in record order: (field, Name used in the
// getter and setter). The bubble paddings have setters of their own.
#define PARLIX_THEME_TEXTS_HEAD(TEXT, PADDING)                                                   \
    TEXT(themeKey, ThemeKey)                                                                     \
    TEXT(displayName, DisplayName)                                                               \
    TEXT(secondName, SecondName)                                                                 \
    TEXT(accentColor, AccentColor)                                                               \
    TEXT(extraText1, ExtraText1)                                                                 \
    TEXT(color1, Color1)                                                                         \
    TEXT(color2, Color2)                                                                         \
    TEXT(extraText2, ExtraText2)                                                                 \
    TEXT(color3, Color3)                                                                         \
    TEXT(color4, Color4)                                                                         \
    TEXT(color5, Color5)                                                                         \
    TEXT(color6, Color6)                                                                         \
    TEXT(watermarkColor, WatermarkColor)                                                         \
    TEXT(extraText3, ExtraText3)                                                                 \
    TEXT(color7, Color7)                                                                         \
    TEXT(color8, Color8)                                                                         \
    TEXT(color9, Color9)                                                                         \
    TEXT(color10, Color10)                                                                       \
    TEXT(color11, Color11)                                                                       \
    TEXT(extraText4, ExtraText4)                                                                 \
    TEXT(extraText5, ExtraText5)                                                                 \
    TEXT(previewImage, PreviewImage)                                                             \
    TEXT(pinImage, PinImage)                                                                     \
    TEXT(leftBubbleBorderImage, LeftBubbleBorderImage)                                           \
    TEXT(leftBubbleBorderWidths, LeftBubbleBorderWidths)                                         \
    PADDING(leftBubblePadding, LeftBubblePadding)                                                \
    TEXT(rightBubbleBorderImage, RightBubbleBorderImage)                                         \
    TEXT(rightBubbleBorderWidths, RightBubbleBorderWidths)                                       \
    PADDING(rightBubblePadding, RightBubblePadding)                                              \
    TEXT(resourceFolder, ResourceFolder)

// Kept apart from the texts because these fields are QChar. A QChar holds one UTF-16 unit, so a
// glyph above U+FFFF does not fit in such a field.
#define PARLIX_THEME_GLYPHS(GLYPH)                                                               \
    GLYPH(iconGlyph1, IconGlyph1)                                                                \
    GLYPH(iconGlyph2, IconGlyph2)                                                                \
    GLYPH(iconGlyph3, IconGlyph3)                                                                \
    GLYPH(iconGlyph4, IconGlyph4)                                                                \
    GLYPH(iconGlyph5, IconGlyph5)                                                                \
    GLYPH(iconGlyph6, IconGlyph6)                                                                \
    GLYPH(iconGlyph7, IconGlyph7)                                                                \
    GLYPH(iconGlyph8, IconGlyph8)

// Takes one macro where the head list takes two, because no field in this part needs special
// treatment. The order of the entries becomes the order of the members, so moving a line also
// moves the member in the object.
#define PARLIX_THEME_TEXTS_TAIL(TEXT)                                                            \
    TEXT(color12, Color12)                                                                       \
    TEXT(color13, Color13)                                                                       \
    TEXT(color14, Color14)                                                                       \
    TEXT(color15, Color15)                                                                       \
    TEXT(color16, Color16)                                                                       \
    TEXT(color17, Color17)                                                                       \
    TEXT(color18, Color18)                                                                       \
    TEXT(color19, Color19)                                                                       \
    TEXT(color20, Color20)                                                                       \
    TEXT(color21, Color21)                                                                       \
    TEXT(color22, Color22)                                                                       \
    TEXT(color23, Color23)                                                                       \
    TEXT(mentionColor, MentionColor)                                                             \
    TEXT(color24, Color24)                                                                       \
    TEXT(color25, Color25)                                                                       \
    TEXT(color26, Color26)                                                                       \
    TEXT(color27, Color27)                                                                       \
    TEXT(color28, Color28)                                                                       \
    TEXT(color29, Color29)                                                                       \
    TEXT(color30, Color30)                                                                       \
    TEXT(color31, Color31)                                                                       \
    TEXT(extraText6, ExtraText6)                                                                 \
    TEXT(checkBoxStyle, CheckBoxStyle)                                                           \
    TEXT(checkBoxUncheckedHoverStyle, CheckBoxUncheckedHoverStyle)                               \
    TEXT(checkBoxCheckedStyle, CheckBoxCheckedStyle)                                             \
    TEXT(checkBoxCheckedHoverStyle, CheckBoxCheckedHoverStyle)                                   \
    TEXT(checkBoxDisabledStyle, CheckBoxDisabledStyle)                                           \
    TEXT(radioButtonStyle, RadioButtonStyle)                                                     \
    TEXT(radioButtonUncheckedHoverStyle, RadioButtonUncheckedHoverStyle)                         \
    TEXT(radioButtonCheckedStyle, RadioButtonCheckedStyle)                                       \
    TEXT(radioButtonCheckedHoverStyle, RadioButtonCheckedHoverStyle)                             \
    TEXT(radioButtonDisabledStyle, RadioButtonDisabledStyle)

// The colour theme the host shows its windows in: colours, chat-bubble
// pictures, check-box and radio-button style sheets and icon-font glyphs.
// A plain record copied field by field; the context object holds the current
// one. Colours are "#" and six hexadecimal digits.
class ThemeInfo
{
public:
    // A new theme has null texts, null glyphs and both flags false. A getter called before its
    // setter therefore returns an empty text or the character U+0000 and not some default colour
    // or picture.
    ThemeInfo() = default;

    bool getFlag1() const { return m_flag1; }
    bool getFlag2() const { return m_flag2; }
    void setFlag2(bool flag) { m_flag2 = flag; }

// "##" joins the names: TEXT(themeKey, ThemeKey) gives getThemeKey() and setThemeKey(), both
// working on m_themeKey. The field must therefore be spelled as the member without its "m_", and
// Name must be the part after "get". The getter returns a QString by value, so a text fetched
// earlier does not change when the setter is called again.
#define PARLIX_THEME_TEXT_ACCESS(field, Name)                                                    \
    QString get##Name() const { return m_##field; }                                              \
    void set##Name(QString value) { m_##field = value; }
// Produces the getter only. The class declares setLeftBubblePadding and setRightBubblePadding by
// hand, and a generated setter with the same signature would be a second declaration of the same
// member, which does not compile.
#define PARLIX_THEME_PADDING_ACCESS(field, Name) QString get##Name() const { return m_##field; }
// Unlike the text setters, the setter hands back the glyph it was given, so a call can store the
// glyph and pass it on within one expression.
#define PARLIX_THEME_GLYPH_ACCESS(field, Name)                                                   \
    QChar get##Name() const { return m_##field; }                                                \
    QChar set##Name(QChar glyph)                                                                 \
    {                                                                                            \
        m_##field = glyph;                                                                       \
        return glyph;                                                                            \
    }
    // The first argument handles the TEXT entries of the list and the second the PADDING entries.
    // This is the one place where the two kinds are treated differently. The accessors may name
    // members declared further down because member function bodies are compiled as if they
    // followed the whole class.
    PARLIX_THEME_TEXTS_HEAD(PARLIX_THEME_TEXT_ACCESS, PARLIX_THEME_PADDING_ACCESS)
    PARLIX_THEME_GLYPHS(PARLIX_THEME_GLYPH_ACCESS)
    PARLIX_THEME_TEXTS_TAIL(PARLIX_THEME_TEXT_ACCESS)
#undef PARLIX_THEME_TEXT_ACCESS
#undef PARLIX_THEME_PADDING_ACCESS
#undef PARLIX_THEME_GLYPH_ACCESS

    // Border image and border widths of a bubble from a picture path whose
    // base name ends in the four slice widths "_top_right_bottom_left".
    void setLeftBubbleImage(QString path);
    // A name ending in "_22_3_3_9.png" stores the widths "22px 3px 3px 9px" and a border image
    // text that repeats the path and the four numbers. A name with fewer than four parts between
    // underscores leaves both right-hand fields as they were. The left bubble's fields are not
    // touched.
    void setRightBubbleImage(QString path);
    // Padding "Tpx Rpx Bpx Lpx" measured from the bubble's outer edge; stored
    // as measured from the inner edge of the border slices.
    void setLeftBubblePadding(QString padding);
    // Needs four values separated by single spaces, and the right border widths must be stored
    // already. If either text has fewer than four parts, the call changes nothing, so a padding
    // set too early is dropped and not applied later. Setting another right bubble image does not
    // recompute the padding; the setter has to be called again after it.
    void setRightBubblePadding(QString padding);

    // Eight hexadecimal digits RRGGBBAA without "#".
    static QColor colorFromHex(QString hex);
    // "#33af56" gives "51,175,86".
    static QString hexToRgbText(QString color);

private:
    // The flags need initialisers because a plain bool member would otherwise start with an
    // indeterminate value; QString and QChar members initialise themselves.
    bool m_flag1 = false;
    bool m_flag2 = false;
// Name is not used here, but the macro has to accept it because the list passes two arguments for
// every entry.
#define PARLIX_THEME_TEXT_MEMBER(field, Name) QString m_##field;
#define PARLIX_THEME_GLYPH_MEMBER(field, Name) QChar m_##field;
    // The text macro is passed for both kinds, since a padding is stored as a QString like the
    // rest. All three lists must be expanded here as well as in the accessor block above; leaving
    // one out would make its accessors refer to members that do not exist.
    PARLIX_THEME_TEXTS_HEAD(PARLIX_THEME_TEXT_MEMBER, PARLIX_THEME_TEXT_MEMBER)
    PARLIX_THEME_GLYPHS(PARLIX_THEME_GLYPH_MEMBER)
    PARLIX_THEME_TEXTS_TAIL(PARLIX_THEME_TEXT_MEMBER)
#undef PARLIX_THEME_TEXT_MEMBER
#undef PARLIX_THEME_GLYPH_MEMBER
};

#endif
