#ifndef PARLIX_GBKCODEC_H
#define PARLIX_GBKCODEC_H

#include <string>

// Conversion between wide text and text in the Simplified-Chinese ANSI code
// page (GBK, Windows code page 936), where the client uses the C runtime's
// "chs" locale. Goes through Qt's "GBK" codec and never touches the process
// locale, so it is safe on any thread. A character that GBK cannot hold
// becomes "?"; a byte sequence that is not GBK becomes U+FFFD. Like the
// buffer conversion it replaces, each result ends at the first zero.
class GbkCodec
{
public:
    GbkCodec() = delete;

    static std::wstring toWide(const std::string &gbk);
    static std::string fromWide(const std::wstring &text);
};

#endif
