/*
 * Declares the shared colours and style sheets as static getters. The colours live in one macro
 * list, which is expanded in the class to declare the getters and in the source file to define
 * them, so a colour is added or changed in a single place. The style sheets have no such list: a
 * new one needs a declaration here and a body in the source file.
 */
#ifndef PARLIX_STYLECONSTANTS_H
#define PARLIX_STYLECONSTANTS_H

#include <QString>

// The module's palette: colour texts, menu and scroll-bar style sheets and a
// font style. Each is built on first use and kept for the process; the two
// scroll-bar styles are scaled to the screen's DPI when they are built.
// Read them by reference on the GUI thread.
#define PARLIX_STYLE_COLORS(COLOR)                                                               \
    COLOR(colorBlue, "#4290f4")                                                                  \
    COLOR(colorRed, "#e6513d")                                                                   \
    COLOR(colorBlack, "#000000")                                                                 \
    COLOR(colorDarkGreen, "#2f8038")                                                             \
    COLOR(colorLightGrey, "#e0e0e0")                                                             \
    COLOR(colorBrightRed, "#ff383c")                                                             \
    COLOR(colorLimeGreen, "#6ace13")                                                             \
    COLOR(colorMidGrey, "#7c7c7c")                                                               \
    COLOR(colorDarkBlue, "#1f5bb3")                                                              \
    COLOR(colorGreenWhite, "#f5f8f5")                                                            \
    COLOR(colorLightBlue, "#80b6fe")                                                             \
    COLOR(colorLightGreen, "#98d19f")                                                            \
    COLOR(colorPaleGrey, "#eeeff1")                                                              \
    COLOR(colorCharcoal, "#333333")                                                              \
    COLOR(colorOffWhite, "#f2f3f5")                                                              \
    COLOR(colorMintGreen, "#b0ecc3")                                                             \
    COLOR(colorPaleBlue, "#c6deff")                                                              \
    COLOR(colorSalmon, "#fca498")                                                                \
    COLOR(colorIceBlue, "#ebf0fa")                                                               \
    COLOR(colorHoneydew, "#ebfaeb")                                                              \
    COLOR(colorDimGrey, "#666666")                                                               \
    COLOR(colorBrightBlue, "#2b83fd")                                                            \
    COLOR(colorThemeGreen, "#33af56")                                                            \
    COLOR(colorGraphite, "#3c3d40")                                                              \
    COLOR(colorSkyBlue, "#1bc4ff")                                                               \
    COLOR(colorGrey, "#999999")                                                                  \
    COLOR(colorCoral, "#f15c5d")                                                                 \
    COLOR(colorWhite, "#ffffff")                                                                 \
    COLOR(colorOrange, "#ffa354")                                                                \
    COLOR(colorSilver, "#c8c8c8")

// Serves as a scope for static getters and cannot be instantiated. The returned references point
// to function-local statics, so a caller that wants to change a text, for example to fill a
// marker, has to work on a copy.
class StyleConstants
{
public:
    StyleConstants() = delete;

// Uses the name and drops the value, so changing a colour's value leaves the declarations as they
// are.
#define PARLIX_STYLE_COLOR_DECL(name, value) static const QString &name();
    // The entry COLOR(colorBlue, "#4290f4") becomes "static const QString &colorBlue();".
    PARLIX_STYLE_COLORS(PARLIX_STYLE_COLOR_DECL)
#undef PARLIX_STYLE_COLOR_DECL

    static const QString &menuExclusiveIndicatorStyle();
    // A single rule, like the other menu item and indicator getters. setStyleSheet replaces the
    // sheet a widget had, so a menu that needs several rules must receive them joined in one text.
    static const QString &menuIconStyle();
    // Changes the text colour alone, to #c8c8c8.
    static const QString &menuItemDisabledStyle();
    static const QString &menuItemSelectedStyle();
    // Still holds "%2" for the left padding, filled by its user.
    static const QString &menuItemStyle();
    // Differs from the exclusive version in its selector only; the checked picture and its size
    // are shared.
    static const QString &menuNonExclusiveIndicatorStyle();
    // Covers the menu's frame: the white background, the light grey border and a width limit of
    // 300px.
    static const QString &menuStyle();
    static const QString &defaultFontStyle();
    // The handle is visible at rest and darkens under the pointer.
    static const QString &scrollBarStyle();
    // The handle is transparent at rest but still takes up its 6px width.
    static const QString &scrollBarTransparentStyle();
};

#endif
