#ifndef PARLIX_STORE_MESSAGETIMERANGE_H
#define PARLIX_STORE_MESSAGETIMERANGE_H

#include <QDateTime>
#include <QString>

// The time ranges of the keyword searches and the history deletes, counted
// back from today by an int code. Starts are "yyyy-MM-dd hh:mm:ss.zzz" at
// local midnight, ends "yyyy-MM-dd hh:mm:ss" one day after now. Rows are
// compared by the first 19 characters of both sides (date and time to the
// second), so a message stamped exactly at the start midnight lies in its
// range although the start text carries milliseconds.
class MessageTimeRange
{
public:
    enum Code {
        WholeHistory = 0,
        LastWeek = 1,         // from midnight seven days ago
        LastMonth = 2,        // from midnight one calendar month ago
        LastThreeMonths = 3,  // from midnight three calendar months ago
        GivenInterval = 4     // bounds given by the caller (deletes only)
    };

    MessageTimeRange() = delete;

    // The start of the code's range; a null text for codes without a start.
    static QString start(int code);
    // Now plus one day.
    static QString end();

    // The clock the ranges count from; nullptr restores the system clock.
    using Clock = QDateTime (*)();
    static void setClock(Clock clock);

    // "substr(<column>, 1, 19) BETWEEN substr(?, 1, 19) AND substr(?, 1, 19)"
    static QString condition(const QString &column);
};

#endif
