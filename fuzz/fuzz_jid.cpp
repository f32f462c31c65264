// XMPP addresses and the jid helpers of CommonFun with fuzzed texts.
#include "common/CommonFun.h"
#include "core/Jid.h"
#include "fuzz/support/FuzzApp.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Checks rules that Jid must keep for arbitrary bytes and aborts when one is broken, then runs the
// CommonFun helpers on the same bytes decoded as UTF-8. The helpers' results are ignored, so there
// only a crash counts.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzApp::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const Jid jid(bytes);
    const Jid bare = jid.bareJid();
    // A written address reads back as itself.
    if (jid.isValid() && Jid(jid.str()) != jid)
        abort();
    // Unlike the round trip, these must hold for invalid addresses too.
    if (!bare.isBare() || !jid.bareEquals(bare) || jid.compare(jid) != 0)
        abort();
    // A NUL byte adds a second address, taken from the bytes after it; the first Jid still
    // received the whole input.
    const int split = bytes.indexOf('\0');
    if (split >= 0) {
        const Jid other(bytes.mid(split + 1));
        if ((jid.compare(other) == 0) != (jid == other))
            abort();
        Jid(jid.node(), other.domain(), jid.resource()).str();
    }

    const QString text = QString::fromUtf8(bytes);
    CommonFun::getUserIdFromJid(text);
    CommonFun::toFullJid(text);
    CommonFun::getPeerJid(CommonFun::getSessionId(text));
    CommonFun::isRoomJid(text);
    CommonFun::isRoomId(text);
    CommonFun::isVroomJid(text);
    CommonFun::isCustomerServiceJid(text);
    CommonFun::isCustomerServiceId(text);
    return 0;
}
