#ifndef PARLIX_STORE_DBTIMETEXT_H
#define PARLIX_STORE_DBTIMETEXT_H

#include <QString>

// The two time texts of the recent-contact and open-session tables:
// "yyyy-MM-dd hh:mm:ss" (seconds) and "yyyy-MM-dd hh:mm:ss.zzz"
// (milliseconds). The conversions only rewrite the text; no time zone is
// involved, so a local clock change never turns a valid text invalid.
class DBTimeText
{
public:
    // Length of the seconds form.
    static constexpr int kSecondsLength = 19;

    DBTimeText() = delete;

    // A seconds-form text written with ".zzz"; the empty text when it is no
    // valid time of that form.
    static QString toMilliseconds(const QString &secondsText);
    // A milliseconds-form text written without its milliseconds; the empty
    // text when it is no valid time of that form.
    static QString toSeconds(const QString &millisecondsText);

    // The sort key of a stored time: a text of kSecondsLength characters in
    // the milliseconds form, any other text unchanged.
    static QString sortKey(const QString &stored);
    // A stored time as the lists hand it out: a text of kSecondsLength
    // characters unchanged, any other text in the seconds form.
    static QString secondsForm(const QString &stored);
};

#endif
