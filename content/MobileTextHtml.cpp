#include "content/MobileTextHtml.h"

#include "content/PeerMarkup.h"
#include "content/XmlMessageBody.h"

#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The attributes a picture tag keeps; everything else (event handlers
// above all) is dropped.
const QStringList kPictureAttributes = {QStringLiteral("src"),   QStringLiteral("id"),
                                        QStringLiteral("name"),  QStringLiteral("fileid"),
                                        QStringLiteral("type"),  QStringLiteral("width"),
                                        QStringLiteral("height")};

// The tag written again from its parsed form; empty when it is no
// well-formed, empty img element.
QString rebuiltPictureTag(const QString &tag)
{
    const QDomDocument document = XmlMessageBody::parse(tag);
    const QDomElement img = document.documentElement();
    if (img.tagName() != QLatin1String("img") || img.hasChildNodes())
        return QString();
    QString rebuilt = QStringLiteral("<img");
    for (const QString &name : kPictureAttributes) {
        if (img.hasAttribute(name))
            rebuilt += QLatin1Char(' ') + name + QStringLiteral("=\"") + PeerMarkup::escapeAttribute(img.attribute(name))
                + QLatin1Char('"');
    }
    return rebuilt + QStringLiteral("/>");
}

} // namespace

QString MobileTextHtml::escapeText(const QString &text)
{
    static const QRegularExpression pictureTag(QStringLiteral("<img\\b[^<>]*/>"));
    QString html;
    int done = 0;
    for (QRegularExpressionMatchIterator it = pictureTag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString rebuilt = rebuiltPictureTag(match.captured(0));
        if (rebuilt.isEmpty())
            continue;
        html += PeerMarkup::escapeText(text.mid(done, match.capturedStart() - done)) + rebuilt;
        done = match.capturedEnd();
    }
    return html + PeerMarkup::escapeText(text.mid(done));
}

QString MobileTextHtml::toParagraphHtml(const QString &text)
{
    QString html = escapeText(text);
    html.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return QStringLiteral("<p><span>") + html + QStringLiteral("</span></p>");
}
