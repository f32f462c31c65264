#include "content/PeerMarkup.h"

#include "common/HtmlSanitizer.h"

QString PeerMarkup::escapeText(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

QString PeerMarkup::escapeAttribute(const QString &value)
{
    // Line breaks as references, so that turning the text's line breaks
    // into "<br/>" afterwards leaves the value alone.
    return escapeText(value).replace(QLatin1Char('\n'), QLatin1String("&#10;")).replace(QLatin1Char('\r'),
                                                                                        QLatin1String("&#13;"));
}

QString PeerMarkup::peerHtml(const QString &body)
{
    return HtmlSanitizer::sanitize(body);
}
