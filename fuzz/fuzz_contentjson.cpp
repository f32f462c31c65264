// The JSON content codecs of every message kind, the urgent-message record
// text forms and the business-status form with fuzzed texts. The input's
// first byte picks the form, the rest is the text. A text that reads is
// written, read back into a fresh record and written again: both written
// forms must be the same.
#include "content/CardcaseContent.h"
#include "content/FileContent.h"
#include "content/IdDescContent.h"
#include "content/IdNameContent.h"
#include "content/LocationContent.h"
#include "content/OfflineFileNoticeContent.h"
#include "content/PictureContent.h"
#include "content/RichTextData.h"
#include "content/RichTextImageContent.h"
#include "content/ServiceVcardContent.h"
#include "content/VideoContent.h"
#include "content/VoiceAudioContent.h"
#include "core/ApplyContent.h"
#include "core/ChatRecordContent.h"
#include "core/ContentJson.h"
#include "core/DingAudioData.h"
#include "core/DingFileData.h"
#include "core/DingMsgData.h"
#include "core/JoinValidationContent.h"
#include "core/LinkContent.h"
#include "core/ServiceBusinessData.h"
#include "core/VideoConferenceContent.h"
#include "core/VoteContent.h"
#include "fuzz/support/FuzzApp.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// The written texts are compared, not the input with the output, so reading may normalise: the
// first written form can differ from the input but must then stay stable. A text that does not
// read is simply passed over.
template <typename Record>
void roundTrip(const QString &json)
{
    Record first;
    if (!first.fromJson(json))
        return;
    const QString written = first.toJson();
    Record second;
    // What toJson wrote must itself be readable. abort ends the process, which the fuzzer records
    // as a crash together with the input.
    if (!second.fromJson(written) || second.toJson() != written)
        abort();
}

// Compares nothing and ignores the result; only a crash or a sanitizer report in the reader makes
// an input fail.
template <typename Record>
void readOnly(const QString &json)
{
    Record record;
    record.fromJson(json);
}

// A text form of the urgent-message record: read, write, read into a fresh
// record, write again.
void dingForm(const QString &text, void (DingMsgData::*set)(const QString &), QString (DingMsgData::*get)() const)
{
    // The setters return nothing, so no input is passed over: even a text that makes no sense must
    // lead to a stable written form.
    DingMsgData first;
    (first.*set)(text);
    const QString written = (first.*get)();
    DingMsgData second;
    (second.*set)(written);
    if ((second.*get)() != written)
        abort();
}

// Exercises the general parser and writer on a bare value tree, without any record's field table.
void anyJson(const QString &json)
{
    Json::Value root;
    if (!ContentJson::parse(json, root))
        return;
    const QString written = ContentJson::write(root);
    Json::Value again;
    if (!ContentJson::parse(written, again) || ContentJson::write(again) != written)
        abort();
}

void businessStatus(const QString &json)
{
    ServiceBusinessData first;
    // There is no result to test. A text that does not parse leaves the fresh record's defaults,
    // and these must survive the round trip as well.
    first.fromStatusJson(json);
    const QString written = first.toStatusJson();
    ServiceBusinessData second;
    second.fromStatusJson(written);
    if (second.toStatusJson() != written)
        abort();
}

using Form = std::function<void(const QString &)>;

// The position in the list is what an input's first byte selects, so reordering or inserting
// entries changes which form a saved input reaches. With the 27 entries here, byte 28 picks entry
// 1, the same as byte 1.
const std::vector<Form> &forms()
{
    static const std::vector<Form> all = {
        anyJson,
        roundTrip<CardcaseContent>,
        roundTrip<FileContent>,
        roundTrip<IdDescContent>,
        roundTrip<IdNameContent>,
        roundTrip<LocationContent>,
        roundTrip<OfflineFileNoticeContent>,
        roundTrip<PictureContent>,
        roundTrip<RichTextData>,
        roundTrip<RichTextImageContent>,
        roundTrip<ServiceVcardContent>,
        roundTrip<VideoContent>,
        roundTrip<VoiceAudioContent>,
        readOnly<ApplyContent>,
        roundTrip<ChatRecordContent>,
        roundTrip<DingAudioData>,
        roundTrip<DingFileData>,
        readOnly<JoinValidationContent>,
        roundTrip<LinkContent>,
        roundTrip<VideoConferenceContent>,
        roundTrip<VoteContent>,
        businessStatus,
        [](const QString &t) { dingForm(t, &DingMsgData::setFileListText, &DingMsgData::fileListText); },
        [](const QString &t) { dingForm(t, &DingMsgData::setPicListText, &DingMsgData::picListText); },
        [](const QString &t) { dingForm(t, &DingMsgData::setAckUserIdListText, &DingMsgData::ackUserIdListText); },
        [](const QString &t) {
            dingForm(t, &DingMsgData::setUnAckUserIdListText, &DingMsgData::unAckUserIdListText);
        },
        [](const QString &t) {
            DingMsgData ding;
            // The type is set before the text, and the getter is called only to run it; its result
            // is not compared.
            ding.setType(DingMsgData::kAudioType);
            ding.setAudioText(t);
            ding.audioText();
        },
    };
    return all;
}

} // namespace

// libFuzzer calls this once, before the first input, so the application set-up is not repeated for
// each text.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzApp::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Without a first byte there is no form to pick, and size - 1 below would wrap round.
    if (size == 0)
        return 0;
    const Form &form = forms().at(data[0] % forms().size());
    // Bytes that are not valid UTF-8 become replacement characters, so the forms get decoded text
    // rather than the raw bytes. A one-byte input tests its form with an empty text.
    form(QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1)));
    return 0;
}
