// File transfer figures against a loopback server in another process
// (loopback_file_server): a 1 GiB offline-file download through the
// download classes beside curl on the same server and file, in alternating
// pairs, with MB/s of both and their ratio; the peak memory of the
// download and of a multipart upload just over the multipart threshold.
// The files live in a temporary folder that is removed at the end. Build
// it in a Release tree for meaningful numbers.
//
// Usage: bench_filetransfer [--pairs N] [--size-mib M]

#include "common/CPassportLoginServer.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/UrlTable.h"
#include "platform/PlatformSettings.h"
#include "transfer/COfflineFileDownLoad.h"
#include "transfer/CHttpVexorUploadFileBase.h"
#include "transfer/DownLoadRequestData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kMiB = 1024 * 1024;
const QString kFileName = QStringLiteral("big.bin");

// A /proc/self/status figure in kB.
qint64 statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For a line such as "VmRSS:   1234 kB" the key is cut off, the rest trimmed and its first
        // word, 1234, returned. A key that is not found gives -1.
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts a new peak: the resident peak (VmHWM) falls back to what is
// resident now.
void resetPeak()
{
    // If the file cannot be opened the old peak stays, and the next reading then also covers
    // earlier work.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Writes size bytes in blocks of at most 8 MiB, so the bench's own memory stays small however
// large the file is. Returns false on a short write or a failed flush.
bool writeFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(int(8 * kMiB), '\0');
    // The letters shift by one place every 4093 bytes: at i = 4093 the sum is 28651 + 1, which
    // gives 'a' where the plain sequence would give 'z'.
    for (int i = 0; i < block.size(); ++i)
        block[i] = char('a' + (i * 7 + i / 4093) % 26);
    for (qint64 left = size; left > 0;) {
        // The last block may be short: 20 MiB goes out as 8, 8 and 4 MiB.
        const qint64 n = qMin<qint64>(left, block.size());
        if (file.write(block.constData(), n) != n)
            return false;
        left -= n;
    }
    // The server reads the file from another process, so buffered bytes have to leave this one
    // before success is reported.
    return file.flush();
}

// Runs the event loop in turns limited to 50 ms until done holds or the time is up. The condition
// is asked once more at the end, so a result that arrives in the last turn still counts.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

// The outcome of one transfer. The defaults mean failure, and curlDownload leaves peakKb at 0
// because curl's memory belongs to another process.
struct Run
{
    bool ok = false;
    double seconds = 0;
    qint64 peakKb = 0; // resident peak above the start
};

// Calls start and runs the event loop until a result has arrived (it sets
// done and ok); times the run and takes its resident peak.
Run measured(const std::function<void(bool &done, bool &ok)> &start)
{
    Run run;
    bool done = false;
    resetPeak();
    // Read after the reset and before start, so the difference below is what the transfer added: a
    // peak of 90,000 kB over a start of 60,000 kB gives 30,000.
    const qint64 startKb = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    start(done, run.ok);
    // Without a result after ten minutes the run comes back with ok still false and the waited
    // time as its seconds.
    waitFor([&]() { return done; }, 600000);
    run.seconds = timer.elapsed() / 1000.0;
    run.peakKb = statusKb("VmHWM:") - startKb;
    return run;
}

Run parlixDownload(QNetworkAccessManager *manager, const QString &target, qint64 size)
{
    // A file left at the target could otherwise satisfy the size check below even if nothing was
    // downloaded.
    QFile::remove(target);
    DownLoadRequestData data;
    data.strRequestId = QStringLiteral("bench");
    data.strFileName = kFileName;
    data.iFileSize = size;
    data.strFilePath = target;
    COfflineFileDownLoad download(QStringLiteral("bench-download"));
    download.SetRequestData(data);
    download.SetNetWorkAccessManager(manager);
    Run run = measured([&](bool &done, bool &ok) {
        // Connected before ProcessRequest, so that a result emitted during that call is not
        // missed.
        QObject::connect(&download, &HttpFileTransNetWorkInterface::signal_RequestFinish,
                         [&](QString, bool success, QString, QString) {
                             done = true;
                             ok = success;
                         });
        download.ProcessRequest();
    });
    // Reported success is not enough: the file on disk must also have the full size. It is then
    // removed, so the pairs do not pile up copies in the temporary folder.
    run.ok = run.ok && QFile(target).size() == size;
    QFile::remove(target);
    return run;
}

Run curlDownload(const QString &curl, const QString &url, const QString &target, qint64 size)
{
    QFile::remove(target);
    QProcess process;
    QElapsedTimer timer;
    // Started before the process, so curl's launch and exit are part of its time.
    timer.start();
    process.start(curl, {QStringLiteral("-s"), QStringLiteral("-o"), target, url});
    Run run;
    run.ok = process.waitForFinished(600000) && process.exitCode() == 0;
    run.seconds = timer.elapsed() / 1000.0;
    // Without its fail option curl exits with 0 even for an HTTP error status; the size comparison
    // catches an error page stored as the file.
    run.ok = run.ok && QFile(target).size() == size;
    QFile::remove(target);
    return run;
}

// Starts the upload with a request to the server's ticket address and takes ok from the finish
// signal alone. The upload object is local, so it has to live through measured, which returns only
// after the result or the time limit.
Run multipartUpload(QNetworkAccessManager *manager, const QString &path, const QString &base)
{
    CHttpVexorUploadFileBase upload(QStringLiteral("bench-upload"));
    upload.SetNetWorkAccessManager(manager);
    upload.SetFileInfo(path, QStringLiteral("BENCH.bin"));
    upload.SetCloudUpload(CHttpVexorUploadFileBase::kImFileService);
    return measured([&](bool &done, bool &ok) {
        QObject::connect(&upload, &CHttpVexorUploadFileBase::signal_RequestFinish,
                         [&](QString, bool success, QString, QString) {
                             done = true;
                             ok = success;
                         });
        upload.sendUploadRequest(base + QStringLiteral("/ticket"), QStringLiteral("fileName=BENCH.bin"));
    });
}

// The unit is MiB per second: 1 GiB in 2 s gives 512. A time of zero gives 0 instead of a division
// by zero.
double mbPerSecond(qint64 bytes, double seconds)
{
    return seconds > 0 ? bytes / double(kMiB) / seconds : 0;
}

// Works on its own copy, so the caller's list keeps the order of the pairs. An even count takes
// the upper middle value: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int pairs = 3;
    qint64 sizeMiB = 1024;
    // Stops one short of the end so that a value always follows the option; an option given as the
    // last argument is ignored. Text that is no number converts to 0 and is raised to 1.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pairs"))
            pairs = qMax(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--size-mib"))
            sizeMiB = qMax<qint64>(1, args.at(i + 1).toLongLong());
    }
    const qint64 size = sizeMiB * kMiB;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::printf("no temporary folder\n");
        return 1;
    }
    const QString root = dir.filePath(QStringLiteral("files"));
    QDir().mkpath(root);
    std::printf("writing the %lld MiB file to %s\n", sizeMiB, qPrintable(dir.path()));
    // Writing the file can take a while, and redirected output would otherwise hold the message
    // back until later.
    std::fflush(stdout);
    if (!writeFile(root + QLatin1Char('/') + kFileName, size)) {
        std::printf("cannot write the file\n");
        return 1;
    }

    QProcess server;
    // The server's errors appear on the bench's own error output, while its standard output stays
    // readable here for the line with the port.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/loopback_file_server"), {root});
    if (!server.waitForStarted() || !server.waitForReadyRead(10000)) {
        std::printf("the loopback server did not start\n");
        return 1;
    }
    // The first five characters are skipped and the rest is put into the address as the port, so
    // the server's first line must keep that layout.
    const QByteArray line = server.readLine().trimmed();
    const QString base = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(line.mid(5));

    PlatformSettings::setFilePath(dir.filePath(QStringLiteral("IM.ini")));
    const QString urlFile = dir.filePath(QStringLiteral("allurl.ini"));
    {
        // The inner scope closes the file, which writes out its buffer before the table is
        // reopened from it.
        QFile file(urlFile);
        file.open(QIODevice::WriteOnly);
        file.write("[ImFile]\ndownloadPointUrl=\"" + base.toLatin1() + "/point/" + kFileName.toLatin1()
                   + "\"\ncompleteUploadMultiFileUrl=\"" + base.toLatin1() + "/complete\"\nabortUploadMultiFileUrl=\""
                   + base.toLatin1() + "/abort\"\n[vexor]\nvexorCallbackUrl=\"" + base.toLatin1() + "/callback\"\n");
    }
    UrlTable::instance()->reopen(urlFile);
    CommonData context;
    CPassportLoginServer passport;
    passport.setAuthId(QStringLiteral("bench"));
    context.setPassportLoginServer(&passport);
    CommonFun::setCommonData(&context);

    // Shared by the downloads and the upload, so connections kept open by one run can serve the
    // next.
    QNetworkAccessManager manager;
    const QString target = dir.filePath(QStringLiteral("download.bin"));
    const QString fileUrl = base + QStringLiteral("/files/") + kFileName;
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        std::printf("curl is not installed: the curl side is skipped\n");

    std::vector<double> ours, theirs, ratios;
    qint64 downloadPeakKb = 0;
    std::printf("\n%-6s %14s %14s %8s\n", "pair", "parlix MB/s", "curl MB/s", "ratio");
    for (int pair = 1; pair <= pairs; ++pair) {
        const Run mine = parlixDownload(&manager, target, size);
        // An early return needs no clean-up of its own: the QProcess destructor kills the server,
        // and the temporary folder goes with its object.
        if (!mine.ok) {
            std::printf("the download failed\n");
            return 1;
        }
        // The figure reported is the largest peak of all pairs, not an average.
        downloadPeakKb = qMax(downloadPeakKb, mine.peakKb);
        ours.push_back(mbPerSecond(size, mine.seconds));
        if (curl.isEmpty()) {
            std::printf("%-6d %14.1f %14s %8s\n", pair, ours.back(), "-", "-");
            continue;
        }
        const Run other = curlDownload(curl, fileUrl, target, size);
        if (!other.ok) {
            std::printf("the curl download failed\n");
            return 1;
        }
        theirs.push_back(mbPerSecond(size, other.seconds));
        // Above 1 means the plug-in's download was faster than curl in this pair.
        ratios.push_back(ours.back() / theirs.back());
        std::printf("%-6d %14.1f %14.1f %8.2f\n", pair, ours.back(), theirs.back(), ratios.back());
    }
    // The last column is the median of the pair ratios, which can differ from the ratio of the two
    // medians. The temporary strings behind qPrintable live until printf has returned.
    std::printf("median %14.1f %14s %8s\n", median(ours), curl.isEmpty() ? "-" : qPrintable(QString::number(median(theirs), 'f', 1)),
                curl.isEmpty() ? "-" : qPrintable(QString::number(median(ratios), 'f', 2)));
    std::printf("ratio goal: at least 0.80\n");
    std::printf("\ndownload peak memory above its start: %.1f MiB (file %lld MiB)\n", downloadPeakKb / 1024.0, sizeMiB);

    // A multipart upload just over the threshold: 8 parts, the last short.
    const QString uploadPath = dir.filePath(QStringLiteral("upload.bin"));
    if (!writeFile(uploadPath, CHttpVexorUploadFileBase::kMultipartThreshold + 1)) {
        std::printf("cannot write the upload file\n");
        return 1;
    }
    const Run upload = multipartUpload(&manager, uploadPath, base);
    QFile::remove(uploadPath);
    // The goal is only printed; neither it nor the ratio goal changes the exit code.
    const double goalMiB = CHttpVexorUploadFileBase::kPartSize / double(kMiB) + 32;
    std::printf("multipart upload of %lld bytes: %s, %.1f MB/s, peak memory above its start %.1f MiB (goal: at most "
                "%.0f MiB, one part + 32 MiB)\n",
                CHttpVexorUploadFileBase::kMultipartThreshold + 1, upload.ok ? "stored" : "FAILED",
                mbPerSecond(CHttpVexorUploadFileBase::kMultipartThreshold + 1, upload.seconds), upload.peakKb / 1024.0,
                goalMiB);

    // The context and the passport object are locals of main, so the shared pointer is cleared
    // before they are destroyed.
    CommonFun::setCommonData(nullptr);
    // Closing its standard input is the server's cue to end; after five seconds without an exit it
    // is killed.
    server.closeWriteChannel();
    if (!server.waitForFinished(5000))
        server.kill();
    return upload.ok ? 0 : 1;
}
