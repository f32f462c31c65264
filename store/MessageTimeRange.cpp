/*
 * Turns a range code into text bounds and the SQL condition that compares a column with them. The
 * start() text must be bound before the end() text, since BETWEEN takes the lower bound first.
 * Both read the time through now(), whose replaceable clock is the only shared state.
 */
#include "store/MessageTimeRange.h"

#include <atomic>

namespace {

const QString kStartFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
const QString kEndFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
constexpr int kWeekDays = 7;
constexpr int kOneMonth = 1;
constexpr int kThreeMonths = 3;

std::atomic<MessageTimeRange::Clock> g_clock {nullptr};

QDateTime now()
{
    // Loaded once, so the pointer tested is the pointer called even if setClock() runs in between.
    const MessageTimeRange::Clock clock = g_clock.load();
    return clock ? clock() : QDateTime::currentDateTime();
}

} // namespace

QString MessageTimeRange::start(int code)
{
    QDate first;
    switch (code) {
    case LastWeek:
        first = now().date().addDays(-kWeekDays);
        break;
    case LastMonth:
        first = now().date().addMonths(-kOneMonth);
        break;
    case LastThreeMonths:
        // addMonths stops at the month's last day: 31 May gives 28 or 29 February.
        first = now().date().addMonths(-kThreeMonths);
        break;
    default:
        return QString();
    }
    return QDateTime(first, QTime(0, 0)).toString(kStartFormat);
}

QString MessageTimeRange::end()
{
    return now().addDays(1).toString(kEndFormat);
}

void MessageTimeRange::setClock(Clock clock)
{
    g_clock.store(clock);
}

QString MessageTimeRange::condition(const QString &column)
{
    return QStringLiteral("substr(%1, 1, 19) BETWEEN substr(?, 1, 19) AND substr(?, 1, 19)").arg(column);
}
