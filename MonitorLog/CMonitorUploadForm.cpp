/*
 * Turns one batch into an item ready to post. contentOf picks the record fields and the text to
 * sign by the batch's kind, sign hashes that text with the key, and build encodes the values and
 * joins the pairs into the body. The same record texts feed both the body and the signature, which
 * is taken before percent-encoding. No state is kept between calls, and addresses are read from
 * the settings each time they are needed.
 */
#include "MonitorLog/CMonitorUploadForm.h"

#include "common/CUrlInfo.h"
#include "core/Constants.h"
#include "core/PercentEncoding.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QUrl>

namespace {

const QString kSysDataField = QStringLiteral("sys_data");
const QString kSignField = QStringLiteral("sign");

// One record list of a form body: its field name and text.
struct FormField
{
    QString name;
    QString text;
};

// The fields of each kind after "sys_data", and the text that is signed.
struct FormContent
{
    QList<FormField> fields;
    QString signedText;
};

// Separators stand only between records: three records give two, one record gives its bare text,
// and an empty list gives an empty text.
template <typename Record>
QString joinRecords(const QList<Record> &records)
{
    QStringList texts;
    for (const Record &record : records)
        texts << record.toText();
    return texts.join(ParlixConst::kRecordSeparator);
}

FormContent contentOf(const CMonitorUploadBatch &batch)
{
    FormContent content;
    switch (batch.kind) {
    case CMonitorUploadBatch::Crash:
        content.fields = {{QStringLiteral("crash_data"), batch.crashData.toText()}};
        content.signedText = content.fields.first().text;
        break;
    case CMonitorUploadBatch::Custom:
        content.fields = {{QStringLiteral("custom_data"), CMonitorUploadForm::customListText(batch.customRecords)}};
        content.signedText = content.fields.first().text;
        break;
    case CMonitorUploadBatch::Data:
        // Only the run list is signed; the collector checks no more.
        content.fields = {{QStringLiteral("run_data"), CMonitorUploadForm::runListText(batch.data)},
                          {QStringLiteral("http_data"), CMonitorUploadForm::httpListText(batch.data)},
                          {QStringLiteral("perf_data"), CMonitorUploadForm::perfListText(batch.data)}};
        // The run list has to stay first in the braces above, because first() decides which text
        // is signed.
        content.signedText = content.fields.first().text;
        break;
    // Sampling adds no field of its own, so its body is just the system block and the sign.
    case CMonitorUploadBatch::Sampling:
        content.signedText = batch.sysData.toText();
        break;
    }
    return content;
}

// Only the text is encoded; the name goes out as it stands, so a new field name must need no
// encoding.
QString formPair(const QString &name, const QString &text)
{
    return name + QLatin1Char('=') + PercentEncoding::encoded(text);
}

} // namespace

QString CMonitorUploadForm::sign(const QString &text, const QString &key)
{
    // The key follows the text directly: text "ab" with key "c" hashes the bytes of "abc".
    const QByteArray digest = QCryptographicHash::hash((text + key).toLatin1(), QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex());
}

bool CMonitorUploadForm::isCollectorAddress(const QString &url)
{
    // Comparing parsed URLs rather than strings ignores letter case in scheme and host, while the
    // path must still match exactly.
    const QUrl given(url, QUrl::TolerantMode);
    for (const CMonitorUploadBatch::Kind kind : {CMonitorUploadBatch::Crash, CMonitorUploadBatch::Custom,
                                                CMonitorUploadBatch::Data, CMonitorUploadBatch::Sampling}) {
        const QString collector = address(kind);
        // Without the emptiness check, an address that is not configured would equal an empty url
        // and let it pass.
        if (!collector.isEmpty() && QUrl(collector, QUrl::TolerantMode) == given)
            return true;
    }
    return false;
}

QString CMonitorUploadForm::address(CMonitorUploadBatch::Kind kind)
{
    switch (kind) {
    case CMonitorUploadBatch::Crash:
        return CUrlInfo::getLoguploadMonitorCrash();
    case CMonitorUploadBatch::Custom:
        return CUrlInfo::getLoguploadMotitorCustom();
    case CMonitorUploadBatch::Data:
        return CUrlInfo::getLoguploadMonitorPerf();
    case CMonitorUploadBatch::Sampling:
        return CUrlInfo::getLoguploadMonitorSmapling();
    }
    return QString();
}

QString CMonitorUploadForm::customListText(const QList<CMonitorCustomData> &records)
{
    return joinRecords(records);
}

QString CMonitorUploadForm::runListText(const CMonitorDataQueue &data)
{
    return joinRecords(data.runRecords());
}

QString CMonitorUploadForm::httpListText(const CMonitorDataQueue &data)
{
    return joinRecords(data.httpRecords());
}

QString CMonitorUploadForm::perfListText(const CMonitorDataQueue &data)
{
    return joinRecords(data.perfRecords());
}

CMonitorUploadItem CMonitorUploadForm::build(const CMonitorUploadBatch &batch, const QString &key)
{
    const FormContent content = contentOf(batch);
    CMonitorUploadItem item;
    item.strUrl = address(batch.kind);
    item.bAsync = batch.async;
    item.strSign = sign(content.signedText, key);
    QStringList pairs;
    pairs << formPair(kSysDataField, batch.sysData.toText());
    for (const FormField &field : content.fields)
        pairs << formPair(field.name, field.text);
    // The sign closes the pairs, so a Data body has five: system block, three record lists, sign.
    pairs << formPair(kSignField, item.strSign);
    item.strBody = pairs.join(ParlixConst::kParameterSeparator);
    return item;
}
