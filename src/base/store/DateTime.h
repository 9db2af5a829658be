#pragma once

#include <QDateTime>
#include <optional>

// A local date and time with microseconds, as the program database stores it:
// "YYYY-MM-DD HH:MM:SS.ffffff", without the fraction when the microseconds are zero.
struct DateTime
{
    QDateTime seconds;  // local time, whole seconds
    int microsecond = 0;

    static DateTime now();
    static DateTime from(const QDateTime &local);

    // Reads "date time.fraction" (1 to 6 digits), "date time" or "date" (midnight).
    static std::optional<DateTime> parse(const QString &text);

    QString text() const;
    QString display() const;  // "YYYY-MM-DD HH:MM:SS", the fraction dropped

    bool operator==(const DateTime &other) const
    {
        return seconds == other.seconds && microsecond == other.microsecond;
    }
};
