/*
 * Turns a name that came with a message into a name or path usable in a local folder. localPath
 * takes its name from localName, which keeps an acceptable last component and otherwise builds a
 * hash-based substitute, then checks the cleaned path against the folder. No state is kept between
 * calls.
 */
#include "common/MessageFileName.h"

#include <QCryptographicHash>
#include <QDir>

namespace {

// Longest extension carried over to a substitute name.
constexpr int kMaxExtensionLength = 16;

bool isPlainExtension(const QString &extension)
{
    if (extension.isEmpty() || extension.size() > kMaxExtensionLength)
        return false;
    for (const QChar c : extension) {
        // isLetterOrNumber also accepts letters outside ASCII, so the bound of 0x80 is what limits
        // the extension to ASCII.
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80))
            return false;
    }
    return true;
}

QString extensionOf(const QString &component)
{
    const int dot = component.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString extension = component.mid(dot + 1);
    return isPlainExtension(extension) ? extension : QString();
}

} // namespace

QString MessageFileName::lastComponent(const QString &name)
{
    // lastIndexOf gives -1 for a missing separator, so a plain name is cut at 0 and returned
    // whole; "a/b\c.png" is cut after index 3.
    const int cut = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(cut + 1);
}

bool MessageFileName::isAcceptable(const QString &name)
{
    const QString last = lastComponent(name);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return false;
    for (const QChar c : last) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char(':'))
            return false;
    }
    return true;
}

QString MessageFileName::localName(const QString &name)
{
    if (name.isEmpty())
        return QString();
    if (isAcceptable(name))
        return lastComponent(name);
    // The whole name is hashed, so "a/x:1.png" and "b/x:1.png" get different files although their
    // last components match.
    const QString hex = QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex());
    const QString extension = extensionOf(lastComponent(name));
    return extension.isEmpty() ? hex : hex + QLatin1Char('.') + extension;
}

QString MessageFileName::localPath(const QString &folder, const QString &name)
{
    const QString local = localName(name);
    if (local.isEmpty() || folder.isEmpty())
        return QString();
    const QString base = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + local);
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    // The prefix ends in "/", so "/data/ab" does not count as inside "/data/a".
    if (!path.startsWith(prefix) || path.size() <= prefix.size())
        return QString();
    // Keep the caller's own spelling of the folder (a trailing "/" or not).
    return folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))
               ? folder + local
               : folder + QLatin1Char('/') + local;
}
