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

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void checkContent(const char *reader, const QString &body, const ServiceBusinessData &service)
{
    const QStringList found = HtmlSafety::findings(service.getContent());
    if (found.isEmpty())
        return;
    fprintf(stderr, "%s\nbody: %s\ncontent: %s\nfound: %s\n", reader, qPrintable(body),
            qPrintable(service.getContent()), qPrintable(found.join(QStringLiteral("; "))));
    abort();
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
