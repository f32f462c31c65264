#ifndef PARLIX_CSSSTYLEREADER_H
#define PARLIX_CSSSTYLEREADER_H

#include <QList>
#include <QString>

// Reads the value of a style attribute the way a browser's CSS parser reads
// it: strings end at their quote and break at a line feed, carriage return
// or form feed; parentheses nest; declarations end at a ";" outside them.
// A style that holds what no plain style needs (a comment, a backslash
// escape, a broken string, an at-rule, a block, a declaration without a
// property name and a colon) does not read cleanly, and read() fails.
class CssStyleReader
{
public:
    CssStyleReader() = delete;

    struct Declaration
    {
        QString text;     // as spelled, without its closing ";"
        QString property; // lower case; empty for a declaration of blanks only
        // The value is of a plain form only: names, numbers, lengths,
        // percentages, #colours, commas, rgb()/rgba() of numbers and, for
        // font-* and -qt-* properties, quoted names.
        bool plain = false;
    };

    // The declarations of style in order; false when it does not read
    // cleanly (declarations is then left incomplete).
    static bool read(const QString &style, QList<Declaration> &declarations);
};

#endif
