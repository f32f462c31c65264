// The readers of service-account messages with fuzzed bodies: the service
// body as JSON or XML (pushed and roamed), the account record with its menu
// tree. The content a reader finishes is display HTML made of the peer's
// markup: it must hold nothing a browser would run. The input's first byte
// picks the reader (and the roamed body kind), the rest is the body.
#include "content/ServiceAccountReader.h"
#include "content/ServiceBodyReader.h"
#include "core/CServiceNumData.h"
#include "core/ServiceBusinessData.h"
#include "fuzz/support/FuzzApp.h"
#include "fuzz/support/HtmlSafety.h"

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

// An address the view could follow into script or onto the local disk, as
// a browser reads it: trimmed, tabs and line breaks removed, any case.
bool isScriptOrLocal(const QString &address)
{
    QString url = address;
    int from = 0;
    while (from < url.size() && url.at(from).unicode() <= 0x20)
        ++from;
    url = url.mid(from);
    url.remove(QLatin1Char('\t')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    static const QRegularExpression scheme(QStringLiteral("^(javascript|vbscript|data|file):"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression local(QStringLiteral("^([A-Za-z][:|]|[/\\\\][/\\\\])"));
    return scheme.match(url).hasMatch() || local.match(url).hasMatch();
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
    switch (data[0] % 5) {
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
    default: {
        CServiceNumData account;
        ServiceAccountReader::setMenuJson(account, body);
        break;
    }
    }
    return 0;
}
