/*
 * Builds the colour texts and Qt style sheets that widgets share. The colour getters are generated
 * from the list in the header, and the style getters insert those colours into templates by
 * calling the getters, so the order of first calls does not matter. The two scroll-bar styles also
 * pass through scaledScrollBarStyle, which joins their rules before scaling them.
 */
#include "common/StyleConstants.h"

#include "common/DpiScaling.h"

#include <QStringList>

// Turns one list entry into a getter with a static of its own. The value must be a string literal,
// because QStringLiteral accepts nothing else.
#define PARLIX_STYLE_COLOR_DEF(name, value)                                                      \
    const QString &StyleConstants::name()                                                        \
    {                                                                                            \
        static const QString color = QStringLiteral(value);                                     \
        return color;                                                                            \
    }
PARLIX_STYLE_COLORS(PARLIX_STYLE_COLOR_DEF)
#undef PARLIX_STYLE_COLOR_DEF

namespace {

// Begins with ":checked" so that it extends the selector put before it, as in
// "QMenu::indicator:exclusive:checked {...}". A space at the join would break that selector.
const char kMenuIndicatorTail[] = (
    ":checked {margin-left:10px;width:15;height:15;"
    "border-image:url(Resources/images/CommonCtrls/tvim_list_ic_selected.png);}");

// The six scroll-bar pieces that both scroll-bar styles end with.
const char *const kScrollBarTail[] = {
    "QScrollBar::handle:vertical:hover{background-color:%1;border-radius:3px;width: 6px;"
    "min-height: 40px;}",
    "QScrollBar::add-line:vertical{background: transparent;}",
    "QScrollBar::sub-line:vertical{background: transparent;}",
    "QScrollBar::up-arrow:vertical{background: transparent;}",
    "QScrollBar::down-arrow:vertical{background: transparent;}",
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical{background: transparent;}",
};

// The nine pieces of a scroll-bar style, scaled to the screen: the bar, the
// hovered bar (with the light grey), the handle and the common tail.
QString scaledScrollBarStyle(const char *bar, const char *hoveredBar, const QString &handle)
{
    // Each template gets its colour before the parts are joined. The hovered bar and the hovered
    // handle both use %1, so one arg() on the joined text would give them the same colour.
    QString style = QLatin1String(bar)
                    + QString::fromLatin1(hoveredBar).arg(StyleConstants::colorLightGrey()) + handle
                    + QString::fromLatin1(kScrollBarTail[0]).arg(StyleConstants::colorMidGrey());
    // Starts at 1 because piece 0, the one with a marker, was added above.
    for (size_t i = 1; i < sizeof(kScrollBarTail) / sizeof(kScrollBarTail[0]); ++i)
        style += QLatin1String(kScrollBarTail[i]);
    // Scaling comes last so that it covers the lengths in every part, the caller's handle rule
    // included.
    return dpiScaleStyleSheet(style);
}

} // namespace

const QString &StyleConstants::menuExclusiveIndicatorStyle()
{
    static const QString style = QStringLiteral("QMenu::indicator:exclusive") + QLatin1String(kMenuIndicatorTail);
    return style;
}

const QString &StyleConstants::menuIconStyle()
{
    static const QString style = QStringLiteral("QMenu::icon{padding-left:20px;}");
    return style;
}

const QString &StyleConstants::menuItemDisabledStyle()
{
    static const QString style = QStringLiteral("QMenu::item:disabled{color:%1;}").arg(colorSilver());
    return style;
}

const QString &StyleConstants::menuItemSelectedStyle()
{
    // The two-text arg() fills both markers in one pass, giving "background:
    // #e0e0e0;color:#333333;".
    static const QString style = QStringLiteral("QMenu::item:selected{background: %1;color:%2;}")
                                     .arg(colorLightGrey(), colorCharcoal());
    return style;
}

// arg() replaces the lowest-numbered marker left, so a single arg(20) on the returned text gives
// "padding-left:20px".
const QString &StyleConstants::menuItemStyle()
{
    // Only %1 is filled here; %2 is the left padding of the user.
    static const QString style =
        QStringLiteral("QMenu::item{color:%1;height:30px; padding-left:%2px;padding-right:20px;}")
            .replace(QLatin1String("%1"), colorCharcoal());
    return style;
}

const QString &StyleConstants::menuNonExclusiveIndicatorStyle()
{
    static const QString style =
        QStringLiteral("QMenu::indicator:non-exclusive") + QLatin1String(kMenuIndicatorTail);
    return style;
}

const QString &StyleConstants::menuStyle()
{
    static const QString style =
        QStringLiteral("QMenu{max-width:300px;border-radius:2px;background-color:%1;border: 1px "
                       "solid %2;padding-top:5px;font-size:14px;color:%3;}")
            .arg(colorWhite(), colorLightGrey(), colorCharcoal());
    return style;
}

const QString &StyleConstants::defaultFontStyle()
{
    // Declarations without a selector, unlike the sheets around it, so the text can be placed
    // inside a rule or set on a widget directly.
    static const QString style =
        QStringLiteral("font-family:Microsoft YaHei; font-size:14px; color:#000000;");
    return style;
}

const QString &StyleConstants::scrollBarStyle()
{
    // The handle rule is passed in with its colour filled, since the helper inserts it unchanged.
    // The handle is #999999 at rest and #7c7c7c when hovered.
    static const QString style = scaledScrollBarStyle(
        "QScrollBar:vertical{border: 0px;width: 6px;margin: 0px 0 0px 0;background: transparent;}",
        "QScrollBar:vertical:hover{width: 6px;margin: 0px 0 0px 0; background-color:%1;"
        "border-radius:3px;}",
        QStringLiteral("QScrollBar::handle:vertical{background-color: %1; border-radius:3px;"
                       "width: 6px;min-height: 40px;}")
            .arg(colorGrey()));
    return style;
}

const QString &StyleConstants::scrollBarTransparentStyle()
{
    // The handle has no colour marker here: it shows only when the pointer is on it, through the
    // hover rule of the common tail.
    static const QString style = scaledScrollBarStyle(
        "QScrollBar:vertical{ border: 0px; width: 6px; margin: 0px 0 0px 0; background: transparent; }",
        "QScrollBar:vertical:hover{width: 6px;margin: 0px 0 12px 0; background-color:%1;"
        "border-radius:3px;}",
        QStringLiteral("QScrollBar::handle:vertical{background: transparent;border-radius:3px;"
                       "width: 6px;min-height: 40px;}"));
    return style;
}
