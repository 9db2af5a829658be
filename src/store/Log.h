#pragma once

#include "store/DateTime.h"

#include <QString>
#include <QVector>
#include <optional>

// An activity-log entry, table "log".
struct Log
{
    qint64 id = 0;
    QString timestamp_text;  // exactly as stored
    QString title;
    QString message;
    qint64 file_size = 0;

    // The stored time; empty when the text is in none of the accepted forms.
    std::optional<DateTime> timestamp() const { return DateTime::parse(timestamp_text); }
    // "YYYY-MM-DD HH:MM:SS", or the stored text when it is not a date-time.
    QString display_time() const;

    static Log create(const QString &title, const QString &message, qint64 file_size = 0,
                      const DateTime &timestamp = DateTime::now());
    static QVector<Log> newest_first();         // by timestamp text, descending
    static QVector<Log> all();                  // ascending id
    static QVector<Log> newer_than(qint64 id);  // entries with a larger id, newest first
    static int count_up_to(qint64 id);          // entries whose id is at most this one
    static QString text_of(qint64 id);          // timestamp, title and message joined; empty if none

    // An entry as the movement report lists it.
    struct DayEntry
    {
        QString day;  // YYYY-MM-DD; empty when the stored timestamp is not a date-time
        QString title;
        QString message;
        double file_size = 0;  // 0 when the stored size is not a number
    };
    // Every entry, latest day first, and within a day by timestamp text, latest first.
    static QVector<DayEntry> by_day();
};
