/*
 * Wraps a mobile client's plain text, escaped except for its picture tags, into one HTML
 * paragraph.
 */
#include "content/MobileTextHtml.h"

#include "common/HtmlSanitizer.h"

QString MobileTextHtml::toParagraphHtml(const QString &text)
{
    QString html = HtmlSanitizer::textWithPictures(text);
    // Must follow the escaping, which would otherwise turn these tags into visible text.
    html.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return QStringLiteral("<p><span>") + html + QStringLiteral("</span></p>");
}
