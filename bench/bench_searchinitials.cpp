// Times the search initials of a contact list of 100,000 mixed names, and
// the DPI scaling of a style sheet.
#include "common/CommonFun.h"
#include "common/DpiScaling.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>

namespace {

constexpr int kNameCount = 100000;
constexpr int kSheetRounds = 10000;

QStringList makeNames()
{
    // The fixed seed gives the same names in each run, so timings of two builds compare the same
    // work.
    QRandomGenerator rng(7);
    QStringList names;
    names.reserve(kNameCount);
    for (int i = 0; i < kNameCount; ++i) {
        QString name;
        // bounded(6) yields 0 to 5, so a name has 2 to 7 characters. About two in three are
        // ideographs from U+4E00 to U+9FA5 (0x4E00 + 20901), the rest are letters a to z.
        const int length = 2 + rng.bounded(6);
        for (int k = 0; k < length; ++k) {
            const bool ideograph = rng.bounded(3) != 0;
            name.append(ideograph ? QChar(0x4E00 + rng.bounded(20902)) : QChar('a' + rng.bounded(26)));
        }
        names.append(name);
    }
    return names;
}

} // namespace

int main()
{
    const QStringList names = makeNames();
    // This call comes before the clock starts, so the one-time table build does not count towards
    // the time per name.
    int sink = CommonFun::getSearchInitials(QStringLiteral("warm")).size(); // builds the table
    QElapsedTimer timer;
    timer.start();
    for (const QString &name : names)
        sink += CommonFun::getSearchInitials(name).size();
    const double perName = double(timer.nsecsElapsed()) / kNameCount;
    std::printf("search initials: %d names, %.1f ns per name\n", kNameCount, perName);

    dpiSetScreenDpiOverride(144);
    const QString sheet = QStringLiteral(
        "QScrollBar:vertical{border: 0px;width: 6px;margin: 0px 0 0px 0;background: transparent;}"
        "QScrollBar::handle:vertical{background-color: #999999; border-radius:3px;width: 6px;"
        "min-height: 40px;}QLabel{font: 10pt;}");
    timer.restart();
    for (int i = 0; i < kSheetRounds; ++i)
        sink += dpiScaleStyleSheet(sheet).size();
    std::printf("style sheet scaling: %d chars, %.2f us per sheet\n", int(sheet.size()),
                double(timer.nsecsElapsed()) / 1000.0 / kSheetRounds);
    // Printing the sum of the result sizes keeps the results in use, so the optimizer cannot drop
    // the timed calls.
    std::printf("(checksum %d)\n", sink);
    return 0;
}
