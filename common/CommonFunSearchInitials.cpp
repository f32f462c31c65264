/*
 * Reduces a name to the upper-case letters and digits it can be searched by. Each character is
 * handled alone: Latin letters and digits directly, ideographs through a table that is loaded on
 * first use and then shared by all calls.
 */
#include "common/CommonFun.h"

#include "core/CLogManger.h"

#include <QFile>

namespace {

constexpr ushort kFirstIdeograph = 0x4E00;
constexpr ushort kLastIdeograph = 0x9FA5;
constexpr int kInitialsCount = kLastIdeograph - kFirstIdeograph + 1; // 20902

// The table of initials, one letter per ideograph from U+4E00, read once from
// the resource that tools/gen_search_initials.py writes. Lines are only for
// readability; every other character but the letters is dropped.
const QString &searchInitialsTable()
{
    // Initialisation of a local static runs once even with several threads. A failed load is
    // remembered as well: the table then stays empty until the process ends.
    static const QString table = [] {
        QFile file(QStringLiteral(":/parlix/SearchInitials.txt"));
        QString letters;
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray data = file.readAll();
            letters.reserve(kInitialsCount);
            for (char c : data) {
                if (c >= 'A' && c <= 'Z')
                    letters.append(QLatin1Char(c));
            }
        }
        // The position alone links a letter to its ideograph, so one missing letter would shift
        // all that follow. A table of the wrong length is therefore dropped entirely, and
        // ideographs are left out of results.
        if (letters.size() != kInitialsCount) {
            LOG_ERROR << "CommonFun::getSearchInitials(),ERROR,initials table has " << letters.size()
                      << " entries, expected " << kInitialsCount << "\n";
            letters.clear();
        }
        return letters;
    }();
    return table;
}

} // namespace

QString CommonFun::getSearchInitials(QString name)
{
    QString result;
    if (name.isEmpty())
        return result;
    const QString &table = searchInitialsTable();
    result.reserve(name.size());
    for (const QChar ch : qAsConst(name)) {
        const ushort code = ch.unicode();
        if (code >= 'a' && code <= 'z')
            result.append(QChar(code - 'a' + 'A'));
        else if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
            result.append(ch);
        else if (code >= kFirstIdeograph && code <= kLastIdeograph && !table.isEmpty())
            result.append(table.at(code - kFirstIdeograph));
    }
    return result;
}
