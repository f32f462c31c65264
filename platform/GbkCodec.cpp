/*
 * Converts text through one shared codec, cutting the input at its first zero and falling back to
 * Latin-1 when Qt offers no GBK codec.
 */
#include "platform/GbkCodec.h"

#include <QString>
#include <QTextCodec>

namespace {

QTextCodec *gbk()
{
    // Looked up once, on first use; Qt owns the codec.
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    return codec;
}

} // namespace

std::wstring GbkCodec::toWide(const std::string &gbk)
{
    // Without a zero, find() gives npos and substr() keeps the whole text.
    const std::string text = gbk.substr(0, gbk.find('\0'));
    QTextCodec *codec = ::gbk();
    const QString decoded = codec ? codec->toUnicode(text.data(), int(text.size()))
                                  : QString::fromLatin1(text.data(), int(text.size()));
    return decoded.toStdWString();
}

std::string GbkCodec::fromWide(const std::wstring &text)
{
    const std::wstring wide = text.substr(0, text.find(L'\0'));
    const QString unicode = QString::fromStdWString(wide);
    QTextCodec *codec = ::gbk();
    const QByteArray encoded = codec ? codec->fromUnicode(unicode) : unicode.toLatin1();
    return std::string(encoded.constData(), size_t(encoded.size()));
}
