#include "store/StagedInsert.h"

#include "store/Database.h"

namespace {

QString quoted(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << QStringLiteral("\"%1\"").arg(name);
    return quoted.join(QStringLiteral(", "));
}

// Pages of the staging table and of the copy's index entries stay in memory up to this many
// KiB; with SQLite's 2 MiB they spill to disk, and a copy of a million log entries (the time
// that others wait for the lock) takes three times as long.
const int cache_kib = 65536;

}  // namespace

// The temporary table is made without a look at the real one: reading the program database here
// would hold a snapshot of it until the copy, and a copy into a changed database then fails at
// once instead of waiting for its turn.
StagedInsert::StagedInsert(const QString &table, const QStringList &columns)
    : connection(Database::connection())
    , cache_size(connection.value(QStringLiteral("PRAGMA cache_size")))
    , transaction(connection, Transaction::Begin::Deferred)
    , table(table)
    , staging(QStringLiteral("staged_%1").arg(table))
    , columns(quoted(columns))
    , insert(QStringLiteral("INSERT INTO temp.\"%1\" (%2) VALUES (?%3)")
                 .arg(staging, this->columns, QStringLiteral(", ?").repeated(columns.size() - 1)))
{
    connection.run(QStringLiteral("PRAGMA cache_size = -%1").arg(cache_kib));
    connection.run(QStringLiteral("CREATE TEMP TABLE \"%1\" (%2)").arg(staging, this->columns));
}

StagedInsert::~StagedInsert()
{
    try {
        connection.run(QStringLiteral("PRAGMA cache_size = %1").arg(cache_size.toLongLong()));
    } catch (const DatabaseError &) {
        // Only the speed of this connection's later work depends on it.
    }
}

void StagedInsert::add(const Connection::Values &values)
{
    connection.run(insert, values);
}

bool StagedInsert::store(const std::function<bool()> &commit)
{
    connection.run(QStringLiteral("INSERT INTO main.\"%1\" (%2) SELECT %2 FROM temp.\"%3\" ORDER BY rowid")
                       .arg(table, columns, staging));
    connection.run(QStringLiteral("DROP TABLE temp.\"%1\"").arg(staging));
    if (!commit())
        return false;  // the transaction rolls back as this object goes
    transaction.commit();
    return true;
}
