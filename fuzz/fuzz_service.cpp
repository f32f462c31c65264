// The readers of service-account messages with fuzzed bodies: the service
// body as JSON or XML (pushed and roamed), the account record with its menu
// tree, and the body a service message keeps. The content a reader
// finishes is display HTML made of the peer's markup: it must hold nothing
// a browser would run; the kept body is safe however the view reads it. The input's first byte
// picks the reader (and the roamed body kind), the rest is the body.
#include "content/ServiceAccountReader.h"
#include "common/HtmlSanitizer.h"
#include "content/ServiceBodyReader.h"
#include "content/ServiceCardSafety.h"
#include "core/CServiceNumData.h"
#include "core/ServiceBusinessData.h"
#include "fuzz/support/FuzzApp.h"
#include "fuzz/support/HtmlSafety.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char *reader, const QString &body, const QString &what, const QString &found)
{
    fprintf(stderr, "%s\nbody: %s\nvalue: %s\nfound: %s\n", reader, qPrintable(body), qPrintable(what),
            qPrintable(found));
    abort();
}

// The value as the view reads an attribute: its references decoded by the
// HTML parser (the sanitiser writes a font face back with only &, <, >, "
// and line breaks as references), then trimmed, tabs and line breaks
// removed.
QString asViewReadsIt(const QString &address)
{
    const QString written = HtmlSanitizer::sanitize(QStringLiteral("<font face=\"") + QString(address).remove(QLatin1Char('"'))
                                                    + QStringLiteral("\">x</font>"));
    static const QRegularExpression face(QStringLiteral("face=\"([^\"]*)\""));
    QString url = face.match(written).captured(1);
    url.replace(QLatin1String("&#10;"), QLatin1String("\n")).replace(QLatin1String("&#13;"), QLatin1String("\r"));
    url.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&lt;"), QLatin1String("<"));
    url.replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&amp;"), QLatin1String("&"));
    int from = 0;
    while (from < url.size() && url.at(from).unicode() <= 0x20)
        ++from;
    url = url.mid(from);
    return url.remove(QLatin1Char('\t')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
}

// An address the view could follow into script, onto another host by a
// file path or onto the local disk: a scheme other than http and https, a
// path from the root or a host, a drive letter, a climb from the folder.
bool isScriptOrLocal(const QString &address)
{
    if (address.isEmpty())
        return false;
    const QString url = asViewReadsIt(address);
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):"));
    const QRegularExpressionMatch named = scheme.match(url);
    if (named.hasMatch())
        return !QStringList{"http", "https"}.contains(named.captured(1).toLower());
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(url.toUtf8()));
    static const QRegularExpression local(QStringLiteral("^([/\\\\]|[A-Za-z][:|]|\\.\\.([/\\\\]|$))"));
    return local.match(url).hasMatch() || local.match(path).hasMatch();
}

void checkAddresses(const char *reader, const QString &body, const QStringList &addresses)
{
    for (const QString &address : addresses) {
        if (isScriptOrLocal(address))
            fail(reader, body, address, QStringLiteral("script or local address"));
    }
}

// The card's content and every article's hold nothing that runs; no
// address of the card or its articles leads to script or the local disk.
// The body a service message keeps: a card a view reads as JSON holds
// safe content and no such address; any other body is safe as HTML.
void checkSafeBody(const QString &body)
{
    const QString safe = ServiceCardSafety::safeBody(body);
    if (ServiceCardSafety::safeBody(safe) != safe)
        fail("safeBody", body, safe, QStringLiteral("not kept as it was made"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(safe.toUtf8(), &error);
    QStringList html;
    if (error.error != QJsonParseError::NoError) {
        html << safe;
    } else {
        QList<QJsonObject> cards {document.object()};
        for (const QJsonValue &item : document.object().value(QStringLiteral("items")).toArray())
            cards << item.toObject();
        for (const QJsonObject &card : cards) {
            html << card.value(QStringLiteral("c")).toString();
            QStringList addresses;
            for (const char *key : {"img", "hlk", "plk", "mlk"})
                addresses << card.value(QLatin1String(key)).toString();
            checkAddresses("safeBody", body, addresses);
        }
    }
    for (const QString &text : html) {
        const QStringList found = HtmlSafety::findings(text);
        if (!found.isEmpty())
            fail("safeBody", body, text, found.join(QStringLiteral("; ")));
    }
}

void checkContent(const char *reader, const QString &body, const ServiceBusinessData &service)
{
    QStringList contents {service.getContent()};
    checkAddresses(reader, body, {service.img, service.hlink, service.plink, service.mlink});
    for (const ServiceItemData &item : service.items) {
        contents << item.content;
        checkAddresses(reader, body, {item.img, item.hlink, item.plink, item.mlink});
    }
    for (const QString &content : contents) {
        const QStringList found = HtmlSafety::findings(content);
        if (!found.isEmpty())
            fail(reader, body, content, found.join(QStringLiteral("; ")));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzApp::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString body = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    ServiceBusinessData service;
    switch (data[0] % 6) {
    case 0:
        ServiceBodyReader::parseServiceJson(service, body);
        checkContent("parseServiceJson", body, service);
        break;
    case 1:
        ServiceBodyReader::parseServiceXml(service, body);
        checkContent("parseServiceXml", body, service);
        break;
    case 2:
        ServiceBodyReader::parseServiceBody(service, body);
        checkContent("parseServiceBody", body, service);
        break;
    case 3:
        // Roamed bodies: kind 0 is XML, 5 JSON, others leave the record.
        ServiceBodyReader::parseRoamedBody(service, body, (data[0] >> 3) % 7);
        checkContent("parseRoamedBody", body, service);
        break;
    case 4:
        checkSafeBody(body);
        break;
    default: {
        CServiceNumData account;
        ServiceAccountReader::setMenuJson(account, body);
        break;
    }
    }
    return 0;
}
