#pragma once

#include "store/DateTime.h"
#include "store/OutcomeRecord.h"

#include <QString>
#include <QVariantList>
#include <QVector>
#include <limits>
#include <optional>

// An activity-log entry, table "log".
//
// Tables that show the log read it a page at a time, newest first: by timestamp, latest first,
// and within one timestamp by id, the larger (the later written) first. An index on the
// timestamp serves that order, so a page costs what its rows cost, wherever it lies.
class StagedInsert;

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
    static QVector<Log> all();  // ascending id
    // The entries with this title written after this id, ascending id.
    static QVector<Log> titled_after(const QString &title, qint64 id);
    // Many entries created at once, all or none (an import): add() the insert_values() of each in
    // order, then store(). Throws DatabaseError.
    static StagedInsert create_many();
    QVariantList insert_values() const;

    // The entries a newest-first read covers: those with an id up to `last_id` (the log as it
    // stood when a report opened) and, for the movement report, only those whose timestamp
    // gives SQLite a day, or only those whose timestamp gives none.
    struct Range
    {
        enum class Days { Any, Dated, Undated };
        qint64 last_id = std::numeric_limits<qint64>::max();
        Days days = Days::Any;
    };

    struct DayEntry;

    // A page newest first: without `from`, the entries of the range from the newest on, after
    // skipping `offset`; with `from`, the `limit` entries just older (Side::Older) or just newer
    // (Side::Newer) than it, which need no longer exist itself. Either way newest first.
    enum class Side { Older, Newer };
    static QVector<DayEntry> page(const Range &range, const Log *from, Side side, int offset, int limit);
    static std::optional<DayEntry> day_entry(qint64 id);

    static int count();
    static qint64 largest_id();  // 0 when the log is empty
    struct DayCounts
    {
        int dated = 0;
        int undated = 0;
    };
    static DayCounts count_by_day(qint64 last_id);
    // The entries newer than this one in the order newest first; cheap when they are few.
    static int count_newer_than(const Log &entry);
    // The entries written after this id, and the largest id among them (0 when there are none).
    struct Written
    {
        int count = 0;
        qint64 largest_id = 0;
    };
    static Written written_after(qint64 id);
    // The ids of this entry and of those that follow it newest first, at most `limit`; the first
    // is another's when this entry is gone.
    static QVector<qint64> ids_from(const Log &entry, int limit);
};

// An entry as the movement report lists it.
struct Log::DayEntry
{
    Log entry;
    QString day;                                          // SQLite's DATE() of the timestamp; empty when it gives none
    double file_size = 0;                                 // 0 when the stored size is not a number
    std::optional<OutcomeRecord> outcome = std::nullopt;  // the entry's typed outcome, where a reader looks it up
};
