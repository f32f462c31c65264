// Files, digests and file readers of CommonFun.
#include "common/CommonFun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QUrl>

namespace {

constexpr qint64 kDigestChunkBytes = 4096;
const char kProvinceFile[] = "Resources/BaseConfig/ProvinceWeath.xml";
constexpr int kXmlHeaderNodes = 4;

// Returns upper-case hex. An unopenable file gives a null string, while an empty file gives the
// digest of no bytes, so the two can be told apart.
QString fileDigest(const QString &path, QCryptographicHash::Algorithm algorithm)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(algorithm);
    const qint64 size = file.size();
    qint64 done = 0;
    while (done < size) {
        // A file of 10000 bytes is read as 4096, 4096 and 1808. The size is taken once, so bytes
        // appended meanwhile are left out.
        const QByteArray chunk = file.read(qMin(kDigestChunkBytes, size - done));
        // A file that shrank, or a read error, ends the digest here.
        if (chunk.isEmpty())
            break;
        hash.addData(chunk);
        done += chunk.size();
    }
    file.close();
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

QString textDigest(const QString &text, QCryptographicHash::Algorithm algorithm)
{
    // The UTF-8 bytes are hashed, so the result equals fileDigest of a file holding the text in
    // UTF-8.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), algorithm).toHex().toUpper());
}

bool readXmlFile(const QString &path, QDomDocument &document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return document.setContent(&file);
}

// Of children with the same name the last one wins; a child that is not an element gets an empty
// text.
QMap<QString, QString> childTexts(const QDomNode &node)
{
    QMap<QString, QString> map;
    const QDomNodeList children = node.childNodes();
    for (int i = 0; i < children.size(); ++i)
        map.insert(children.at(i).nodeName(), children.at(i).toElement().text());
    return map;
}

} // namespace

// Creates only the last level of the target, so its parent must exist. The first failure ends the
// copy, and what was copied so far stays.
bool CommonFun::copyDirectory(const QDir &from, const QDir &to, bool overwrite)
{
    if (!to.exists() && !QDir().mkdir(to.absolutePath()))
        return false;
    const QFileInfoList entries = from.entryInfoList();
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // The default listing includes these two; following them would copy the folder into itself
        // and climb to its parent.
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const QString target = to.absoluteFilePath(name);
        if (entry.isDir()) {
            // Subfolders are always merged with overwrite on.
            if (!copyDirectory(QDir(entry.absoluteFilePath()), QDir(target), true))
                return false;
            continue;
        }
        // QFile::copy refuses an existing target, so the old file must go first. With overwrite
        // off, an existing file makes the whole call fail.
        if (overwrite && QFileInfo(target).isFile())
            QFile::remove(target);
        if (!QFile::copy(entry.absoluteFilePath(), target))
            return false;
    }
    return true;
}

QString CommonFun::getFileMd5(const QString &path)
{
    return fileDigest(path, QCryptographicHash::Md5);
}

QString CommonFun::getFileSha1(const QString &path)
{
    return fileDigest(path, QCryptographicHash::Sha1);
}

QString CommonFun::getMd5Hex(const QString &text)
{
    return textDigest(text, QCryptographicHash::Md5);
}

QString CommonFun::getSha1Hex(const QString &text)
{
    return textDigest(text, QCryptographicHash::Sha1);
}

QString CommonFun::toFileUrl(const QString &path)
{
    if (path.isEmpty())
        return QString();
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

QString CommonFun::getFileSizeText(const QString &path)
{
    const QFileInfo info(path);
    // A missing file gives "0", the same as an empty one.
    return QString::number(info.exists() ? info.size() : qint64(0));
}

QString CommonFun::getFileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

QStringList CommonFun::getProvinceNames()
{
    QStringList names;
    QDomDocument document;
    // The path is relative, so it depends on the process's current folder.
    if (!readXmlFile(QString::fromLatin1(kProvinceFile), document))
        return names;
    for (QDomElement group = document.documentElement().firstChildElement(); !group.isNull();
         group = group.nextSiblingElement()) {
        for (QDomElement item = group.firstChildElement(); !item.isNull(); item = item.nextSiblingElement())
            names.append(item.attribute(QStringLiteral("Name")));
    }
    return names;
}

QList<QMap<QString, QString>> CommonFun::readXmlRecords(const QString &path)
{
    QList<QMap<QString, QString>> records;
    QDomDocument document;
    if (!QFileInfo::exists(path) || !readXmlFile(path, document))
        return records;
    // The records are the children of the root's first child, not of the root itself.
    const QDomNodeList nodes = document.documentElement().firstChild().childNodes();
    QMap<QString, QString> header;
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomNode node = nodes.at(i);
        // The first four nodes together form one record and each later node forms its own: six
        // nodes give three records. With fewer than four nodes the list stays empty.
        if (i < kXmlHeaderNodes) {
            header.insert(node.nodeName(), node.toElement().text());
            if (i == kXmlHeaderNodes - 1)
                records.append(header);
        } else {
            records.append(childTexts(node));
        }
    }
    return records;
}

QStringList CommonFun::readGbkTextFiles(const QStringList &paths)
{
    QTextCodec *codec = QTextCodec::codecForName("GBK");
    QStringList contents;
    for (const QString &path : paths) {
        QFile file(path);
        // All or nothing: one failure drops the texts read so far and returns a single null
        // string, which differs from the empty list given for no paths.
        if (!codec || !file.open(QIODevice::ReadOnly | QIODevice::Text))
            return QStringList(QString());
        contents.append(codec->toUnicode(file.readAll()));
    }
    return contents;
}
