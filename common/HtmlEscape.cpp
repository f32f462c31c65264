/*
 * Converts text to HTML entities and back through one shared table. escaped() makes a single pass,
 * so the "&" of an entity it has written is not escaped again.
 */
#include "common/HtmlEscape.h"

namespace {

struct Entity
{
    QChar character;
    const char *entity;
};

// "&" decodes last, so a decoded entity is never read as the start of another.
const Entity kEntities[] = {
    {QLatin1Char('<'), "&lt;"},  {QLatin1Char('>'), "&gt;"},  {QLatin1Char('"'), "&quot;"},
    {QLatin1Char('\''), "&#39;"}, {QLatin1Char('&'), "&amp;"},
};

} // namespace

QString HtmlEscape::escaped(const QString &text)
{
    QString result;
    result.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        const Entity *match = nullptr;
        for (const Entity &entity : kEntities) {
            if (entity.character == c)
                match = &entity;
        }
        if (match)
            result += QLatin1String(match->entity);
        else
            result += c;
    }
    return result;
}

QString HtmlEscape::plain(const QString &escapedText)
{
    QString result = escapedText;
    // Replaces in table order: "&amp;lt;" holds no "&lt;" when that entry runs, so it correctly
    // ends as "&lt;" and not "<".
    for (const Entity &entity : kEntities)
        result.replace(QLatin1String(entity.entity), QString(entity.character));
    return result;
}
