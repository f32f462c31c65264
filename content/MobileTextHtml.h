#ifndef PARLIX_MOBILETEXTHTML_H
#define PARLIX_MOBILETEXTHTML_H

#include <QString>

// Mobile clients send their text plain, with pictures as "<img .../>" tags in
// it. The chat shows it as HTML, so everything in it is escaped except the
// well-formed picture tags, which HtmlSanitizer::textWithPictures() writes
// again with the allow-list.
class MobileTextHtml
{
public:
    MobileTextHtml() = delete;

    // The escaped text with every line feed as "<br/>", in "<p><span>...</span></p>".
    static QString toParagraphHtml(const QString &text);
};

#endif
