/*
 * Derives the border and padding texts of chat bubbles from picture names and converts hexadecimal
 * colours. The image setters store the slice widths found in the name, and the padding setters
 * subtract the stored widths, so the widths of a side must be set before its padding.
 */
#include "common/ThemeInfo.h"

#include "common/CommonFun.h"

#include <QStringList>

namespace {

constexpr int kBubbleSides = 4;

// The four slice widths at the end of a bubble picture's base name
// ("..._22_3_3_9.png"); empty when the name does not end in four parts.
QStringList bubbleSlices(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // The split covers the folder part too, which does no harm because only the last four parts
    // are used.
    const QStringList parts = (dot >= 0 ? path.left(dot) : path).split(QLatin1Char('_'));
    if (parts.size() < kBubbleSides)
        return QStringList();
    return parts.mid(parts.size() - kBubbleSides);
}

void setBubbleImage(const QString &path, QString &borderImage, QString &borderWidths)
{
    const QStringList s = bubbleSlices(path);
    if (s.isEmpty())
        return;
    // All five values go in at once, so a "%1" inside the path is not taken for a marker.
    borderImage = QStringLiteral("url(%1) %2 %3 %4 %5 fill stretch stretch")
                      .arg(path, s.at(0), s.at(1), s.at(2), s.at(3));
    borderWidths = QStringLiteral("%1px %2px %3px %4px").arg(s.at(0), s.at(1), s.at(2), s.at(3));
}

void setBubblePadding(QString padding, QString borderWidths, QString &stored)
{
    const QStringList given = padding.remove(QLatin1String("px")).split(QLatin1Char(' '));
    const QStringList border = borderWidths.remove(QLatin1String("px")).split(QLatin1Char(' '));
    if (given.size() < kBubbleSides || border.size() < kBubbleSides)
        return;
    // Each arg() fills the lowest marker left, which keeps the order of the sides. "30px 10px 10px
    // 20px" with widths "22px 3px 3px 9px" is stored as "8px 7px 7px 11px".
    QString result = QStringLiteral("%1px %2px %3px %4px");
    for (int i = 0; i < kBubbleSides; ++i)
        result = result.arg(given.at(i).toInt() - border.at(i).toInt());
    stored = result;
}

} // namespace

void ThemeInfo::setLeftBubbleImage(QString path)
{
    setBubbleImage(path, m_leftBubbleBorderImage, m_leftBubbleBorderWidths);
}

void ThemeInfo::setRightBubbleImage(QString path)
{
    setBubbleImage(path, m_rightBubbleBorderImage, m_rightBubbleBorderWidths);
}

void ThemeInfo::setLeftBubblePadding(QString padding)
{
    setBubblePadding(padding, m_leftBubbleBorderWidths, m_leftBubblePadding);
}

void ThemeInfo::setRightBubblePadding(QString padding)
{
    setBubblePadding(padding, m_rightBubbleBorderWidths, m_rightBubblePadding);
}

QColor ThemeInfo::colorFromHex(QString hex)
{
    const auto part = [](const QString &text) { return text.toInt(nullptr, 16); };
    // "33af5680" gives 51, 175, 86 with alpha 128; an empty text gives opaque black.
    const int alpha = hex.isEmpty() ? 255 : part(hex.right(2));
    return QColor(part(hex.mid(0, 2)), part(hex.mid(2, 2)), part(hex.mid(4, 2)), alpha);
}

QString ThemeInfo::hexToRgbText(QString color)
{
    return CommonFun::hexColorToRgbText(color);
}
