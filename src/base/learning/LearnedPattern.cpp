/*
 * Stores one counter row per destination, kind and pattern in the learnedpattern table, which is
 * unique on those three columns. count_move inserts or raises that row and then reads it back, and
 * all lists every row. set_state, remove and forget_counted change rows by id or by state.
 * from_row and the columns list share one column order, so they must change together.
 */
#include "learning/LearnedPattern.h"

#include "store/Database.h"

namespace {

LearnedPattern from_row(const QSqlQuery &row)
{
    LearnedPattern pattern;
    pattern.id = row.value(0).toLongLong();
    pattern.destination = row.value(1).toString();
    // Kind and State are stored as the enums' integer values (Extension 0, Keyword 1; Counting 0,
    // Offered 1, Declined 2), so renumbering either enum changes what existing rows mean.
    pattern.kind = LearnedPattern::Kind(row.value(2).toInt());
    pattern.pattern = row.value(3).toString();
    pattern.count = row.value(4).toInt();
    pattern.first_extension = row.value(5).toString();
    pattern.mixed = row.value(6).toInt() != 0;
    pattern.state = LearnedPattern::State(row.value(7).toInt());
    return pattern;
}

// The order here is the order of the indexes 0 to 7 that from_row reads.
const QString columns = QStringLiteral(
    "\"id\", \"destination\", \"kind\", \"pattern\", \"count\", \"first_extension\", \"mixed\", \"state\"");

}  // namespace

void LearnedPattern::create_table()
{
    Database::connection().run(
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"learnedpattern\" (\"id\" INTEGER NOT NULL PRIMARY KEY, "
                       "\"destination\" TEXT NOT NULL, \"kind\" INTEGER NOT NULL, \"pattern\" TEXT NOT NULL, "
                       "\"count\" INTEGER NOT NULL, \"first_extension\" TEXT NOT NULL, \"mixed\" INTEGER NOT NULL, "
                       "\"state\" INTEGER NOT NULL, UNIQUE (\"destination\", \"kind\", \"pattern\"))"));
}

LearnedPattern LearnedPattern::count_move(const QString &destination, Kind kind, const QString &pattern,
                                          const QString &extension)
{
    Connection &connection = Database::connection();
    // Example: moving invoice2024.pdf into a folder inserts the keyword invoice with count 1 and
    // first_extension pdf. A later invoice.docx raises the count to 2 and sets mixed, because docx
    // differs from the pdf kept. first_extension is never updated, and mixed stays on once set.
    // state is untouched on conflict, so an Offered or Declined row goes on counting without being
    // reset.
    connection.run(QStringLiteral("INSERT INTO \"learnedpattern\" (\"destination\", \"kind\", \"pattern\", \"count\", "
                                  "\"first_extension\", \"mixed\", \"state\") VALUES (?, ?, ?, 1, ?, 0, 0) "
                                  "ON CONFLICT (\"destination\", \"kind\", \"pattern\") DO UPDATE SET "
                                  "\"count\" = \"count\" + 1, \"mixed\" = \"mixed\" OR \"first_extension\" != "
                                  "excluded.\"first_extension\""),
                   {destination, int(kind), pattern, extension});
    LearnedPattern counted;
    // Read back after the write, so the caller gets the summed count, mixed and state rather than
    // only what it sent. The insert or update just made sure the row exists.
    connection.read(QStringLiteral("SELECT %1 FROM \"learnedpattern\" WHERE \"destination\" = ? AND \"kind\" = ? "
                                   "AND \"pattern\" = ?")
                        .arg(columns),
                    {destination, int(kind), pattern}, [&counted](const QSqlQuery &row) { counted = from_row(row); });
    return counted;
}

QVector<LearnedPattern> LearnedPattern::all()
{
    QVector<LearnedPattern> patterns;
    Database::connection().read(
        QStringLiteral("SELECT %1 FROM \"learnedpattern\" ORDER BY \"destination\", \"kind\", \"pattern\"")
            .arg(columns),
        {}, [&patterns](const QSqlQuery &row) { patterns.append(from_row(row)); });
    return patterns;
}

void LearnedPattern::set_state(qint64 id, State state)
{
    Database::connection().run(QStringLiteral("UPDATE \"learnedpattern\" SET \"state\" = ? WHERE \"id\" = ?"),
                               {int(state), id});
}

void LearnedPattern::remove(qint64 id)
{
    Database::connection().run(QStringLiteral("DELETE FROM \"learnedpattern\" WHERE \"id\" = ?"), {id});
}

void LearnedPattern::forget_counted()
{
    // Only rows still Counting go. Offered and Declined rows stay, and since offers come only from
    // Counting rows, those patterns are not offered again.
    Database::connection().run(QStringLiteral("DELETE FROM \"learnedpattern\" WHERE \"state\" = ?"),
                               {int(State::Counting)});
}
