/*
 * Keeps failed uploads in an XML file so that they can be sent again, even by a later run of the
 * program. Each change parses the whole file, edits the document in memory and writes everything
 * back; nothing is cached between calls. There is no locking, so calls that work on the same
 * folder must not overlap.
 */
#include "MonitorLog/CMonitorFailedFile.h"

#include "core/CLogManger.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

namespace {

const QString kRootTag = QStringLiteral("MonitorLogs");
const QString kEntryTag = QStringLiteral("MonitorLog");
const QString kSignAttr = QStringLiteral("sign");
const QString kBodyAttr = QStringLiteral("logData");
const QString kUrlAttr = QStringLiteral("url");
const QString kAsyncAttr = QStringLiteral("Async");
const QString kFolderName = QStringLiteral("FailMonitorLog");
const QString kFileName = QStringLiteral("failMonitorLog.xml");

// The parsed file, or false when it cannot be opened or does not parse.
bool parse(const QString &path, QDomDocument &document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString error;
    int line = 0;
    if (!document.setContent(&file, &error, &line)) {
        LOG_ERROR << "CMonitorFailedFile::parse(),ERROR,damaged file " << path << ",line " << QString::number(line)
                  << "," << error << "\n";
        return false;
    }
    return true;
}

bool save(const QString &path, const QDomDocument &document)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        LOG_ERROR << "CMonitorFailedFile::save(),ERROR,cannot write " << path << "\n";
        return false;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    document.save(stream, CMonitorFailedFile::kIndent);
    stream.flush();
    // The stream's buffer has to reach the file before the file itself is flushed; checking both
    // results lets a failed write, such as on a full disk, come back as false.
    return file.flush() && stream.status() == QTextStream::Ok;
}

// Collects the elements before the caller changes anything, so that remove can detach nodes
// without losing its place. The elements are handles to the document's own nodes, not copies.
QList<QDomElement> entriesOf(const QDomDocument &document)
{
    QList<QDomElement> entries;
    const QDomElement root = document.documentElement();
    for (QDomElement e = root.firstChildElement(kEntryTag); !e.isNull(); e = e.nextSiblingElement(kEntryTag))
        entries << e;
    return entries;
}

} // namespace

CMonitorFailedFile::CMonitorFailedFile(const QString &failFolderName)
    : m_strFolder(folderPath(failFolderName))
{
}

// The data location depends on the application and organisation names, so these must be set before
// a path is built.
QString CMonitorFailedFile::folderPath(const QString &failFolderName)
{
    const QString data = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).absolutePath();
    return data + QLatin1Char('/') + kFolderName + QLatin1Char('/') + failFolderName;
}

QString CMonitorFailedFile::filePath() const
{
    return m_strFolder + QLatin1Char('/') + kFileName;
}

bool CMonitorFailedFile::append(const QString &sign, const CMonitorUploadItem &item) const
{
    if (!QDir().mkpath(m_strFolder)) {
        LOG_ERROR << "CMonitorFailedFile::append(),ERROR,cannot create " << m_strFolder << "\n";
        return false;
    }
    const QString path = filePath();
    QDomDocument document;
    if (QFile::exists(path)) {
        QFile file(path);
        // Tests write access without truncating. A file that cannot be opened is left as it is and
        // the call fails; only one that opens but does not parse is replaced.
        if (!file.open(QIODevice::ReadWrite | QIODevice::Text)) {
            LOG_ERROR << "CMonitorFailedFile::append(),ERROR,cannot open " << path << "\n";
            return false;
        }
        file.close();
        // Drops whatever a failed parse may have left, so that the root element is created anew
        // below.
        if (!parse(path, document) || document.documentElement().isNull())
            document = QDomDocument();
    }
    if (document.documentElement().isNull())
        document.appendChild(document.createElement(kRootTag));
    QDomElement root = document.documentElement();
    // With 999 entries one more is accepted; from 1000 on the new entry is refused and the old
    // ones stay.
    if (entriesOf(document).size() >= kMaxEntries) {
        LOG_WARN << "CMonitorFailedFile::append(),file full,entry kept in memory only" << "\n";
        return false;
    }
    QDomElement entry = document.createElement(kEntryTag);
    entry.setAttribute(kSignAttr, sign);
    entry.setAttribute(kBodyAttr, item.strBody);
    entry.setAttribute(kUrlAttr, item.strUrl);
    entry.setAttribute(kAsyncAttr, item.bAsync ? QStringLiteral("1") : QStringLiteral("0"));
    root.appendChild(entry);
    return save(path, document);
}

// Equal entries all go at once. The file is rewritten even when nothing matched, so true means
// that it was saved, not that an entry was found.
bool CMonitorFailedFile::remove(const QString &sign, const QString &body) const
{
    if (!QDir(m_strFolder).exists())
        return false;
    const QString path = filePath();
    QDomDocument document;
    if (!parse(path, document))
        return false;
    for (QDomElement entry : entriesOf(document)) {
        if (entry.attribute(kSignAttr) == sign && entry.attribute(kBodyAttr) == body)
            entry.parentNode().removeChild(entry);
    }
    return save(path, document);
}

QList<CMonitorUploadItem> CMonitorFailedFile::read() const
{
    QList<CMonitorUploadItem> items;
    QDomDocument document;
    if (!QDir(m_strFolder).exists() || !parse(filePath(), document))
        return items;
    for (const QDomElement &entry : entriesOf(document)) {
        CMonitorUploadItem item;
        item.strUrl = entry.attribute(kUrlAttr);
        item.strBody = entry.attribute(kBodyAttr);
        // A missing or non-numeric attribute converts to 0 and so reads as not asynchronous.
        item.bAsync = entry.attribute(kAsyncAttr).toInt() != 0;
        item.strSign = entry.attribute(kSignAttr);
        // An entry without a sign cannot be tracked.
        if (item.strSign.isEmpty())
            continue;
        items.append(item);
    }
    return items;
}
