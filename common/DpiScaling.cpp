/*
 * Turns the screen DPI into one stepped scale factor and applies it to numbers, geometry, style
 * sheets and whole widget trees. The scaling functions get the factor through factor(), which
 * computes it on first use and then returns the stored value. At a factor of 1.0 they hand their
 * input back unchanged. dpiSetScreenDpiOverride() drops the stored value, but widgets scaled
 * earlier keep their sizes.
 */
#include "common/DpiScaling.h"

#include "common/CommonFun.h"
#include "platform/PlatformSystem.h"

#include <QLayout>
#include <QSizeF>
#include <QWidget>

namespace {

constexpr int kBaseDpi = 96;

// Upper bounds of the ratio DPI / 96 for each factor step; the bounds lie
// just below the steps, so a ratio equal to a step lands on it.
struct DpiStep
{
    double below;
    double factor;
};
constexpr DpiStep kDpiSteps[] = {
    {1.1999999999, 1.0}, {1.4999999999, 1.2}, {1.9999999999, 1.5}, {2.4999999999, 2.0},
    {2.9999999999, 2.5}, {3.4999999999, 3.0}, {3.9999999999, 3.5},
};
constexpr double kDpiLargestFactor = 4.0;

// GUI thread only, like every caller.
double g_factor = 1.0;
// Set only by factor(); a direct call of dpiScale() stores a factor but leaves this false, so the
// next factor() reads the screen DPI once more.
bool g_factorComputed = false;

double factor()
{
    if (!g_factorComputed) {
        dpiScale();
        g_factorComputed = true;
    }
    return g_factor;
}

bool isDigitToken(const QString &token)
{
    return !token.isEmpty() && token.at(0).isDigit();
}

} // namespace

// Takes the first step whose bound lies above the ratio, so the factor rounds down to a step: 120
// DPI gives 1.25 and thus 1.2, 144 DPI gives exactly 1.5. The table must stay in ascending order.
double dpiFactorForDpi(int dpi)
{
    const double ratio = dpi / double(kBaseDpi);
    for (const DpiStep &step : kDpiSteps) {
        if (ratio < step.below)
            return step.factor;
    }
    return kDpiLargestFactor;
}

void dpiSetScreenDpiOverride(int dpi)
{
    PlatformSystem::setScreenDpiOverride(dpi > 0 ? dpi : 0);
    // Until the next scaling operation computes the factor anew, isDpiScaled() reports false.
    g_factor = 1.0;
    g_factorComputed = false;
}

double dpiScale()
{
    g_factor = dpiFactorForDpi(CommonFun::screenDpi());
    return g_factor;
}

double dpiScaleFactor()
{
    return factor();
}

bool isDpiScaled()
{
    return g_factor > 1.0;
}

// Truncates toward zero, so dpiUnscaleInt() need not restore the value: at 1.5, 5 becomes 7 and 7
// goes back to 4.
int dpiScaleInt(int value)
{
    const double f = factor();
    return f == 1.0 ? value : int(value * f);
}

int dpiUnscaleInt(int value)
{
    const double f = factor();
    return f == 1.0 ? value : int(value / f);
}

qreal dpiScaleReal(qreal value)
{
    const double f = factor();
    return f == 1.0 ? value : value * f;
}

QPoint dpiScalePoint(QPoint point)
{
    return QPoint(dpiScaleInt(point.x()), dpiScaleInt(point.y()));
}

QMargins dpiScaleMargins(QMargins margins)
{
    return QMargins(dpiScaleInt(margins.left()), dpiScaleInt(margins.top()),
                    dpiScaleInt(margins.right()), dpiScaleInt(margins.bottom()));
}

QSize dpiScaleSize(QSize size)
{
    const double f = factor();
    if (f == 1.0)
        return size;
    // toSize() rounds to nearest, unlike dpiScaleInt(): at 1.5, a side of 5 becomes 8 here.
    const QSize scaled = (QSizeF(size) * f).toSize();
    // A side at the widget maximum means "no limit" and must stay exactly that.
    return QSize(size.width() >= kDpiWidgetSizeMax ? size.width() : scaled.width(),
                 size.height() >= kDpiWidgetSizeMax ? size.height() : scaled.height());
}

QRect dpiScaleRect(QRect rect)
{
    // Only the size grows; the top left corner stays where it is.
    return QRect(rect.topLeft(), dpiScaleSize(rect.size()));
}

QString dpiScaleStyleSheet(QString styleSheet)
{
    if (factor() == 1.0 || styleSheet.isEmpty()
        || !styleSheet.contains(QLatin1String("px"), Qt::CaseInsensitive))
        return styleSheet;

    QString out;
    out.reserve(styleSheet.size() + 16);
    // Holds a run of digits and a possible "p" until the next character shows whether it is a
    // length.
    QString token;
    const auto numberOf = [&token] { return token.left(token.size() - 2).toInt(); };
    const auto endsUnit = [&token] {
        return token.size() >= 2 && isDigitToken(token) && token.endsWith(QLatin1Char('p'));
    };
    for (const QChar ch : qAsConst(styleSheet)) {
        if (ch.isDigit()) {
            token.append(ch);
        } else if ((ch == QLatin1Char('p') || ch == QLatin1Char('P')) && isDigitToken(token)) {
            token.append(ch);
        } else if ((ch == QLatin1Char('x') || ch == QLatin1Char('X')) && endsUnit()) {
            token.append(ch);
            out += QString::number(dpiScaleInt(numberOf())) + QLatin1String("px");
            token.clear();
        } else if ((ch == QLatin1Char('t') || ch == QLatin1Char('T')) && endsUnit()) {
            token.append(ch);
            // Points become pixels at 4/3, in integer arithmetic: at 1.5, "9pt" gives 13, then 52
            // / 3, written as "17px".
            out += QString::number(dpiScaleInt(numberOf()) * 4 / 3) + QLatin1String("px");
            token.clear();
        } else {
            token.append(ch);
            out += token;
            token.clear();
        }
    }
    // Digits at the very end of the sheet are still held in the token.
    out += token;
    return out;
}

// Scales the current values in place, so a second call on the same widget scales it again.
void dpiScaleWidget(QWidget *widget)
{
    if (!widget || factor() == 1.0)
        return;
    if (QLayout *layout = widget->layout()) {
        layout->setContentsMargins(dpiScaleMargins(layout->contentsMargins()));
        layout->setSpacing(dpiScaleInt(layout->spacing()));
    }
    widget->setMinimumSize(dpiScaleSize(widget->minimumSize()));
    widget->setMaximumSize(dpiScaleSize(widget->maximumSize()));
    widget->setStyleSheet(dpiScaleStyleSheet(widget->styleSheet()));
    const QObjectList children = widget->children();
    for (QObject *child : children) {
        const QString name = child->objectName();
        // Skipping a child also skips everything below it, even named widgets.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        if (child->isWidgetType())
            dpiScaleWidget(static_cast<QWidget *>(child));
    }
}
