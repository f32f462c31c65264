#ifndef PARLIX_HTMLSANITIZER_H
#define PARLIX_HTMLSANITIZER_H

#include <QString>

// Makes a peer's HTML safe for the chat view, which runs script: the markup
// is read with an HTML5 parser (as a browser reads it) and written back with
// an allow-list.
//
// Kept: p, span, br, b, i, u and font, with their style (only font-*,
// color, background-color, text-decoration, margin-*, text-indent,
// text-align, line-height and Qt's own -qt-* properties, each with a value
// of a plain form, the style read as CSS reads it: see CssStyleReader; a
// style that does not read cleanly is left out whole) and font's color,
// face and size; img with src, id, fileid and name only (written
// self-closed with double quotes; a source outside the plug-in's own
// picture places written empty). A peer's <a> becomes its text; script, style, head,
// title, iframe, object, embed, template, svg, math and the like are dropped
// with their content; every other element is unwrapped to its text. Text
// keeps its entities (&nbsp; stays &nbsp;); Qt's own rich-text forms
// ("<br />", "<!--StartFragment-->", -qt-* properties) pass as they are, so
// ordinary rich text comes out byte for byte as it went in.
//
// Plain texts shown as HTML (a mobile client's text) go through
// textWithPictures(): nothing of them is markup but their picture tags.
class HtmlSanitizer
{
public:
    HtmlSanitizer() = delete;

    // The sanitised HTML. firstSpanStyle, when given, receives the sanitised
    // style of the first span that has one (empty when none).
    static QString sanitize(const QString &html, QString *firstSpanStyle = nullptr);
    // A style attribute's declarations with the disallowed ones left out,
    // in their own spelling.
    static QString sanitizeStyle(const QString &style);
    // A plain text as HTML: all of it escaped (&, <, >, " and '), but for its
    // well-formed, self-closed "<img .../>" tags with quoted values, which are
    // read by the parser and written with the allow-list above like any
    // picture of a peer's HTML.
    static QString textWithPictures(const QString &text);
    // True for a picture source of a peer that names a place of the
    // plug-in's own pictures: relative, with no scheme and no host, and
    // either the stored form of a received picture ("../" folder
    // "/picRec/" name) or, not leaving the page's folder, an emoticon
    // (its source holds "Emotion") or a placeholder ("failed.png",
    // "downagain.png"). Any other source is written empty. A first segment
    // of one letter and ":" or "|" is a drive letter ("C|/x" is read as
    // file:///C:/x against the view's page) and refused.
    static bool isKeptPictureSource(const QString &source);
    // True for an address of a peer (a card's picture or link, a service
    // account's photo) that the view may load or follow: read as the view's
    // HTML parser reads an attribute value (every named and numeric
    // character reference decoded), then as its URL parser takes it (blanks
    // and control characters at the ends dropped, tabs and line breaks
    // inside removed), it is one of
    // - an absolute http or https address with a host;
    // - a relative address that stays below the page's folder: no scheme,
    //   no leading slash, no backslash, no drive letter ("C:", "C|", also
    //   percent-encoded) as its first segment, no ".." segment (also
    //   percent-encoded) that climbs above the folder;
    // - empty.
    // Values that are no address and that a field holds (a virtual team's
    // id and company code, a photo's file id) are such relative names.
    // A value holding a quote, an angle bracket or a backtick, which could
    // end the attribute it is put into, is none of them.
    static bool isKeptAddress(const QString &address);
};

#endif
