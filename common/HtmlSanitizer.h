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
    // True for an address that can run script or reach the local disk,
    // read as a browser reads it (blanks at the ends dropped, tabs and line
    // breaks inside removed, also after character references are decoded):
    // a javascript:, vbscript:, data: or file: scheme (any case), a drive
    // letter ("C:", "c|"), or a path that names a host ("//", "\\", "/\").
    // Anything else (http and https addresses, values that are no address)
    // is false.
    static bool isScriptOrLocalAddress(const QString &address);
};

#endif
