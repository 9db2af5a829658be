/*
 * Converts between the local clock, QDateTime and the stored text "YYYY-MM-DD HH:MM:SS[.ffffff]".
 * A DateTime keeps whole seconds in a QDateTime and the sub-second part as microseconds, so each
 * constructor splits a time into those two fields and text joins them again. parse checks
 * separators at fixed positions before it reads any digits, so malformed text gives nullopt rather
 * than a partial value.
 */
#include "store/DateTime.h"

#include "core/LocalClock.h"

namespace {

// Reads `count` decimal digits at `position`; -1 when any of them is not a digit.
int digits(const QString &text, int position, int count)
{
    int value = 0;
    for (int i = position; i < position + count; ++i) {
        const ushort c = text.at(i).unicode();
        // The caller must make sure that position + count is within the text, since at() is not
        // bounds-checked here.
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

DateTime DateTime::now()
{
    const LocalClock::Now now = LocalClock::now();
    DateTime result;
    result.seconds = now.second;
    result.microsecond = now.microsecond;
    return result;
}

DateTime DateTime::from(const QDateTime &local)
{
    DateTime result;
    // Takes off the milliseconds so that seconds holds whole seconds; 12:00:01.250 gives 12:00:01
    // and microsecond 250000.
    result.seconds = local.addMSecs(-local.time().msec());
    result.microsecond = local.time().msec() * 1000;
    return result;
}

std::optional<DateTime> DateTime::parse(const QString &text)
{
    const int length = text.size();
    if (length < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return std::nullopt;
    // A -1 from digits makes the date invalid, and isValid then rejects it.
    const QDate date(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
    if (!date.isValid())
        return std::nullopt;
    DateTime result;
    if (length == 10) {
        result.seconds = QDateTime(date, QTime(0, 0));
        return result;
    }
    // A length of 11 to 18 cannot hold a full time and is rejected here.
    if (length < 19 || text.at(10) != QLatin1Char(' ') || text.at(13) != QLatin1Char(':')
        || text.at(16) != QLatin1Char(':'))
        return std::nullopt;
    const QTime time(digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2));
    if (!time.isValid())
        return std::nullopt;
    if (length > 19) {
        // The fraction starts after the dot at index 19, so a length of 26 gives six digits; a
        // trailing dot alone (length 20) gives none and is rejected.
        const int fraction_digits = length - 20;
        if (text.at(19) != QLatin1Char('.') || fraction_digits < 1 || fraction_digits > 6)
            return std::nullopt;
        const int fraction = digits(text, 20, fraction_digits);
        if (fraction < 0)
            return std::nullopt;
        result.microsecond = fraction;
        // Scales to microseconds: ".25" reads 25 from two digits, and four multiplications by 10
        // give 250000.
        for (int i = fraction_digits; i < 6; ++i)
            result.microsecond *= 10;
    }
    result.seconds = QDateTime(date, time);
    return result;
}

QString DateTime::display() const
{
    // Formatted by hand: this runs for every stored entry, and QDateTime::toString is slow.
    if (!seconds.isValid())
        return QString();
    const QDate date = seconds.date();
    const QTime time = seconds.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(), time.hour(),
                             time.minute(), time.second());
}

QString DateTime::text() const
{
    if (microsecond == 0)
        return display();
    // Pads with leading zeros: 5000 microseconds becomes ".005000".
    return display() + QLatin1Char('.') + QString::number(microsecond).rightJustified(6, QLatin1Char('0'));
}
