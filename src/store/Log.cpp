/*
 * Reads and writes the activity-log table through the thread's database connection. select builds
 * every list query from one fixed column list plus a WHERE or ORDER suffix and turns each row into
 * a Log, in column order. create, count_up_to and by_day issue their own statements.
 */
#include "store/Log.h"

#include "store/Database.h"

namespace {

// The suffix is spliced into the SQL text, while values bind to its ? placeholders in order.
QVector<Log> select(const QString &where_and_order, Connection::Values values = {})
{
    QVector<Log> entries;
    Database::connection().read(
        QStringLiteral("SELECT \"id\", \"timestamp\", \"title\", \"message\", \"file_size\" FROM \"log\" %1")
            .arg(where_and_order),
        values, [&entries](const QSqlQuery &row) {
            entries.append(Log{row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toString(),
                               row.value(3).toString(), row.value(4).toLongLong()});
        });
    return entries;
}

}  // namespace

// A text of at least 19 characters that parses is cut after the seconds. One that parses but is
// shorter is rebuilt by DateTime::display. One that doesn't parse is shown as stored.
QString Log::display_time() const
{
    // Stored texts share one fixed layout up to the seconds; a valid one is shown cut there.
    if (timestamp_text.size() >= 19 && timestamp())
        return timestamp_text.left(19);
    if (const auto parsed = timestamp())
        return parsed->display();
    return timestamp_text;
}

Log Log::create(const QString &title, const QString &message, qint64 file_size, const DateTime &timestamp)
{
    // The formatted text is both stored and returned, so the returned Log equals the row that was
    // inserted.
    const QString text = timestamp.text();
    const qint64 id = Database::connection().insert(
        QStringLiteral(
            "INSERT INTO \"log\" (\"timestamp\", \"title\", \"message\", \"file_size\") VALUES (?, ?, ?, ?)"),
        {text, title, message, file_size});
    return Log{id, text, title, message, file_size};
}

QVector<Log> Log::newest_first()
{
    // Sorts the stored text, not a parsed time.
    return select(QStringLiteral("ORDER BY \"timestamp\" DESC"));
}

QVector<Log> Log::all()
{
    return select(QStringLiteral("ORDER BY \"id\""));
}

QVector<Log> Log::newer_than(qint64 id)
{
    // Selects by id but orders by timestamp text, like newest_first.
    return select(QStringLiteral("WHERE \"id\" > ? ORDER BY \"timestamp\" DESC"), {id});
}

int Log::count_up_to(qint64 id)
{
    return Database::connection().value(QStringLiteral("SELECT COUNT(*) FROM \"log\" WHERE \"id\" <= ?"), {id}).toInt();
}

QVector<Log::DayEntry> Log::by_day()
{
    QVector<DayEntry> entries;
    Database::connection().read(
        QStringLiteral("SELECT DATE(timestamp), title, message, file_size FROM Log ORDER BY DATE(timestamp) DESC, "
                       "timestamp DESC"),
        {}, [&entries](const QSqlQuery &row) {
            bool is_number = false;
            // A stored size that isn't a number gives false here and becomes 0.
            const double size = row.value(3).toDouble(&is_number);
            entries.append(DayEntry{row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                                    is_number ? size : 0});
        });
    return entries;
}

QString Log::text_of(qint64 id)
{
    const QVector<Log> found = select(QStringLiteral("WHERE \"id\" = ?"), {id});
    // The three texts are joined with no separator between them.
    return found.isEmpty() ? QString() : found.first().timestamp_text + found.first().title + found.first().message;
}
