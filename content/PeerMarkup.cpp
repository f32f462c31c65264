#include "content/PeerMarkup.h"

#include "common/HtmlSanitizer.h"

QString PeerMarkup::escapeText(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

QString PeerMarkup::escapeAttribute(const QString &value)
{
    return escapeText(value);
}

QString PeerMarkup::peerHtml(const QString &body)
{
    return HtmlSanitizer::sanitize(body);
}
