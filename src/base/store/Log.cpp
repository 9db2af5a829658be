/*
 * Reads and writes the activity log through the shared connection. Every query selects the same
 * five columns in the order that entry_of() reads by index, and the page and day reads add
 * SQLite's DATE() of the timestamp as a sixth. Newest-first reads page by the pair (timestamp,
 * id), so a page started from an entry keeps its place even after that entry is deleted. Counts
 * and id bounds let a view hold a fixed snapshot, as an id limit, and learn what was written after
 * it.
 */
#include "store/Log.h"

#include "store/Database.h"
#include "store/StagedInsert.h"

#include <algorithm>

namespace {

// Index order matters: entry_of() reads positions 0 to 4 from this list, and day_entry_of() reads
// the DATE() that follows it as 5.
const QString columns = QStringLiteral("\"id\", \"timestamp\", \"title\", \"message\", \"file_size\"");
// The columns that a new entry gives, in the order of insert_values().
const QStringList insert_columns = {QStringLiteral("timestamp"), QStringLiteral("title"), QStringLiteral("message"),
                                    QStringLiteral("file_size")};
// The newest-first order and its reverse; the index on the timestamp holds the id beside it.
const QString newest_first_order = QStringLiteral("ORDER BY \"timestamp\" DESC, \"id\" DESC");
const QString oldest_first_order = QStringLiteral("ORDER BY \"timestamp\", \"id\"");

Log entry_of(const QSqlQuery &row)
{
    return Log{row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toString(), row.value(3).toString(),
               row.value(4).toLongLong()};
}

// The report's size is read as a number apart from the entry's own: a stored text such as "abc"
// sets is_number to false and gives a size of 0, and a NULL day reads as an empty string.
Log::DayEntry day_entry_of(const QSqlQuery &row)
{
    bool is_number = false;
    const double size = row.value(4).toDouble(&is_number);
    return Log::DayEntry{entry_of(row), row.value(5).toString(), is_number ? size : 0, std::nullopt};
}

// Shared by the unfiltered reads. The clause is pasted after the table name, so it must start with
// WHERE or ORDER BY, and its placeholders are bound from `values` in order.
QVector<Log> select(const QString &where_and_order, const Connection::Values &values = {})
{
    QVector<Log> entries;
    Database::connection().read(QStringLiteral("SELECT %1 FROM \"log\" %2").arg(columns, where_and_order), values,
                                [&entries](const QSqlQuery &row) { entries.append(entry_of(row)); });
    return entries;
}

// The range as a condition. The id is compared as an expression (the unary plus), so that SQLite
// walks the timestamp index in order rather than the ids and then sorts.
QString condition(const Log::Range &range)
{
    // Each branch leaves exactly one placeholder, which page() binds to range.last_id before any
    // other value.
    switch (range.days) {
    case Log::Range::Days::Any: break;
    case Log::Range::Days::Dated: return QStringLiteral("+\"id\" <= ? AND DATE(\"timestamp\") IS NOT NULL");
    case Log::Range::Days::Undated: return QStringLiteral("+\"id\" <= ? AND DATE(\"timestamp\") IS NULL");
    }
    return QStringLiteral("+\"id\" <= ?");
}

}  // namespace

// The cut at 19 characters keeps the stored text's own digits, so a text with fractional seconds
// loses only those. A shorter valid text is formatted by DateTime instead, and a text that parses
// in neither way is shown unchanged.
QString Log::display_time() const
{
    // Stored texts share one fixed layout up to the seconds; a valid one is shown cut there.
    if (timestamp_text.size() >= 19 && timestamp())
        return timestamp_text.left(19);
    if (const auto parsed = timestamp())
        return parsed->display();
    return timestamp_text;
}

// The id is 0 until the insert returns the new row's id. The timestamp is stored as its text, so
// timestamp_text equals what a later read gives back.
Log Log::create(const QString &title, const QString &message, qint64 file_size, const DateTime &timestamp)
{
    Log entry{0, timestamp.text(), title, message, file_size};
    entry.id = Database::connection().insert(
        QStringLiteral(
            "INSERT INTO \"log\" (\"timestamp\", \"title\", \"message\", \"file_size\") VALUES (?, ?, ?, ?)"),
        entry.insert_values());
    return entry;
}

// The staged rows are given by position, so insert_columns and insert_values() must keep the same
// order.
StagedInsert Log::create_many()
{
    return StagedInsert(QStringLiteral("log"), insert_columns);
}

QVariantList Log::insert_values() const
{
    return {timestamp_text, title, message, file_size};
}

QVector<Log> Log::all()
{
    return select(QStringLiteral("ORDER BY \"id\""));
}

QVector<Log> Log::titled_after(const QString &title, qint64 id)
{
    return select(QStringLiteral("WHERE \"id\" > ? AND \"title\" = ? ORDER BY \"id\""), {id, title});
}

QVector<Log::DayEntry> Log::page(const Range &range, const Log *from, Side side, int offset, int limit)
{
    QString where = condition(range);
    // Values are bound in the order their placeholders appear: last_id for the range condition,
    // then the pair of `from`, then LIMIT and OFFSET.
    Connection::Values values{range.last_id};
    // The row-wise pair comparison follows the newest-first order exactly and needs no row with
    // `from`'s id to exist.
    if (from) {
        where += side == Side::Older ? QStringLiteral(" AND (\"timestamp\", \"id\") < (?, ?)")
                                     : QStringLiteral(" AND (\"timestamp\", \"id\") > (?, ?)");
        values << from->timestamp_text << from->id;
    }
    values << limit << offset;
    QVector<DayEntry> entries;
    // Newer entries are read oldest first so that LIMIT keeps the ones nearest to `from`, and the
    // reverse then gives newest first. Example: ids 1 to 10 in order, from id 5, limit 2: the read
    // gives 6, 7 and the result is 7, 6.
    Database::connection().read(
        QStringLiteral("SELECT %1, DATE(\"timestamp\") FROM \"log\" WHERE %2 %3 LIMIT ? OFFSET ?")
            .arg(columns, where, side == Side::Older ? newest_first_order : oldest_first_order),
        values, [&entries](const QSqlQuery &row) { entries.append(day_entry_of(row)); });
    if (side == Side::Newer)
        std::reverse(entries.begin(), entries.end());
    return entries;
}

std::optional<Log::DayEntry> Log::day_entry(qint64 id)
{
    // Stays empty when no row has this id.
    std::optional<DayEntry> found;
    Database::connection().read(
        QStringLiteral("SELECT %1, DATE(\"timestamp\") FROM \"log\" WHERE \"id\" = ?").arg(columns), {id},
        [&found](const QSqlQuery &row) { found = day_entry_of(row); });
    return found;
}

int Log::count()
{
    return Database::connection().value(QStringLiteral("SELECT COUNT(*) FROM \"log\"")).toInt();
}

qint64 Log::largest_id()
{
    // MAX over no rows is NULL, which toLongLong() turns into 0.
    return Database::connection().value(QStringLiteral("SELECT MAX(\"id\") FROM \"log\"")).toLongLong();
}

Log::DayCounts Log::count_by_day(qint64 last_id)
{
    DayCounts counts;
    // COUNT(DATE(...)) skips the rows whose DATE() is NULL, so the undated rows are the rest: 10
    // rows with 7 dated give 3 undated.
    Database::connection().read(
        QStringLiteral("SELECT COUNT(*), COUNT(DATE(\"timestamp\")) FROM \"log\" WHERE +\"id\" <= ?"), {last_id},
        [&counts](const QSqlQuery &row) {
            counts.dated = row.value(1).toInt();
            counts.undated = row.value(0).toInt() - counts.dated;
        });
    return counts;
}

int Log::count_newer_than(const Log &entry)
{
    // Uses the same pair comparison as page(), so the count is the number of rows that come before
    // this entry in the newest-first order.
    return Database::connection()
        .value(QStringLiteral("SELECT COUNT(*) FROM \"log\" WHERE (\"timestamp\", \"id\") > (?, ?)"),
               {entry.timestamp_text, entry.id})
        .toInt();
}

Log::Written Log::written_after(qint64 id)
{
    Written written;
    // An aggregate query always yields one row. With nothing after `id`, the count is 0 and the
    // NULL maximum reads as 0.
    Database::connection().read(QStringLiteral("SELECT COUNT(*), MAX(\"id\") FROM \"log\" WHERE \"id\" > ?"), {id},
                                [&written](const QSqlQuery &row) {
                                    written.count = row.value(0).toInt();
                                    written.largest_id = row.value(1).toLongLong();
                                });
    return written;
}

QVector<qint64> Log::ids_from(const Log &entry, int limit)
{
    QVector<qint64> ids;
    // The <= keeps the entry itself while it exists; otherwise the first id is the next older
    // entry's.
    Database::connection().read(
        QStringLiteral("SELECT \"id\" FROM \"log\" WHERE (\"timestamp\", \"id\") <= (?, ?) %1 LIMIT ?")
            .arg(newest_first_order),
        {entry.timestamp_text, entry.id, limit},
        [&ids](const QSqlQuery &row) { ids.append(row.value(0).toLongLong()); });
    return ids;
}
