// The XML readers with fuzzed documents: the picture tags of message HTML,
// the picture tags a text message's HTML is rebuilt from, the client's XML
// record files and the failed-upload file of the monitoring. The input's
// first byte picks the reader, the rest is the document.
#include "common/CommonFun.h"
#include "content/ChatHtmlFragments.h"
#include "core/MessageData.h"
#include "fuzz/support/FuzzApp.h"
#include "MonitorLog/CMonitorFailedFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QTemporaryDir *g_dir = nullptr;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    g_dir = new QTemporaryDir; // removed with the process's temporary files
    // The failed-upload file lies below the application data folder.
    qputenv("XDG_DATA_HOME", g_dir->path().toLocal8Bit());
    FuzzApp::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    const QString text = QString::fromUtf8(bytes);
    switch (data[0] % 5) {
    case 0:
        CommonFun::collectImageAttributes(text);
        break;
    case 1:
        CommonFun::collectReceivedPicturePaths(text);
        break;
    case 2: {
        MessageData message;
        message.body = text;
        message.content = text;
        ChatHtmlFragments::buildImageHtml(message);
        break;
    }
    case 3: {
        const QString path = g_dir->filePath(QStringLiteral("records.xml"));
        writeFile(path, bytes);
        CommonFun::readXmlRecords(path);
        break;
    }
    default: {
        const CMonitorFailedFile failed(QStringLiteral("fuzz"));
        writeFile(failed.filePath(), bytes);
        failed.read();
        break;
    }
    }
    return 0;
}
